// The profile strip built from the shipped skin: the tabs each device kind shows, tab
// selection, the fold-out menu, and the combo following the profile list.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSize>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "panels/device_profile_ui.h"
#include "panels/panel_callback.h"
#include "panels/panel_registry.h"
#include "profile/json_file.h"
#include "support/temp_dir.h"
#include "ui/controls/control_classes.h"
#include "ui/skin/control_factory.h"
#include "ui/skin/controls.h"
#include "ui/skin/notify.h"
#include "ui/skin/paint_manager.h"
#include "ui/skin/resource_manager.h"

namespace fs = std::filesystem;

namespace halvex::panels {
namespace {

using profile::ProfileResult;

// The parts of a notification that the tests compare. The sender is kept by name, so an entry
// stays usable after its control is gone.
struct Seen {
    QString type;
    QString sender;
    qintptr wParam;
    bool operator==(const Seen&) const = default;
};

class Recorder : public ui::INotifyUI {
public:
    void Notify(ui::Notification& msg) override {
        seen.push_back({msg.type, msg.senderName(), msg.wParam});
    }
    std::vector<Seen> seen;
};

// Builds a strip from the real skin, with a recorder listening to the manager and an existing but
// empty profile folder. The resource manager and the control factory are shared by the whole
// process, so each test loads and clears them itself.
class ProfilePanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& resources = ui::CResourceManager::GetInstance();
        // Drops whatever an earlier test in the same process may have loaded.
        resources.Release();
        resources.SetResourcePath(QStringLiteral(HALVEX_DATA_DIR "/skin"));
        ASSERT_TRUE(resources.LoadResource(QStringLiteral("res.xml")));
        ASSERT_TRUE(resources.LoadLanguage(QStringLiteral("lan_en.xml")));
        ui::registerControlClasses();
        // Has to come before build(), since the callback passes this pointer to every panel it
        // creates.
        callback_.manager = &manager_;
        manager_.AddNotifier(&recorder_);
        // LoadProfileList fails for a folder that does not exist and does not create it, so it is
        // made here.
        fs::create_directory(folder_);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything reads it.
        std::ofstream(defaultPath_) << R"({"Device": [{"Mark": "default"}]})";
        panel_ = build();
        ASSERT_NE(panel_, nullptr);
    }
    // The recorder goes first, so destroying the pages cannot report to it. The pages go before
    // the shared resources and classes from which their controls were made.
    void TearDown() override {
        manager_.RemoveNotifier(&recorder_);
        pages_.clear();
        ui::CResourceManager::GetInstance().Release();
        ui::CControlFactory::GetInstance().Clear();
    }

    // A strip as a device page gets it, on a page of its own.
    CDeviceProfileUI* build() {
        // The page owns the panel as its Qt parent and pages_ owns the page, so the returned
        // pointer is valid until TearDown. It is null if the tag gave no panel or one of another
        // class.
        auto page = std::make_unique<QWidget>();
        QWidget* root = CreatePanelControl(QStringLiteral("DeviceProfileUI"), page.get(),
                                           &callback_, &manager_);
        pages_.push_back(std::move(page));
        return qobject_cast<CDeviceProfileUI*>(root);
    }
    // Does what a device page does when it opens: kind first, then folder, list and the first tab.
    // Without an argument it works on panel_. A failed ASSERT here leaves only this helper; the
    // calling test runs on.
    void load(int kind, CDeviceProfileUI* panel = nullptr) {
        panel = panel ? panel : panel_;
        panel->SetDeviceKind(kind);
        panel->SetProfileFolder(folder_.string() + "/", defaultPath_.string());
        ASSERT_TRUE(panel->LoadProfileList());
        panel->SelectTab(1);
    }

    // Searches below one panel only. Tests with several strips need this, because the controls of
    // each strip have the same names.
    QWidget* find(const char* name, CDeviceProfileUI* panel = nullptr) const {
        return (panel ? panel : panel_)->findChild<QWidget*>(QString::fromLatin1(name));
    }
    QComboBox* combo() const { return qobject_cast<QComboBox*>(find("device_profile_combo")); }
    QStringList items() const {
        QStringList names;
        for (int i = 0; i < combo()->count(); ++i) {
            names << combo()->itemText(i);
        }
        return names;
    }
    // The tabs not hidden, by number.
    std::set<int> shownTabs(CDeviceProfileUI* panel = nullptr) const {
        std::set<int> shown;
        for (int n = 1; n <= CDeviceProfileUI::kTabCount; ++n) {
            QWidget* tab = find(CDeviceProfileUI::TabName(n), panel);
            // Asks for the tab's own hidden flag. The tests do not put the page on screen, so
            // isVisible() would be false for every tab.
            if (tab && !tab->isHidden()) {
                shown.insert(n);
            }
        }
        return shown;
    }
    std::set<int> checkedTabs(CDeviceProfileUI* panel = nullptr) const {
        std::set<int> checked;
        for (int n = 1; n <= CDeviceProfileUI::kTabCount; ++n) {
            if (ui::IsSelected(find(CDeviceProfileUI::TabName(n), panel))) {
                checked.insert(n);
            }
        }
        return checked;
    }
    std::vector<Seen> seenOfType(const char* type) const {
        std::vector<Seen> out;
        for (const Seen& s : recorder_.seen) {
            if (s.type == QLatin1String(type)) {
                out.push_back(s);
            }
        }
        return out;
    }
    // Reads the list from disk, past the panel, to have an independent value to compare with. The
    // file holds JSON in spite of its extension.
    std::string listedUuid(int index) const {
        return profile::ReadJsonFile(folder_ /
                                     "ProfileList.ini")["profilelist"][index]["profileUUID"]
            .asString();
    }

    // Has to be declared before the two paths, which are built from it when the fixture is
    // constructed.
    testing::TempDir dir_;
    const fs::path folder_ = dir_.path() / "keyboard";
    const fs::path defaultPath_ = dir_.path() / "keyboard.Json";
    PanelCallback callback_;
    ui::CPaintManagerUI manager_;
    Recorder recorder_;
    // Declared after the manager, callback and recorder, so the pages are also destroyed before
    // them if TearDown did not get to clear them.
    std::vector<std::unique_ptr<QWidget>> pages_;
    // Points into the first page of pages_ and is not owned.
    CDeviceProfileUI* panel_ = nullptr;
};

TEST_F(ProfilePanelTest, BuildsWithTheNamedControls) {
    EXPECT_EQ(panel_->property("skinClass").toString(), QStringLiteral("CDeviceProfileUI"));
    EXPECT_NE(combo(), nullptr);
    EXPECT_NE(qobject_cast<QLineEdit*>(find("device_profile_name_edit")), nullptr);
    for (const char* name :
         {"profile_menu_layout", "profile_fun_spread_btn", "device_profile_edit_save_btn",
          "device_add_btn", "device_sub_btn", "device_copy_btn", "device_import_btn",
          "device_export_btn", "device_reset_btn"}) {
        EXPECT_NE(find(name), nullptr) << name;
    }
    for (int n = 1; n <= CDeviceProfileUI::kTabCount; ++n) {
        auto* tab = qobject_cast<QAbstractButton*>(find(CDeviceProfileUI::TabName(n)));
        ASSERT_NE(tab, nullptr) << n;
        EXPECT_TRUE(tab->isCheckable());
        EXPECT_FALSE(tab->text().isEmpty()) << n;
    }
    // Tab numbers start at 1 and end at 8; outside that range TabName gives a null pointer.
    EXPECT_EQ(CDeviceProfileUI::TabName(0), nullptr);
    EXPECT_EQ(CDeviceProfileUI::TabName(9), nullptr);
    // The class tag alone makes a bare panel; other tags are not the registry's.
    std::unique_ptr<QWidget> bare(
        CreatePanelControl(QStringLiteral("deviceprofile"), nullptr, &callback_, &manager_));
    // The tag here is in lower case and a later test writes it as "DeviceProfile"; both give the
    // class, so case does not matter. The result has no parent and the unique_ptr has to delete
    // it.
    EXPECT_NE(qobject_cast<CDeviceProfileUI*>(bare.get()), nullptr);
    EXPECT_EQ(CreatePanelControl(QStringLiteral("NoSuchPanel"), nullptr, &callback_, &manager_),
              nullptr);
}

TEST_F(ProfilePanelTest, EachDeviceKindShowsItsTabs) {
    struct Case {
        int kind;
        std::set<int> shown;
    };
    const Case cases[] = {
        {1, {1, 2, 3, 4}},     // keyboard: no pointer tab
        {2, {1, 2, 3, 4, 5}},  // mouse
        {3, {1}},              // mouse pad: only lighting of the first five
        {7, {1, 6, 7, 8}},     // headset: lighting and its own three
        {9, {1, 2, 3, 4, 5}},  // other codes keep the skin's tabs
        {6, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // A new strip for each kind keeps the tabs hidden for one case from affecting the next.
        CDeviceProfileUI* panel = build();
        ASSERT_NE(panel, nullptr);
        load(c.kind, panel);
        EXPECT_EQ(shownTabs(panel), c.shown);
        EXPECT_EQ(checkedTabs(panel), std::set<int>{1});
    }
    // A later load for another kind starts again from the skin's tabs.
    load(7);
    // Kind 7 has hidden tabs 2 to 5 and shown 6 to 8. If a load only changed what the last one
    // left, 6 to 8 would still show now and 2 to 4 would be missing.
    load(1);
    EXPECT_EQ(shownTabs(), (std::set<int>{1, 2, 3, 4}));
}

TEST_F(ProfilePanelTest, SelectTabMarksOneTabAndSendsNothing) {
    load(2);
    // Loading may have reported changes of its own, and the check below is about SelectTab alone.
    recorder_.seen.clear();
    struct Step {
        int tab;
        std::set<int> checked;
    };
    // 0 and -1 clear the selection, while 9 is past the last tab and leaves 8 marked. Tab 8 can be
    // selected although a mouse strip hides it. With nothing marked, SelectedTab returns 0.
    for (const Step& s : {Step{3, {3}}, Step{8, {8}}, Step{1, {1}}, Step{0, {}}, Step{8, {8}},
                          Step{9, {8}}, Step{5, {5}}, Step{-1, {}}}) {
        SCOPED_TRACE(s.tab);
        panel_->SelectTab(s.tab);
        EXPECT_EQ(checkedTabs(), s.checked);
        EXPECT_EQ(panel_->SelectedTab(), s.checked.empty() ? 0 : *s.checked.begin());
    }
    EXPECT_TRUE(recorder_.seen.empty());

    // The user's click: one tab of this strip at a time, reported to the main window.
    panel_->SelectTab(1);
    // A click goes the user's way and is reported, unlike SelectTab. Tab 3 is macro_Op_tab.
    qobject_cast<QAbstractButton*>(find("macro_Op_tab"))->click();
    EXPECT_EQ(checkedTabs(), std::set<int>{3});
    const auto changes = seenOfType(ui::notify::kSelectChanged);
    ASSERT_FALSE(changes.empty());
    // Only the last report is compared, because the test does not fix how many a single click
    // sends.
    EXPECT_EQ(changes.back(),
              (Seen{QStringLiteral("selectchanged"), QStringLiteral("macro_Op_tab"), 1}));

    // Another page's strip keeps its own tab.
    CDeviceProfileUI* other = build();
    load(1, other);
    EXPECT_EQ(checkedTabs(other), std::set<int>{1});
    EXPECT_EQ(checkedTabs(), std::set<int>{3});
}

TEST_F(ProfilePanelTest, TheMenuFoldsOutAndBack) {
    load(1);
    EXPECT_FALSE(panel_->IsMenuShown());
    // ShowMenu takes the wanted state and does not toggle by itself, so the caller passes the
    // opposite of the current one.
    panel_->ShowMenu(!panel_->IsMenuShown());
    EXPECT_TRUE(panel_->IsMenuShown());
    EXPECT_FALSE(find("profile_menu_layout")->isHidden());
    panel_->ShowMenu(!panel_->IsMenuShown());
    EXPECT_FALSE(panel_->IsMenuShown());
    EXPECT_TRUE(find("profile_menu_layout")->isHidden());

    // The spread button only tells the main window, which runs the toggle.
    qobject_cast<QAbstractButton*>(find("profile_fun_spread_btn"))->click();
    EXPECT_FALSE(panel_->IsMenuShown());
    EXPECT_EQ(seenOfType(ui::notify::kClick).back().sender,
              QStringLiteral("profile_fun_spread_btn"));

    // Without the menu control there is nothing shown.
    std::unique_ptr<QWidget> bare(
        CreatePanelControl(QStringLiteral("DeviceProfile"), nullptr, &callback_, &manager_));
    // This panel was made without a skin and has no child controls. Each call has to cope with
    // that: the menu stays unshown, the index is -1 and the name is empty.
    auto* empty = qobject_cast<CDeviceProfileUI*>(bare.get());
    empty->ShowMenu(true);
    EXPECT_FALSE(empty->IsMenuShown());
    EXPECT_EQ(empty->GetSelectedIndex(), -1);
    EXPECT_EQ(empty->GetNameEditText(), QString());
}

TEST_F(ProfilePanelTest, TheComboFollowsTheList) {
    load(1);
    // First start: one profile, selected without a notification.
    EXPECT_EQ(items(), QStringList{QStringLiteral("profile1")});
    EXPECT_EQ(combo()->itemData(0, Qt::SizeHintRole).toSize().height(),
              CDeviceProfileUI::kItemHeight);
    // The item's data holds the name as well as its text.
    EXPECT_EQ(combo()->itemData(0).toString(), QStringLiteral("profile1"));
    EXPECT_EQ(panel_->GetSelectedIndex(), 0);
    EXPECT_EQ(panel_->GetNameEditText(), QStringLiteral("profile1"));
    EXPECT_EQ(panel_->GetCurrentUUID(), listedUuid(0));
    // A profile lives in the profile folder in a file named after its UUID, not its name, so a
    // rename need not move it.
    EXPECT_EQ(panel_->GetProfilePath(0), (folder_ / (listedUuid(0) + ".Json")).string());
    EXPECT_TRUE(seenOfType(ui::notify::kItemSelect).empty());
    const std::string first = panel_->GetCurrentUUID();

    // Add and copy append; the selection and the current profile stay.
    ASSERT_EQ(panel_->AddProfile(), ProfileResult::Done);
    // Copies the selected profile, not the one just added. That is still the first, hence
    // "profile1 copy".
    ASSERT_EQ(panel_->CopyProfile(), ProfileResult::Done);
    EXPECT_EQ(items(), (QStringList{QStringLiteral("profile1"), QStringLiteral("profile2"),
                                    QStringLiteral("profile1 copy")}));
    EXPECT_EQ(panel_->GetProfileCount(), 3);
    EXPECT_EQ(panel_->GetSelectedIndex(), 0);
    EXPECT_EQ(panel_->GetCurrentUUID(), first);
    EXPECT_EQ(combo()->itemData(2, Qt::SizeHintRole).toSize().height(),
              CDeviceProfileUI::kItemHeight);

    // Selecting tells the main window only when asked to.
    ASSERT_TRUE(panel_->SelectProfile(2, false));
    EXPECT_EQ(panel_->GetSelectedIndex(), 2);
    EXPECT_EQ(panel_->GetNameEditText(), QStringLiteral("profile1 copy"));
    EXPECT_EQ(panel_->GetCurrentUUID(), listedUuid(2));
    EXPECT_TRUE(seenOfType(ui::notify::kItemSelect).empty());
    ASSERT_TRUE(panel_->SelectProfile(1, true));
    EXPECT_EQ(seenOfType(ui::notify::kItemSelect),
              (std::vector<Seen>{
                  {QStringLiteral("itemselect"), QStringLiteral("device_profile_combo"), 1}}));
    // Valid indices are 0 to 2 here. A refused selection keeps the old one and reports nothing,
    // even though a notification was asked for.
    EXPECT_FALSE(panel_->SelectProfile(3, true));
    EXPECT_EQ(panel_->GetSelectedIndex(), 1);
    EXPECT_EQ(seenOfType(ui::notify::kItemSelect).size(), 1u);

    // Rename: the item, the edit and the list.
    EXPECT_EQ(panel_->RenameProfile(QStringLiteral("PROFILE1")), 0);
    // The return value tells the outcomes apart: 0 for a name already taken, which ignores case, 2
    // for a blank name and 1 for success. Without a selected profile it is -1, as the last test
    // shows.
    EXPECT_EQ(panel_->RenameProfile(QStringLiteral("  ")), 2);
    EXPECT_EQ(panel_->RenameProfile(QStringLiteral("Fête")), 1);
    EXPECT_EQ(items()[1], QStringLiteral("Fête"));
    EXPECT_EQ(panel_->GetNameEditText(), QStringLiteral("Fête"));

    // Import appends under the file's name.
    const fs::path imported = dir_.path() / "Raid night.json";
    // The file carries the name "x", which differs from its file name, so the check below shows
    // which of the two is used.
    std::ofstream(imported) << R"({"profilename": "x", "profileUUID": "../x", "Device": []})";
    ASSERT_EQ(panel_->ImportProfile(QString::fromStdString(imported.string())),
              ProfileResult::Done);
    EXPECT_EQ(items().last(), QStringLiteral("Raid night"));
    EXPECT_EQ(panel_->GetSelectedIndex(), 1);

    // Delete: the combo selects the profile before and reports it, as the user's pick.
    recorder_.seen.clear();
    // Index 1 is selected, so this removes the renamed profile and the combo moves to index 0.
    ASSERT_EQ(panel_->DeleteProfile(), ProfileResult::Done);
    EXPECT_EQ(items(), (QStringList{QStringLiteral("profile1"), QStringLiteral("profile1 copy"),
                                    QStringLiteral("Raid night")}));
    EXPECT_EQ(panel_->GetSelectedIndex(), 0);
    EXPECT_EQ(seenOfType(ui::notify::kItemSelect),
              (std::vector<Seen>{
                  {QStringLiteral("itemselect"), QStringLiteral("device_profile_combo"), 0}}));
    EXPECT_EQ(panel_->GetNameEditText(), QStringLiteral("profile1"));

    // A change made to the list meanwhile shows after the next operation.
    Json::Value list = profile::ReadJsonFile(folder_ / "ProfileList.ini");
    // Entry 2 is "Raid night" at this point. If the panel worked from a list kept in memory, the
    // next add would write the old name back over this edit.
    list["profilelist"][2]["profilename"] = "Edited";
    ASSERT_TRUE(profile::WriteJsonFile(list, folder_ / "ProfileList.ini"));
    ASSERT_EQ(panel_->ResetProfile(), ProfileResult::Done);
    ASSERT_EQ(panel_->AddProfile(), ProfileResult::Done);
    EXPECT_EQ(items()[2], QStringLiteral("Edited"));
    EXPECT_EQ(items().size(), 4);
}

TEST_F(ProfilePanelTest, TheFiftyFirstProfileIsRefused) {
    load(1);
    // Loading has already made one profile, so 49 more bring the list to 50. The new names count
    // up with it, the last being "profile50".
    for (int i = 1; i < 50; ++i) {
        ASSERT_EQ(panel_->AddProfile(), ProfileResult::Done) << i;
    }
    EXPECT_EQ(combo()->count(), 50);
    EXPECT_EQ(panel_->AddProfile(), ProfileResult::LimitReached);
    // Copying is bound by the same limit as adding, although a profile is selected and could be
    // copied.
    EXPECT_EQ(panel_->CopyProfile(), ProfileResult::LimitReached);
    EXPECT_EQ(combo()->count(), 50);
    EXPECT_EQ(profile::MessageIdOf(ProfileResult::LimitReached), "message_text_30");
    EXPECT_EQ(items().last(), QStringLiteral("profile50"));
}

TEST_F(ProfilePanelTest, WithoutAListCommandsDoNothing) {
    panel_->SetDeviceKind(1);
    // Appending the empty part ends the path with a separator, the form in which load() passes its
    // folder too.
    panel_->SetProfileFolder((dir_.path() / "missing" / "").string(), defaultPath_.string());
    // Nothing can be selected after this failure, so the commands below return NoSelection, or -1
    // for the rename, and neither the folder nor the export target is created.
    EXPECT_FALSE(panel_->LoadProfileList());
    EXPECT_EQ(combo()->count(), 0);
    EXPECT_EQ(panel_->GetSelectedIndex(), -1);
    EXPECT_EQ(panel_->GetCurrentUUID(), "");
    EXPECT_EQ(panel_->CopyProfile(), ProfileResult::NoSelection);
    EXPECT_EQ(panel_->DeleteProfile(), ProfileResult::NoSelection);
    EXPECT_EQ(panel_->ResetProfile(), ProfileResult::NoSelection);
    const fs::path out = dir_.path() / "never.json";
    EXPECT_EQ(panel_->ExportProfile(QString::fromStdString(out.string())),
              ProfileResult::NoSelection);
    EXPECT_EQ(panel_->RenameProfile(QStringLiteral("x")), -1);
    EXPECT_FALSE(fs::exists(dir_.path() / "missing"));
    EXPECT_FALSE(fs::exists(out));
    // The tabs of the kind show all the same.
    EXPECT_EQ(shownTabs(), (std::set<int>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace halvex::panels
