// The key-assignment panel of the keyboard's page against the emulated keyboard: every kind
// of assignment made on the panel ends as its code in the keyboard's key table.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "devices/keyboard_keys.h"
#include "devices/tervalin_keyboard_device.h"
#include "macro/macro_store.h"
#include "panels/key_set_control_ui.h"
#include "panels/on_screen_keyboard.h"
#include "profile/key_codes.h"
#include "support/window_fixture.h"

namespace halvex::devices {
namespace {

using emulator::Region;
using panels::CKeySetControlUI;
using profile::KeyAssignment;

constexpr int kKeyT = 47;

class KeyAssignmentTest : public test::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        emu_->plug("keyboard");
        settle();
        kb_ = qobject_cast<CTervalinKeyboardDevice*>(window_->devicePage(1));
        ASSERT_NE(kb_, nullptr);
        ASSERT_TRUE(kb_->synchronised());
    }
    // Three macros of 1, 2 and 3 presses of the key with usage 4 + i.
    void makeMacros() {
        macro::MacroStore store(dataFolder("keyboard"));
        store.Load();
        for (int i = 0; i < 3; ++i) {
            int index = -1;
            ASSERT_EQ(store.Create(&index), macro::MacroResult::Ok);
            std::vector<macro::MacroEvent> events(static_cast<size_t>(i + 1),
                                                  {true, static_cast<uint8_t>(4 + i), 10, 10});
            ASSERT_EQ(store.Save(index, events), macro::MacroResult::Ok);
        }
    }

public:  // for the cases' lambdas
    KeyAssignment tableCode(int id) {
        const auto table = emu_->keyboard().region(Region::KeyTable);
        const auto p = static_cast<size_t>(kb_->keyMaps().position[static_cast<size_t>(id)]) * 3;
        return {table[p], table[p + 1], table[p + 2]};
    }
    CKeySetControlUI* panel() { return kb_->keySetPanel(); }
    QComboBox* combo(const char* name) {
        return qobject_cast<QComboBox*>(panel()->control(QString::fromLatin1(name)));
    }
    void setText(const char* name, const char* text) {
        auto* edit = qobject_cast<QLineEdit*>(panel()->control(QString::fromLatin1(name)));
        ASSERT_NE(edit, nullptr) << name;
        edit->setText(QString::fromLatin1(text));
    }
    QString text(const char* name) {
        return qobject_cast<QLineEdit*>(panel()->control(QString::fromLatin1(name)))->text();
    }
    // Saves the assignment; the key table has reached the keyboard when it returns.
    void save() {
        qobject_cast<QAbstractButton*>(panel()->control(QStringLiteral("key_butt_keysave")))
            ->click();
        waitForDeviceWork();
    }

    CTervalinKeyboardDevice* kb_ = nullptr;
};

TEST_F(KeyAssignmentTest, EveryKindOfAssignmentReachesTheKeyTable) {
    makeMacros();
    using Panel = CKeySetControlUI;
    struct Case {
        const char* what;
        std::function<void(KeyAssignmentTest&)> make;
        KeyAssignment expected;
        // The profile keeps a macro's place in the list; the key table numbers the macros
        // the keys use.
        std::optional<KeyAssignment> inProfile = std::nullopt;
    };
    const auto choose = [](int category) {
        return [category](KeyAssignmentTest& t) { t.panel()->chooseCategory(category); };
    };
    const Case cases[] = {
        {"mouse button (right)",
         [choose](KeyAssignmentTest& t) {
             choose(Panel::kMouseButton)(t);
             t.combo("keyset_mousekey_combo")->setCurrentIndex(2);
         },
         {0x10, 0x02, 0x00}},
        {"movement, second direction",
         [choose](KeyAssignmentTest& t) {
             choose(Panel::kMouseMove)(t);
             t.combo("keyset_mouseswing_combo")->setCurrentIndex(1);
             t.setText("keyset_mouseswing_num_edit", "5");
             t.setText("keyset_mouseswing_delay_edit", "2");
             t.setText("keyset_mouseswing_speed_edit", "1");
         },
         {0x11, 0x21, 0x85}},
        {"wheel, 3 in the second direction",
         [choose](KeyAssignmentTest& t) {
             choose(Panel::kWheel)(t);
             t.combo("keyset_mousewheel_combo")->setCurrentIndex(1);
             t.setText("keyset_mousewheel_num_edit", "3");
             t.setText("keyset_mousewheel_delay_edit", "3");
             t.setText("keyset_mousewheel_speed_edit", "10");
         },
         {0x12, 0x3A, 0xFD}},
        {"wheel, 4 in the first direction",
         [choose](KeyAssignmentTest& t) {
             choose(Panel::kWheel)(t);
             t.combo("keyset_mousewheel_combo")->setCurrentIndex(0);
             t.setText("keyset_mousewheel_num_edit", "4");
             t.setText("keyset_mousewheel_delay_edit", "0");
             t.setText("keyset_mousewheel_speed_edit", "17");  // four bits kept
         },
         {0x12, 0x01, 0x04}},
        {"rapid fire",
         [choose](KeyAssignmentTest& t) {
             choose(Panel::kRapidFire)(t);
             t.setText("keyset_mousefire_interval_edit", "40");
             t.setText("keyset_mousefire_num_edit", "3");
         },
         {0x14, 40, 3}},
        {"media",
         [choose](KeyAssignmentTest& t) {
             choose(Panel::kMedia)(t);
             t.combo("keyset_media_combo")->setCurrentIndex(4);
         },
         profile::MediaTable()[4].code},
        {"system",
         [choose](KeyAssignmentTest& t) {
             choose(Panel::kSystem)(t);
             t.combo("keyset_system_combo")->setCurrentIndex(1);
         },
         profile::SystemTable()[1].code},
        {"shortcut",
         [choose](KeyAssignmentTest& t) {
             choose(Panel::kShortcut)(t);
             t.combo("keyset_combokey_combo")->setCurrentIndex(3);
         },
         profile::ShortcutTable()[3].code},
        // The only macro in use is the first in the keyboard's macro memory.
        {"macro 2, mode 2",
         [choose](KeyAssignmentTest& t) {
             choose(Panel::kMacro)(t);
             t.combo("keyset_macro_combo")->setCurrentIndex(2);
             t.combo("keyset_macro_over_combo")->setCurrentIndex(2);
         },
         {0x70, 0, 2},
         KeyAssignment{0x70, 2, 2}},
        {"macro 1 repeated 7 times",
         [choose](KeyAssignmentTest& t) {
             choose(Panel::kMacro)(t);
             t.combo("keyset_macro_combo")->setCurrentIndex(1);
             t.combo("keyset_macro_over_combo")->setCurrentIndex(4);
             t.setText("keyset_macro_cycle_edit", "7");
         },
         {0x71, 0, 7},
         KeyAssignment{0x71, 1, 7}},
        {"Shift+A from a captured key",
         [choose](KeyAssignmentTest& t) {
             choose(Panel::kKeyboardKey)(t);
             t.panel()->SetModifierCheck(2);
             t.panel()->SetCapturedKey(0x1E, false);
         },
         {0x20, 0x02, 0x04}},
        // A modifier alone checks its box; the box stands for left and right alike.
        {"right Ctrl alone",
         [choose](KeyAssignmentTest& t) {
             choose(Panel::kKeyboardKey)(t);
             t.panel()->SetCapturedKey(0x1D, true);
         },
         {0x20, 0x01, 0x00}},
    };
    const KeyAssignment factory = kb_->profileData().KeyList()[kKeyT].defaults.code;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kb_->selectKey(kKeyT);
        ASSERT_NE(panel(), nullptr);
        c.make(*this);
        save();
        EXPECT_EQ(tableCode(kKeyT), c.expected);
        EXPECT_EQ(kb_->profileData().KeyList()[kKeyT].current.code,
                  c.inProfile.value_or(c.expected));
        // The key's default comes back through category 0.
        kb_->selectKey(kKeyT);
        choose(Panel::kDefault)(*this);
        save();
        EXPECT_EQ(tableCode(kKeyT), factory);
    }
}

TEST_F(KeyAssignmentTest, ABoundMacroReachesTheMacroMemory) {
    makeMacros();
    kb_->selectKey(kKeyT);
    panel()->chooseCategory(CKeySetControlUI::kMacro);
    combo("keyset_macro_combo")->setCurrentIndex(2);
    combo("keyset_macro_over_combo")->setCurrentIndex(0);
    save();
    const auto memory = emu_->keyboard().region(Region::Macros);
    ASSERT_GE(memory.size(), 32u);
    EXPECT_EQ(memory[0], 0xAA);
    EXPECT_EQ(memory[4], 1);  // one macro
    const size_t record = memory[16] | size_t{memory[17]} << 8;
    ASSERT_EQ(record, 18u);
    EXPECT_EQ(memory[record], 3);          // of three steps
    EXPECT_EQ(memory[record + 4 + 3], 6);  // pressing the key with usage 6
    EXPECT_EQ(tableCode(kKeyT), (KeyAssignment{0x70, 0, 0}));
}

TEST_F(KeyAssignmentTest, TheRepeatCountShowsOnlyWhileRepeatingIsChosen) {
    makeMacros();
    const auto repeatShown = [this] {
        return panel()->control(QStringLiteral("keyset_macro_cycle_layout"))->isVisibleTo(panel());
    };
    kb_->selectKey(kKeyT);
    panel()->chooseCategory(CKeySetControlUI::kMacro);
    QComboBox* mode = combo("keyset_macro_over_combo");
    ASSERT_EQ(mode->currentIndex(), 0);  // play once
    EXPECT_FALSE(repeatShown());
    mode->setCurrentIndex(4);
    EXPECT_TRUE(repeatShown());
    mode->setCurrentIndex(1);
    EXPECT_FALSE(repeatShown());
    // A key that repeats a macro shows its count; the next key, picked from the list
    // again, does not.
    auto keys = kb_->profileData().KeyList();
    keys[kKeyT].current.code = {0x71, 1, 3};
    kb_->profileData().WriteKeyList(keys);
    kb_->selectKey(kKeyT);
    EXPECT_TRUE(repeatShown());
    EXPECT_EQ(text("keyset_macro_cycle_edit"), QStringLiteral("3"));
    kb_->selectKey(kKeyT + 1);
    panel()->chooseCategory(CKeySetControlUI::kMacro);
    EXPECT_EQ(repeatShown(), mode->currentIndex() == 4);
    panel()->ResetControls();
    panel()->chooseCategory(CKeySetControlUI::kMacro);
    EXPECT_FALSE(repeatShown());
}

TEST_F(KeyAssignmentTest, CodesShownOnThePanelComeBackAsStored) {
    struct Case {
        KeyAssignment stored;
        int category;
        KeyAssignment applied;
    };
    const Case cases[] = {
        {{0x14, 5, 2}, CKeySetControlUI::kRapidFire, {0x14, 10, 2}},
        {{0x12, 0x3A, 0xFD}, CKeySetControlUI::kWheel, {0x12, 0x3A, 0xFD}},
        {{0x11, 0x21, 0x85}, CKeySetControlUI::kMouseMove, {0x11, 0x21, 0x85}},
        {{0x20, 0x03, 0x04}, CKeySetControlUI::kKeyboardKey, {0x20, 0x00, 0x04}},
        {{0x20, 0x04, 0x05}, CKeySetControlUI::kKeyboardKey, {0x20, 0x04, 0x05}},
        // Types the panel cannot edit pass through unchanged.
        {{0x23, 0x01, 0x02}, -1, {0x23, 0x01, 0x02}},
        {{0x55, 0x66, 0x77}, -1, {0x55, 0x66, 0x77}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int{c.stored.type} << "," << int{c.stored.param1}
                                          << "," << int{c.stored.param2});
        auto keys = kb_->profileData().KeyList();
        keys[kKeyT].current.code = c.stored;
        kb_->profileData().WriteKeyList(keys);
        kb_->selectKey(kKeyT);
        EXPECT_EQ(panel()->selectedCategory(), c.category);
        save();
        EXPECT_EQ(tableCode(kKeyT), c.applied);
    }
    // The edits show what was stored: the raised interval among them.
    auto keys = kb_->profileData().KeyList();
    keys[kKeyT].current.code = {0x14, 5, 2};
    kb_->profileData().WriteKeyList(keys);
    kb_->selectKey(kKeyT);
    EXPECT_EQ(text("keyset_mousefire_interval_edit"), QStringLiteral("5"));
    save();
    EXPECT_EQ(text("keyset_mousefire_interval_edit"), QStringLiteral("10"));
    // A code equal to the default shows category 0 whatever its type.
    kb_->selectKey(kKeyT + 1);
    EXPECT_EQ(panel()->selectedCategory(), CKeySetControlUI::kDefault);
    // A macro beyond the list selects nothing and keeps the code.
    keys[kKeyT].current.code = {0x70, 9, 1};
    kb_->profileData().WriteKeyList(keys);
    kb_->selectKey(kKeyT);
    EXPECT_EQ(combo("keyset_macro_combo")->currentIndex(), -1);
    EXPECT_EQ(panel()->GetAssignment().current.code, (KeyAssignment{0x70, 9, 1}));
}

TEST_F(KeyAssignmentTest, KeysClickedOnTheOnScreenKeyboardReachTheKeyTable) {
    struct Case {
        const char* what;
        std::vector<std::string_view> clicks;  // key-table names, in order
        KeyAssignment expected;
    };
    const Case cases[] = {
        {"A alone", {"keyboard_key_A"}, {0x20, 0x00, 0x04}},
        {"F5", {"keyboard_key_F5"}, {0x20, 0x00, 0x3E}},
        {"keypad Enter, not the main Enter", {"keyboard_key_Num Enter"}, {0x20, 0x00, 0x58}},
        {"Insert, not keypad 0", {"keyboard_key_Insert"}, {0x20, 0x00, 0x49}},
        {"left Shift, then Z", {"keyboard_key_LShift", "keyboard_key_Z"}, {0x20, 0x02, 0x1D}},
        {"right Alt, then Delete",
         {"keyboard_key_RAlt", "keyboard_key_Delete"},
         {0x20, 0x04, 0x4C}},
        {"right Win, then the ISO key",
         {"keyboard_key_RWin", "keyboard_key_K45"},
         {0x20, 0x08, 0x64}},
        // A modifier after the key empties the key box: the modifier alone is kept.
        {"B, then left Ctrl", {"keyboard_key_B", "keyboard_key_LCtrl"}, {0x20, 0x01, 0x00}},
        // The last of two keys wins, with the modifier chosen before them.
        {"Shift, 1, then 2",
         {"keyboard_key_RShift", "keyboard_key_1", "keyboard_key_2"},
         {0x20, 0x02, 0x1F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kb_->selectKey(kKeyT);
        panel()->chooseCategory(CKeySetControlUI::kKeyboardKey);
        auto* keyboard = qobject_cast<panels::OnScreenKeyboard*>(
            panel()->control(QStringLiteral("key_fictitious_keyboard")));
        ASSERT_NE(keyboard, nullptr);
        // It takes the place of the key picture while it shows.
        EXPECT_FALSE(keyboard->isHidden());
        EXPECT_TRUE(find("keyboard_device_key_light")->isHidden());
        for (const std::string_view name : c.clicks) {
            QPushButton* key = keyboard->keyButton(name);
            ASSERT_NE(key, nullptr) << name;
            key->click();
        }
        save();
        EXPECT_EQ(tableCode(kKeyT), c.expected);
        EXPECT_EQ(kb_->profileData().KeyList()[kKeyT].current.code, c.expected);
        // Applied, the picture is back for the next key.
        EXPECT_TRUE(keyboard->isHidden());
        EXPECT_FALSE(find("keyboard_device_key_light")->isHidden());
    }
    // The keyboard is shown on the keyboard-key page only; the picture comes back with any
    // other.
    panel()->chooseCategory(CKeySetControlUI::kKeyboardKey);
    EXPECT_TRUE(find("keyboard_device_key_light")->isHidden());
    panel()->chooseCategory(CKeySetControlUI::kMedia);
    EXPECT_TRUE(panel()->control(QStringLiteral("key_fictitious_keyboard"))->isHidden());
    EXPECT_FALSE(find("keyboard_device_key_light")->isHidden());
}

// Every key of the picture is a capturable row of the key table, once, and clicking it names
// that key and no other: two keys sharing a scan code would show up here.
TEST_F(KeyAssignmentTest, EveryOnScreenKeyNamesItsOwnKey) {
    const auto table = profile::KeyCodeTable();
    std::set<int> rows;
    for (const auto line : panels::OnScreenKeyboard::Layout()) {
        for (const panels::KeyPlace& place : line) {
            if (place.name.empty()) {
                continue;
            }
            const int row = profile::FindKeyByName(place.name);
            EXPECT_GE(row, 0) << place.name;
            EXPECT_LT(row, profile::kCapturableKeyRows) << place.name;
            EXPECT_TRUE(rows.insert(row).second) << place.name << " twice";
        }
    }
    kb_->selectKey(kKeyT);
    panel()->chooseCategory(CKeySetControlUI::kKeyboardKey);
    auto* keyboard = qobject_cast<panels::OnScreenKeyboard*>(
        panel()->control(QStringLiteral("key_fictitious_keyboard")));
    ASSERT_NE(keyboard, nullptr);
    for (const int row : rows) {
        const profile::KeyCodeRow& key = table[static_cast<size_t>(row)];
        SCOPED_TRACE(key.name);
        QPushButton* button = keyboard->keyButton(key.name);
        ASSERT_NE(button, nullptr);
        panel()->SetModifierCheck(0);
        button->click();
        if (row < 8) {
            // A modifier checks its box (left and right share one) and names no key.
            constexpr int kBoxOfModifier[8] = {1, 2, 3, 4, 1, 2, 3, 4};
            EXPECT_EQ(panel()->GetModifierCheck(), kBoxOfModifier[row]);
            EXPECT_EQ(panel()->current().code, key.code);
            EXPECT_EQ(text("keyset_keyboard_text_edit"), QString());
            EXPECT_FALSE(button->isChecked());
            continue;
        }
        EXPECT_EQ(panel()->current().code, key.code);
        // The box shows the key's shown name, the text the button carries.
        EXPECT_EQ(text("keyset_keyboard_text_edit"), button->toolTip());
        EXPECT_FALSE(button->toolTip().startsWith(QStringLiteral("keyboard_key_")));
        EXPECT_TRUE(button->isChecked());
    }
    // The key a stored code names is marked when the key is shown.
    auto keys = kb_->profileData().KeyList();
    keys[kKeyT].current.code = {0x20, 0x04, 0x2C};
    kb_->profileData().WriteKeyList(keys);
    kb_->selectKey(kKeyT);
    EXPECT_TRUE(keyboard->keyButton("keyboard_key_Space")->isChecked());
    EXPECT_FALSE(keyboard->keyButton("keyboard_key_A")->isChecked());
}

}  // namespace
}  // namespace halvex::devices
