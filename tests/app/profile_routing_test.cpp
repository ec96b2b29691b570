// The profile strip driven through the main window: its commands with their questions
// and messages, and a profile choice reaching the keyboard.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "app/main_wnd.h"
#include "devices/keyboard_block.h"
#include "devices/tervalin_keyboard_device.h"
#include "emulator/emulator.h"
#include "panels/device_profile_ui.h"
#include "profile/json_file.h"
#include "profile/keyboard_profiledata.h"
#include "support/temp_dir.h"
#include "support/window_fixture.h"
#include "ui/dialogs/file_dialog.h"
#include "ui/dialogs/message_box.h"
#include "ui/skin/controls.h"

namespace halvex::app {
namespace {

namespace fs = std::filesystem;

// Clicks the buttons of the keyboard page's profile strip and follows the effects to the profile
// folder, the panel and the emulated keyboard. Message boxes and file dialogs are replaced by
// handlers that record what was asked and reply with answer and chosen, so a test sets those two
// before it clicks. The handlers are installed before the keyboard is plugged and removed before
// the window is torn down. Device contents are read from the emulator, saved ones from the files.
class ProfileRoutingTest : public test::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // The handler reads answer when it is called, not when it is installed, so a test can
        // change the reply between two clicks.
        ui::SetMessageHandler([this](QWidget*, const QString& text, ui::MessageButtons) {
            messages.push_back(text.toStdString());
            return answer;
        });
        ui::SetFileDialogHandler([this](QWidget*, ui::FileDialogKind, const QString& filter) {
            filters.push_back(filter.toStdString());
            return chosen;
        });
        emu_->plug("keyboard");
        settle();
        kb_ = qobject_cast<devices::CTervalinKeyboardDevice*>(window_->devicePage(1));
        ASSERT_NE(kb_, nullptr);
        panel_ = kb_->profilePanel();
        ASSERT_NE(panel_, nullptr);
    }
    void TearDown() override {
        // The handlers hold a pointer to this fixture and would outlive it if they stayed
        // installed.
        ui::SetMessageHandler({});
        ui::SetFileDialogHandler({});
        MainWindowFixture::TearDown();
    }
    void click(const char* name) {
        // The search starts at the keyboard page, not at the window, so a control of the same name
        // on another page is not picked up.
        auto* button = qobject_cast<QPushButton*>(
            ui::CPaintManagerUI::FindSubControlByName(kb_, QString::fromLatin1(name)));
        ASSERT_NE(button, nullptr) << name;
        button->setVisible(true);  // the fold-out menu's buttons may be hidden
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QComboBox* combo() {
        return qobject_cast<QComboBox*>(
            ui::CPaintManagerUI::FindSubControlByName(kb_, QStringLiteral("device_profile_combo")));
    }
    std::vector<std::string> folder() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dataFolder("keyboard"))) {
            names.push_back(entry.path().filename().string());
        }
        // Directory iteration has no fixed order, so the names are sorted to make two listings
        // comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

    devices::CTervalinKeyboardDevice* kb_ = nullptr;
    panels::CDeviceProfileUI* panel_ = nullptr;
    std::vector<std::string> messages;
    std::vector<std::string> filters;
    // The reply to questions: true accepts, false declines.
    bool answer = true;
    // The path the file dialog returns, for import and export alike. Empty stands for a cancelled
    // dialog.
    QString chosen;
};

TEST_F(ProfileRoutingTest, AddingAsksFirstAndTheChoiceReachesTheKeyboard) {
    answer = false;
    click("device_add_btn");
    EXPECT_EQ(panel_->GetProfileCount(), 1);
    ASSERT_EQ(messages.size(), 1u);
    answer = true;
    click("device_add_btn");
    ASSERT_EQ(panel_->GetProfileCount(), 2);
    EXPECT_EQ(combo()->itemText(1), QStringLiteral("profile2"));

    // Profile 2 gets its own polling rate and key; then the user chooses it.
    profile::CKeyboardProfiledata second;
    second.SetProfilePath(panel_->GetProfilePath(1));
    second.SetDefaultPath(kb_->defaultProfilePath());
    second.LoadProfile(second.GetProfilePath());
    second.ReadKeyboardSettings();
    profile::KeyboardSettings values = second.CurrentKeyboardSettings();
    values.pollingRate = 5;
    second.WriteKeyboardSettings(values.ToWords());
    auto keys = second.ReadKeyList();
    keys[47].current.code = {0x20, 0x00, 0x04};  // T becomes A
    second.WriteKeyList(keys);
    ASSERT_TRUE(second.SaveProfile());

    combo()->setFocus();
    QTest::keyClick(combo(), Qt::Key_Down);
    EXPECT_TRUE(window_->HasWindowTimer(CMainWnd::kTimerProfileSwitch));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return emu_->keyboard().settingsBlock(0)[devices::block::kPollingRate] == 5; },
        3000));
    waitForDeviceWork();
    EXPECT_EQ(panel_->GetCurrentUUID(), fs::path(panel_->GetProfilePath(1)).stem().string());
    const auto table = emu_->keyboard().region(emulator::Region::KeyTable);
    const auto position = static_cast<size_t>(kb_->keyMaps().position[47]);
    EXPECT_EQ((std::vector<uint8_t>{table[3 * position], table[3 * position + 1],
                                    table[3 * position + 2]}),
              (std::vector<uint8_t>{0x20, 0x00, 0x04}));
}

TEST_F(ProfileRoutingTest, RenamingSaysWhyANameIsRefused) {
    click("device_add_btn");
    // Adding the profile asked a question of its own; it is dropped so that the refusals can be
    // counted from zero.
    messages.clear();
    auto* edit = qobject_cast<QLineEdit*>(
        ui::CPaintManagerUI::FindSubControlByName(kb_, QStringLiteral("device_profile_name_edit")));
    ASSERT_NE(edit, nullptr);
    // The existing name is "profile2", so names that differ only in case count as the same.
    edit->setText(QStringLiteral("PROFILE2"));  // another profile's name
    click("device_profile_edit_save_btn");
    edit->setText(QStringLiteral("   "));
    click("device_profile_edit_save_btn");
    ASSERT_EQ(messages.size(), 2u);
    // A name in use and a blank name are refused for different reasons, and the user is told
    // which.
    EXPECT_NE(messages[0], messages[1]);
    edit->setText(QStringLiteral("Shooter"));
    click("device_profile_edit_save_btn");
    // No new message came, so the count is still that of the two refusals.
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(combo()->itemText(panel_->GetSelectedIndex()), QStringLiteral("Shooter"));
}

TEST_F(ProfileRoutingTest, ABrokenImportChangesNothingAndAnExportWritesTheProfile) {
    testing::TempDir outside;
    const fs::path broken = outside.path() / "Broken.json";
    // The temporary stream closes at the end of this statement, so the cut-off JSON is on disk
    // before the import reads it.
    std::ofstream(broken) << "{\"profilename\": \"x\", ";
    const auto before = folder();
    chosen = QString::fromStdString(broken.string());
    click("device_import_btn");
    EXPECT_EQ(filters, (std::vector<std::string>{"Profile Files(*.json)"}));
    ASSERT_EQ(messages.size(), 1u);
    // The folder is compared as well as the profile count, so a copy left behind by the failed
    // import would show.
    EXPECT_EQ(folder(), before);
    EXPECT_EQ(panel_->GetProfileCount(), 1);

    const fs::path exported = outside.path() / "Mine.json";
    chosen = QString::fromStdString(exported.string());
    click("device_export_btn");
    const Json::Value written = profile::ReadJsonFile(exported.string());
    ASSERT_TRUE(written.isObject());
    // The export writes the selected profile with its identity, not a new one.
    EXPECT_EQ(written["profileUUID"].asString(), panel_->GetCurrentUUID());

    // The exported file comes back in under its own name.
    click("device_import_btn");
    // The list grows although the file carries the UUID of a profile that is already there, and
    // the new entry takes its name from the file name.
    EXPECT_EQ(panel_->GetProfileCount(), 2);
    EXPECT_EQ(combo()->itemText(1), QStringLiteral("Mine"));
    // A cancelled dialog does nothing.
    chosen.clear();
    click("device_import_btn");
    EXPECT_EQ(panel_->GetProfileCount(), 2);
}

TEST_F(ProfileRoutingTest, ResettingWritesTheDefaultsToTheKeyboard) {
    auto values = kb_->profileData().CurrentKeyboardSettings();
    values.pollingRate = 6;
    kb_->profileData().WriteKeyboardSettings(values.ToWords());
    ASSERT_TRUE(kb_->profileData().SaveProfile());
    kb_->writeSettings(0, 0, 1, 0, 0);
    waitForDeviceWork();
    ASSERT_EQ(emu_->keyboard().settingsBlock(0)[devices::block::kPollingRate], 6);
    answer = false;
    click("device_reset_btn");
    waitForDeviceWork();
    EXPECT_EQ(emu_->keyboard().settingsBlock(0)[devices::block::kPollingRate], 6);
    answer = true;
    click("device_reset_btn");
    waitForDeviceWork();
    EXPECT_NE(emu_->keyboard().settingsBlock(0)[devices::block::kPollingRate], 6);
    EXPECT_NE(kb_->profileData().CurrentKeyboardSettings().pollingRate, 6);
}

}  // namespace
}  // namespace halvex::app
