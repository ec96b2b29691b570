// The shipped keyboard page skin: its named parts, the key picture, the settings controls
// and the language texts its controls and the key names need.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSlider>
#include <QStackedWidget>
#include <map>
#include <memory>
#include <set>

#include "panels/device_profile_ui.h"
#include "panels/panel_registry.h"
#include "profile/key_codes.h"
#include "skin_fixture.h"
#include "ui/controls/control_classes.h"
#include "ui/controls/device_key_button.h"
#include "ui/controls/select_panel.h"
#include "ui/skin/control_name.h"
#include "ui/skin/controls.h"
#include "ui/skin/language_file.h"

namespace halvex::test {
namespace {

using ui::CDeviceKeyButtonUI;
using ui::CSelectPanelUI;

// Builds the shipped keyboard page from its skin file and checks the resulting widget tree. The
// fixture loads resources and the English texts, registers the control classes and lets the dialog
// builder create the page through a callback that supplies the panels. Two tests turn the key
// picture's children into maps by id and compare stacking and positions; others find controls by
// object name and check their kind, group and text. The last test gathers the text ids of the page
// and of the key code tables and looks each up in both language files. Because names, order and
// geometry come from the skin, a change there can fail tests here.
constexpr char kPageSkin[] = "XML\\DeviceXml\\keyboarddevice.xml";

// HALVEX_DATA_DIR is a string literal given by the build, so the two parts are joined at compile
// time.
QString shippedSkin() {
    return QStringLiteral(HALVEX_DATA_DIR "/skin");
}

// Stands in for the main window's callback, which makes the real device object; the
// panels come from the panel registry, as the main window has them made.
class DeviceCallback : public ui::IDialogBuilderCallback {
public:
    // Notes each tag before deciding what to make, so the list shows the order of requests. Panels
    // get this same callback handed on, and so the tags inside a panel's own file arrive here as
    // well.
    QWidget* CreateControl(const QString& tag, QWidget* parent) override {
        tags << tag;
        if (tag == QLatin1String("TervalinKeyboardDevice")) {
            // A plain widget is enough, as the tests look only at what the skin puts inside.
            return new QWidget(parent);
        }
        return panels::CreatePanelControl(tag, parent, this, manager);
    }
    QStringList tags;
    // Not owned; it has to be set before the page is built, because it is passed on to each panel
    // made here.
    ui::CPaintManagerUI* manager = nullptr;
};

class KeyboardPageTest : public ::testing::Test {
protected:
    // The order counts: the path before the files named relative to it, the language before the
    // page so that its texts come out in English, and the control classes and the callback's
    // manager before the builder runs.
    void SetUp() override {
        auto& resources = ui::CResourceManager::GetInstance();
        resources.Release();
        resources.SetResourcePath(shippedSkin());
        ASSERT_TRUE(resources.LoadResource(QStringLiteral("res.xml")));
        ASSERT_TRUE(resources.LoadLanguage(QStringLiteral("lan_en.xml")));
        ui::registerControlClasses();
        callback_.manager = &manager_;
        ui::CDialogBuilder builder;
        // page_ takes over the widget the builder returns and deletes the tree with it. The path
        // is written with backslashes, which the builder has to accept.
        page_.reset(builder.Create(QString::fromLatin1(kPageSkin), &callback_, &manager_));
        ASSERT_NE(page_, nullptr) << builder.GetLastErrorMessage().toStdString();
        // A pointer into the tree of page_, valid only as long as the page is.
        panel_ = qobject_cast<CSelectPanelUI*>(find("SelectPanel"));
        ASSERT_NE(panel_, nullptr);
    }
    void TearDown() override {
        // The page is destroyed first, while the resources and control classes it was built from
        // are still there. The factory is shared by the process, so its classes are cleared and
        // SetUp registers them again.
        page_.reset();
        ui::CResourceManager::GetInstance().Release();
        ui::CControlFactory::GetInstance().Clear();
    }

    QWidget* find(const char* name) const {
        return ui::CPaintManagerUI::FindSubControlByName(page_.get(), QString::fromLatin1(name));
    }
    // The key picture's buttons by prefix ("key_", "light_") and id, in stacking order.
    std::map<int, CDeviceKeyButtonUI*> keys(const QString& prefix) const {
        std::map<int, CDeviceKeyButtonUI*> out;
        // Only direct children are visited; a key nested deeper would be missed here, and the test
        // of caps and lights checks that there is none.
        for (QObject* child : panel_->children()) {
            auto* key = qobject_cast<CDeviceKeyButtonUI*>(child);
            // Other children, such as layouts or plain widgets, get an empty name and drop out
            // below.
            const auto name = key ? ui::splitControlName(key->objectName()) : ui::ControlName{};
            // The index must be present: a button named just key_ has the right prefix but no id
            // to file it under.
            if (key && name.prefix == prefix && name.index) {
                // If two buttons share an id, the later one replaces the earlier. Comparing the
                // maps' sizes with the number of key buttons brings such a double to light.
                out[*name.index] = key;
            }
        }
        return out;
    }

    DeviceCallback callback_;
    ui::CPaintManagerUI manager_;
    std::unique_ptr<QWidget> page_;
    CSelectPanelUI* panel_ = nullptr;
};

// Covers the names, classes and page order of the switches. Pages are chosen by index, so the
// position of each one is checked along with its contents.
TEST_F(KeyboardPageTest, BuildsWithTheNamedPartsTheDeviceLooksUp) {
    EXPECT_EQ(page_->objectName(), QStringLiteral("keyboard_device"));
    // The profile strip is named by its panel tag; its own file names the panel class.
    EXPECT_EQ(callback_.tags,
              (QStringList{QStringLiteral("TervalinKeyboardDevice"),
                           QStringLiteral("DeviceProfileUI"), QStringLiteral("DeviceProfile")}));
    // With a layout the page's parts can follow its size instead of staying where the skin first
    // put them.
    ASSERT_NE(page_->layout(), nullptr);

    auto* profile = find("DeviceProfileItem");
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->property("skinClass").toString(), QStringLiteral("CDeviceProfileUI"));
    EXPECT_NE(qobject_cast<panels::CDeviceProfileUI*>(profile), nullptr);
    EXPECT_TRUE(profile->isAncestorOf(find("device_profile_combo")));
    EXPECT_EQ(profile->maximumHeight(), 40);

    // The outer switch has four pages: the key picture with its lighting, the macro panel, an
    // empty place and the settings.
    auto* functions = qobject_cast<QStackedWidget*>(find("device_function_switch"));
    ASSERT_NE(functions, nullptr);
    ASSERT_EQ(functions->count(), 4);
    EXPECT_EQ(functions->currentIndex(), 0);
    EXPECT_TRUE(functions->widget(0)->isAncestorOf(find("keyboard_device_key_light")));
    EXPECT_TRUE(find("keyboard_device_key_light")->isAncestorOf(panel_));
    EXPECT_EQ(functions->widget(1)->objectName(), QStringLiteral("MacroControlItem"));
    EXPECT_EQ(functions->widget(1)->property("skinClass").toString(),
              QStringLiteral("CMacroControlUI"));
    // An empty page still has to exist, since without it the settings would move from index 3 to
    // 2.
    EXPECT_TRUE(functions->widget(2)->findChildren<QWidget*>().isEmpty());
    EXPECT_TRUE(functions->widget(3)->isAncestorOf(find("polling_rate_option_0")));

    // A second switch sits inside the first page of the outer one, so it is out of sight whenever
    // another outer page is chosen.
    auto* keyFunctions = qobject_cast<QStackedWidget*>(find("device_key_function_switch"));
    ASSERT_NE(keyFunctions, nullptr);
    EXPECT_TRUE(functions->widget(0)->isAncestorOf(keyFunctions));
    ASSERT_EQ(keyFunctions->count(), 3);
    EXPECT_EQ(keyFunctions->currentIndex(), 0);
    EXPECT_EQ(keyFunctions->widget(0)->objectName(), QStringLiteral("LightControlItem"));
    EXPECT_EQ(keyFunctions->widget(0)->property("skinClass").toString(),
              QStringLiteral("CLightControlUI"));
    EXPECT_EQ(keyFunctions->widget(1)->objectName(), QStringLiteral("KeySetControlItem"));
    EXPECT_EQ(keyFunctions->widget(1)->property("skinClass").toString(),
              QStringLiteral("CKeySetControlUI"));
    EXPECT_TRUE(keyFunctions->widget(2)->findChildren<QWidget*>().isEmpty());

    auto* probe = qobject_cast<QLabel*>(find("text_test"));
    ASSERT_NE(probe, nullptr);
    // isHidden tells whether the label itself was hidden. isVisible would be false for everything
    // here, because the page is not shown.
    EXPECT_TRUE(probe->isHidden());
}

TEST_F(KeyboardPageTest, EveryPlacedKeyHasALightBehindItsCap) {
    const auto caps = keys(QStringLiteral("key_"));
    const auto lights = keys(QStringLiteral("light_"));
    std::set<int> capIds;
    std::set<int> lightIds;
    for (const auto& [id, key] : caps) {
        capIds.insert(id);
    }
    for (const auto& [id, light] : lights) {
        lightIds.insert(id);
    }
    // Equal sets mean that no cap lacks its light and no light lacks its cap.
    EXPECT_EQ(capIds, lightIds);

    // A full-size ANSI board: every id up to 125 except the keys of other layouts
    // (62 and 102 are ISO, 79-83, 100, 101 and 103 Japanese and Brazilian) and the unused 104.
    std::set<int> expected;
    // 126 ids from 0 to 125, less the 11 erased below, leave 115 keys to be placed.
    for (int id = 0; id < 126; ++id) {
        expected.insert(id);
    }
    for (int id : {62, 79, 80, 81, 82, 83, 100, 101, 102, 103, 104}) {
        expected.erase(id);
    }
    EXPECT_EQ(capIds, expected);

    // Only lights and caps are key buttons, and every key button is a direct child.
    int buttons = 0;
    for (QObject* child : panel_->children()) {
        buttons += CDeviceKeyButtonUI::isDeviceKeyButton(child) ? 1 : 0;
    }
    // Fails if a key button has some other name, or if two share one, since the maps hold each id
    // once.
    EXPECT_EQ(buttons, static_cast<int>(caps.size() + lights.size()));
    // findChildren searches the whole subtree, while the loop above saw direct children only.
    // Equal numbers mean no key button is nested deeper.
    EXPECT_EQ(panel_->findChildren<CDeviceKeyButtonUI*>().size(), buttons);

    // Nothing has been shown, so the panel's current size may not be final; its minimum size
    // stands for the area of the picture.
    const QRect plate(QPoint(0, 0), panel_->minimumSize());
    const QObjectList order = panel_->children();
    for (const auto& [id, cap] : caps) {
        // at() throws for an id without a light, so a missing one cannot go on as a null pointer.
        CDeviceKeyButtonUI* light = lights.at(id);
        EXPECT_FALSE(cap->isGlowOnly()) << id;
        EXPECT_TRUE(light->isGlowOnly()) << id;
        EXPECT_FALSE(cap->text().isEmpty()) << id;
        EXPECT_TRUE(light->text().isEmpty()) << id;
        // Later children are painted over earlier ones, so the light has to come first to lie
        // behind its cap.
        EXPECT_LT(order.indexOf(light), order.indexOf(cap)) << id;
        EXPECT_TRUE(light->geometry().contains(cap->geometry())) << id;
        // Containing the cap and yet not being equal to it, the light must stick out on at least
        // one side, where it can be seen.
        EXPECT_NE(light->geometry(), cap->geometry()) << id;
        EXPECT_TRUE(plate.contains(light->geometry())) << id;
        for (const auto& [other, otherCap] : caps) {
            // Each pair is tested once, and no cap is compared with itself.
            if (other > id) {
                EXPECT_FALSE(cap->geometry().intersects(otherCap->geometry()))
                    << id << " " << other;
            }
        }
    }
}

TEST_F(KeyboardPageTest, KeysSitWhereTheirIdsAreOnARealKeyboard) {
    const auto caps = keys(QStringLiteral("key_"));
    // Looks the cap up again on each call and throws for an id that has no cap, so a wrong id in
    // the tables below shows up.
    const auto at = [&](int id) { return caps.at(id)->geometry(); };
    // Same row, first one further left.
    const std::pair<int, int> leftOf[] = {
        {16, 0},    {0, 1},     {4, 5},     {12, 13},   {15, 17},   {17, 18},   {19, 20},
        {21, 22},   {31, 32},   {33, 34},   {34, 35},   {37, 38},   {42, 43},   {52, 53},
        {55, 56},   {58, 59},   {61, 119},  {63, 64},   {72, 73},   {74, 75},   {84, 85},
        {91, 92},   {94, 95},   {97, 98},   {99, 118},  {105, 106}, {106, 107}, {107, 108},
        {108, 109}, {109, 125}, {125, 110}, {110, 111}, {111, 112}, {112, 113}, {113, 114},
        {114, 115}, {115, 116}, {116, 117}, {124, 105},
    };
    // Neighbouring pairs share an id and so form chains: 124, 105, 106 up to 109, then 125, then
    // 110 to 117 is the order of the bottom row. The ids do not simply rise along a row, as 125
    // between 109 and 110 shows.
    for (const auto& [a, b] : leftOf) {
        // Tops have to match to the pixel, so one key shifted slightly up or down fails.
        EXPECT_EQ(at(a).top(), at(b).top()) << a << " " << b;
        if (a != b) {
            // right() is the last column inside the rectangle, so a strictly smaller value means
            // the two do not overlap.
            EXPECT_LT(at(a).right(), at(b).left()) << a << " " << b;
        }
    }
    // Same column, first one higher up.
    const std::pair<int, int> above[] = {
        {1, 23},    {22, 43},   {43, 64},   {64, 85},  {85, 107},  {35, 56},  {96, 114},
        {38, 59},   {59, 76},   {76, 97},   {97, 116}, {19, 40},   {16, 120}, {120, 121},
        {121, 122}, {122, 123}, {123, 124}, {41, 119}, {119, 118},
    };
    for (const auto& [a, b] : above) {
        EXPECT_LT(at(a).bottom(), at(b).top()) << a << " " << b;
        // The rows of a keyboard are staggered, so left edges need not match; the two keys only
        // have to share some width. Spans of 40 to 79 and 60 to 99 pass, because 40 < 99 and 60 <
        // 79.
        EXPECT_TRUE(at(a).left() < at(b).right() && at(b).left() < at(a).right()) << a << " " << b;
    }
    // The wide keys are wide, the keypad's plus and enter are tall.
    for (int id : {34, 42, 55, 63, 75, 84, 95, 105, 108, 116}) {
        // Key 22 serves as the normal key. If it were 40 wide, a wide key would need more than 40
        // * 5 / 4 = 50. Multiplying first keeps the whole-number division from losing the fraction
        // too early.
        EXPECT_GT(at(id).width(), at(22).width() * 5 / 4) << id;
    }
    for (int id : {119, 118}) {
        // With a normal height of 40 the limit would be 60, more than a single key with some spare
        // height but less than two rows.
        EXPECT_GT(at(id).height(), at(22).height() * 3 / 2) << id;
    }
}

// First come single controls checked by kind, then the repeat edit's prompt, then the numbered
// option families with their groups and labels.
TEST_F(KeyboardPageTest, SettingsControlsHaveTheirKinds) {
    enum class Kind { Option, Check, Slider, Text, Edit };
    const std::map<QString, Kind> controls = {
        {"winlockflag_option", Kind::Option},  {"wflag_option", Kind::Option},
        {"6flag_option", Kind::Option},        {"closeProgram_check", Kind::Check},
        {"repeat_rate_slider", Kind::Slider},  {"repeat_delay_time_label1", Kind::Text},
        {"repeat_input_richedit", Kind::Edit}, {"reset_repeat_btn", Kind::Text},
    };
    for (const auto& [name, kind] : controls) {
        QWidget* control = ui::CPaintManagerUI::FindSubControlByName(page_.get(), name);
        ASSERT_NE(control, nullptr) << name.toStdString();
        // Null for the slider and the edit, which is fine, because only the option case uses it.
        auto* button = qobject_cast<QAbstractButton*>(control);
        switch (kind) {
            case Kind::Option:
                ASSERT_NE(button, nullptr) << name.toStdString();
                EXPECT_TRUE(button->isCheckable()) << name.toStdString();
                // A check box is a checkable button too, so the test above would let one pass as
                // an option.
                EXPECT_EQ(qobject_cast<QCheckBox*>(control), nullptr) << name.toStdString();
                // A lone option toggles on its own.
                EXPECT_EQ(button->group(), nullptr) << name.toStdString();
                // Without a group, buttons under one parent can still switch each other off
                // through this property, so both are checked.
                EXPECT_FALSE(button->autoExclusive()) << name.toStdString();
                break;
            case Kind::Check:
                EXPECT_NE(qobject_cast<QCheckBox*>(control), nullptr) << name.toStdString();
                break;
            case Kind::Slider:
                EXPECT_NE(qobject_cast<QSlider*>(control), nullptr) << name.toStdString();
                break;
            case Kind::Text:
                // For this kind only a text that is not empty is asked for, whatever the widget
                // class; the reset button is listed here for that reason.
                EXPECT_FALSE(ui::GetText(control).isEmpty()) << name.toStdString();
                break;
            case Kind::Edit:
                EXPECT_NE(qobject_cast<QPlainTextEdit*>(control), nullptr) << name.toStdString();
                break;
        }
    }
    auto* repeat = qobject_cast<QPlainTextEdit*>(find("repeat_input_richedit"));
    ASSERT_NE(repeat, nullptr);
    EXPECT_EQ(repeat->placeholderText(),
              ui::CResourceManager::GetInstance().GetText(QStringLiteral("Repeat_input_text")));
    // GetText hands the id back when a text is missing, and then the comparison above would hold
    // with the bare id on both sides. This rules that out.
    EXPECT_FALSE(repeat->placeholderText().startsWith(QLatin1String("Repeat_")));

    // Each numbered family is one exclusive group, labelled through the language file.
    const struct {
        const char* prefix;
        QStringList texts;
    } groups[] = {
        {"polling_rate_option_",
         {"125 Hz", "250 Hz", "500 Hz", "1000 Hz", "2000 Hz", "4000 Hz", "8000 Hz"}},
        {"dormancy_set_option_", {"1 min", "3 min", "5 min", "30 min", "Never"}},
        {"repeat_delay_check_", {"250 ms", "500 ms", "750 ms", "1000 ms"}},
    };
    for (const auto& g : groups) {
        QButtonGroup* group = nullptr;
        // The place in the list is the number in the name, so polling_rate_option_3 has to read
        // 1000 Hz. The texts are those of the English file loaded in SetUp.
        for (int i = 0; i < g.texts.size(); ++i) {
            const QString name = QString::fromLatin1(g.prefix) + QString::number(i);
            auto* option = qobject_cast<QAbstractButton*>(
                ui::CPaintManagerUI::FindSubControlByName(page_.get(), name));
            ASSERT_NE(option, nullptr) << name.toStdString();
            EXPECT_TRUE(option->isCheckable()) << name.toStdString();
            EXPECT_EQ(option->text(), g.texts[i]) << name.toStdString();
            ASSERT_NE(option->group(), nullptr) << name.toStdString();
            // The first option sets the group that the following ones are measured against.
            if (!group) {
                group = option->group();
            }
            EXPECT_EQ(option->group(), group) << name.toStdString();
        }
        ASSERT_NE(group, nullptr);
        EXPECT_TRUE(group->exclusive()) << g.prefix;
        // An equal number means that no button from outside the family has joined the group and
        // could switch its choice off.
        EXPECT_EQ(group->buttons().size(), g.texts.size()) << g.prefix;
        // The next number must not exist: seven rates end at polling_rate_option_6, so a
        // polling_rate_option_7 would be an option this list knows nothing of.
        const QString beyond = QString::fromLatin1(g.prefix) + QString::number(g.texts.size());
        EXPECT_EQ(ui::CPaintManagerUI::FindSubControlByName(page_.get(), beyond), nullptr);
    }
}

TEST_F(KeyboardPageTest, EveryTextOfThePageAndEveryKeyNameIsInBothLanguages) {
    std::set<QString> needed;
    // A string_view need not end in a null character, so its length is passed along.
    const auto need = [&](std::string_view key) {
        needed.insert(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
    };
    // The tables' own names (the panel lists them) and the names their codes are shown by.
    std::vector<profile::KeyAssignment> codes;
    // Each row serves twice: its own name is needed at once, and its code is kept so that the
    // names it is displayed by can be asked for later.
    for (const auto& row : profile::KeyCodeTable()) {
        need(row.name);
        codes.push_back(row.code);
    }
    for (const auto table :
         {profile::MouseButtonTable(), profile::ResolutionTable(), profile::SystemTable(),
          profile::MediaTable(), profile::ShortcutTable()}) {
        for (const auto& entry : table) {
            need(entry.name);
            codes.push_back(entry.code);
        }
    }
    // The types named without a table, and a code with every modifier.
    using namespace profile::key_type;
    // The two values differ only in their top bit, so the names for both forms of each type are
    // collected.
    for (uint8_t p2 : {0x05, 0x85}) {
        codes.push_back({kMouseMove, 0x11, p2});
        codes.push_back({kWheel, 0x11, p2});
    }
    for (uint8_t n = 0; n < 9; ++n) {
        codes.push_back({kEditShortcut, 0, n});
    }
    for (uint8_t gun = 0; gun < 4; ++gun) {
        codes.push_back({kRecoil, gun, 0});
    }
    for (uint8_t function : {0x00, 0x01, 0x02, 0x1B}) {
        codes.push_back({kDeviceFunction, function, 0});
    }
    codes.push_back({kNothing, 0, 0});
    codes.push_back({kRapidFire, 10, 2});
    codes.push_back({kDpiShift, 0, 0});
    codes.push_back({kShowWindow, 0, 0});
    codes.push_back({kKeyboard, 0xFF, 0x04});
    for (const auto& code : codes) {
        // One code may be shown by several texts, and each of them is needed.
        for (const auto key : profile::DisplayNameKeys(code)) {
            need(key);
        }
    }
    // Guards against tables that come back empty or cut short, with which the checks below would
    // pass without testing much. Names used twice count once in the set.
    EXPECT_GT(needed.size(), 190u);
    // The ids the page's controls show, and those the device code shows through them.
    needed.insert(QStringLiteral("Repeat_Delay_Time"));
    needed.insert(QStringLiteral("Repeat_input_text"));
    // Takes in the controls at every depth, including those inside the panels, but not the page
    // widget itself.
    QList<QWidget*> all = page_->findChildren<QWidget*>();
    for (QWidget* control : all) {
        for (const char* property : {ui::kTextId, ui::kToolTipId, ui::kTipId}) {
            // A property that was not set reads as an empty string, so controls without an id are
            // passed over.
            if (const QString id = control->property(property).toString(); !id.isEmpty()) {
                needed.insert(id);
            }
        }
    }

    for (const char* file : {"lan_en.xml", "lan_cn.xml"}) {
        // A fresh table for each file, so a text found in English cannot cover for one that the
        // other file lacks. Reading the files directly also avoids the resource manager's habit of
        // showing an unknown id as its own text.
        QHash<QString, QString> texts;
        ASSERT_TRUE(
            ui::readLanguageFile(shippedSkin() + QLatin1Char('/') + QLatin1String(file), texts))
            << file;
        for (const QString& id : needed) {
            // value() gives an empty string for an unknown id, so a missing text, an empty one and
            // one of blanks only all fail the same check.
            EXPECT_FALSE(texts.value(id).trimmed().isEmpty()) << file << ": " << id.toStdString();
        }
    }
}

}  // namespace
}  // namespace halvex::test
