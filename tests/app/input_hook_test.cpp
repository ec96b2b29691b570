// Key capture and macro recording in the main window from real key presses on a private
// Xvfb display (sent through XTEST), down to the emulated keyboard's key table and macro
// memory; and the macro editor's own editing, import and export.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/main_wnd.h"
#include "app/power_events.h"
#include "app/shell_router.h"
#include "devices/tervalin_keyboard_device.h"
#include "macro/macro_steps.h"
#include "panels/key_set_control_ui.h"
#include "panels/light_control_ui.h"
#include "panels/macro_control_ui.h"
#include "platform/input_hook.h"
#include "support/private_xvfb.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/window_fixture.h"
#include "support/x11_input_driver.h"
#include "ui/controls/device_key_button.h"
#include "ui/controls/select_panel.h"
#include "ui/dialogs/file_dialog.h"
#include "ui/dialogs/message_box.h"
#include "ui/skin/resource_manager.h"
#include "ui/skin/window_message.h"

namespace halvex::app {
namespace {

using namespace std::chrono_literals;
using emulator::Region;
using macro::DelayMode;
using macro::MacroEvent;
using macro::RecordMode;

constexpr int kKeyT = 47;

// Runs the event loop until `done` or `timeout`.
template <typename Done>
bool waitUntil(Done done, std::chrono::milliseconds timeout = 5s) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

class InputHookTest : public test::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        ui::SetMessageHandler([this](QWidget*, const QString& text, ui::MessageButtons) {
            messages_.push_back(text);
            return true;
        });
        emu_->plug("keyboard");
        settle();
        kb_ = qobject_cast<devices::CTervalinKeyboardDevice*>(window_->devicePage(1));
        ASSERT_NE(kb_, nullptr);
        ASSERT_EQ(window_->selectedPage(), kb_);
        editor_ = kb_->macroEditor();
        ASSERT_NE(editor_, nullptr);
    }
    void TearDown() override {
        ui::SetMessageHandler({});
        ui::SetFileDialogHandler({});
        MainWindowFixture::TearDown();
    }
    // The hook observes the private display from here on.
    bool useXvfb() {
        if (!xvfb_.available()) {
            return false;
        }
        driver_.emplace(xvfb_.display());
        const std::string display = xvfb_.display();
        window_->setHookCaptureFactory(
            [display] { return platform::makeX11InputCapture(display); });
        return driver_->ok();
    }
    void click(QWidget* root, const char* name) {
        auto* button = root->findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }
    int newMacro() {
        click(editor_, "macro_btn_name_add");
        return editor_->selectedMacro();
    }
    // The text a message box shows for a language id.
    static QString shown(const char* id) {
        const QString text = ui::CResourceManager::GetInstance().GetText(QString::fromLatin1(id));
        EXPECT_FALSE(text.isEmpty()) << id;
        return text;
    }
    std::vector<MacroEvent> savedSteps(int index) { return editor_->store().LoadMacro(index); }

    test::PrivateXvfb xvfb_{320, 240};
    std::optional<test::X11InputDriver> driver_;
    devices::CTervalinKeyboardDevice* kb_ = nullptr;
    macro::CMacroControlUI* editor_ = nullptr;
    std::vector<QString> messages_;
};

#define REQUIRE_XVFB()                                                      \
    do {                                                                    \
        if (!xvfb_.installed()) {                                           \
            GTEST_SKIP() << xvfb_.reason();                                 \
        }                                                                   \
        ASSERT_TRUE(useXvfb()) << "no Xvfb with XTEST: " << xvfb_.reason(); \
    } while (false)

TEST_F(InputHookTest, RecordingTypedKeysKeepsTheirOrderAndGaps) {
    REQUIRE_XVFB();
    const unsigned a = driver_->keycode("a");
    const unsigned b = driver_->keycode("b");
    // Gaps between the four events; the recorded delay of a step is the gap after it.
    const int gaps[] = {120, 180, 60};
    // Measured delays are X server times: at least the gap less the server clock's
    // millisecond step, and at most a loaded machine's scheduling later.
    constexpr int kEarly = 2;
    constexpr int kLate = 60;
    struct Mode {
        const char* what;
        DelayMode delay;
        bool fixedBox;  // started from the Start button with "macro_check_time"
    };
    const Mode modes[] = {{"measured", DelayMode::Measured, false},
                          {"fixed", DelayMode::Fixed, true},
                          {"none", DelayMode::None, false}};
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.what);
        const int index = newMacro();
        ASSERT_GE(index, 0);
        if (mode.delay == DelayMode::None) {
            editor_->startRecording(RecordMode::Append, DelayMode::None);
        } else {
            editor_->findChild<QCheckBox*>(QStringLiteral("macro_check_time"))
                ->setChecked(mode.fixedBox);
            click(editor_, "macro_btn_starredio");
        }
        ASSERT_TRUE(window_->deviceHook().installed()) << window_->deviceHook().lastError();
        EXPECT_EQ(window_->deviceHook().mode(), 4);
        // The device list is locked while recording.
        EXPECT_FALSE(window_->deviceList()->item(1)->isEnabled());

        driver_->key(a, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(gaps[0]));
        driver_->key(a, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(gaps[1]));
        driver_->key(b, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(gaps[2]));
        driver_->key(b, false);
        ASSERT_TRUE(waitUntil([&] { return editor_->recorder().rows().size() == 4; }))
            << editor_->recorder().rows().size() << " rows";
        click(editor_, "macro_btn_stopredio");
        EXPECT_FALSE(window_->deviceHook().installed());
        EXPECT_TRUE(window_->deviceList()->item(1)->isEnabled());

        const auto steps = savedSteps(index);
        ASSERT_EQ(steps.size(), 4u);
        const MacroEvent order[] = {
            {true, 4, 10, 0}, {false, 4, 10, 0}, {true, 5, 10, 0}, {false, 5, 10, 0}};
        for (size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(steps[i].down, order[i].down);
            EXPECT_EQ(steps[i].button, order[i].button);
            EXPECT_EQ(steps[i].type, order[i].type);
            switch (mode.delay) {
                case DelayMode::Measured:
                    if (i < 3) {
                        EXPECT_GE(steps[i].delay, gaps[i] - kEarly);
                        EXPECT_LE(steps[i].delay, gaps[i] + kLate);
                    } else {
                        EXPECT_EQ(steps[i].delay, 0);  // nothing came after it
                    }
                    break;
                case DelayMode::Fixed:
                    EXPECT_EQ(steps[i].delay, 50);
                    break;
                case DelayMode::None:
                    EXPECT_EQ(steps[i].delay, 0);
                    break;
            }
        }
        if (mode.delay == DelayMode::Measured) {
            std::printf("measured delays: %d %d %d (gaps 120 180 60)\n", steps[0].delay,
                        steps[1].delay, steps[2].delay);
        }
    }

    // The first macro, bound to T on the key panel, reaches the keyboard's macro memory.
    const auto first = savedSteps(0);
    kb_->selectKey(kKeyT);
    auto* panel = kb_->keySetPanel();
    panel->chooseCategory(panels::CKeySetControlUI::kMacro);
    panel->findChild<QComboBox*>(QStringLiteral("keyset_macro_combo"))->setCurrentIndex(0);
    panel->findChild<QComboBox*>(QStringLiteral("keyset_macro_over_combo"))->setCurrentIndex(0);
    click(panel, "key_butt_keysave");
    waitForDeviceWork();
    const auto memory = emu_->keyboard().region(Region::Macros);
    ASSERT_GE(memory.size(), 18u + 4 + 16);
    EXPECT_EQ(memory[4], 1);
    const size_t record = memory[16] | size_t{memory[17]} << 8;
    ASSERT_EQ(memory[record], 4);
    for (size_t i = 0; i < 4; ++i) {
        const auto packed = macro::PackEvent(first[i]);
        EXPECT_EQ((std::vector<uint8_t>(memory.begin() + static_cast<long>(record + 4 + 4 * i),
                                        memory.begin() + static_cast<long>(record + 8 + 4 * i))),
                  (std::vector<uint8_t>(packed.begin(), packed.end())))
            << "step " << i;
    }
}

TEST_F(InputHookTest, AKeyPressedWhileTheKeyBoxHasTheFocusIsCaptured) {
    REQUIRE_XVFB();
    window_->show();
    QApplication::setActiveWindow(window_.get());
    kb_->selectKey(kKeyT);
    auto* panel = kb_->keySetPanel();
    panel->chooseCategory(panels::CKeySetControlUI::kKeyboardKey);
    auto* box = panel->findChild<QLineEdit*>(QStringLiteral("keyset_keyboard_text_edit"));
    box->setFocus();
    ASSERT_TRUE(waitUntil([&] { return window_->deviceHook().installed(); }))
        << window_->deviceHook().lastError();
    EXPECT_EQ(window_->deviceHook().mode(), 1);

    const unsigned shift = driver_->keycode("Shift_L");
    const unsigned a = driver_->keycode("a");
    driver_->key(shift, true);
    driver_->tap(a);
    driver_->key(shift, false);
    ASSERT_TRUE(waitUntil([&] { return !box->text().isEmpty(); }));
    EXPECT_EQ(panel->GetModifierCheck(), 2);
    click(panel, "key_butt_keysave");
    waitForDeviceWork();
    const auto table = emu_->keyboard().region(Region::KeyTable);
    const auto p = static_cast<size_t>(kb_->keyMaps().position[kKeyT]) * 3;
    EXPECT_EQ(table[p], 0x20);
    EXPECT_EQ(table[p + 1], 0x02);
    EXPECT_EQ(table[p + 2], 0x04);

    // Leaving the box ends the capture.
    panel->findChild<QComboBox*>(QStringLiteral("keyset_function_combo"))->setFocus();
    EXPECT_TRUE(waitUntil([&] { return !window_->deviceHook().installed(); }));
}

TEST_F(InputHookTest, StepsEditedByHandExportAndImportAlike) {
    const int index = newMacro();
    ASSERT_GE(index, 0);
    // Two clicks and a move by hand, then a delay typed into the second row.
    editor_->menuCommand(QStringLiteral("left_click"));
    editor_->findChild<QLineEdit*>(QStringLiteral("mouse_x_right_edit"))->setText("300");
    click(editor_, "macro_inset_moverightkey_btn");
    editor_->selectRow(0);
    editor_->menuCommand(QStringLiteral("right_down"));
    auto* steps = editor_->findChild<QListWidget*>(QStringLiteral("macro_action_list"));
    ASSERT_EQ(steps->count(), 4);
    steps->itemWidget(steps->item(2))
        ->findChild<QLineEdit*>(QStringLiteral("macro_delay"))
        ->setText(QStringLiteral("777"));
    // Delete the last row and move the new first one down.
    editor_->selectRow(3);
    click(editor_, "macro_btn_delete");
    editor_->selectRow(0);
    click(editor_, "macro_btn_down");
    click(editor_, "macro_btn_save");
    const std::vector<MacroEvent> expected = {
        {true, 0x02, 1, 50}, {true, 0x01, 1, 50}, {false, 0x01, 1, 777}};
    ASSERT_EQ(savedSteps(index), expected);

    // Export, then import: a second macro with the same steps.
    halvex::testing::TempDir files;
    const QString exported = QString::fromStdString((files.path() / "mine.mac").string());
    ui::SetFileDialogHandler(
        [exported](QWidget*, ui::FileDialogKind, const QString&) { return exported; });
    click(editor_, "macro_btn_export");
    click(editor_, "macro_btn_import");
    ASSERT_EQ(editor_->store().size(), index + 2);
    EXPECT_EQ(editor_->store().entries().back().name, "mine");
    EXPECT_EQ(savedSteps(index + 1), expected);
    // The key panel offers it too.
    auto* choices = kb_->keySetPanel()->findChild<QComboBox*>(QStringLiteral("keyset_macro_combo"));
    EXPECT_EQ(choices->count(), index + 2);

    // Hostile files are refused with a word to the user, and nothing is added.
    struct Hostile {
        const char* name;
        std::string content;
    };
    std::string tooMany = R"({"Events":[)";
    for (int i = 0; i < 300; ++i) {
        tooMany += std::string(i ? "," : "") + R"({"Action":"down","Button":4,"Type":10})";
    }
    tooMany += "]}";
    const Hostile hostile[] = {{"steps.mac", tooMany},
                               {"array.mac", "[1,2,3]"},
                               {"huge.mac", std::string(2 * 1024 * 1024, ' ') + "{}"}};
    for (const Hostile& h : hostile) {
        SCOPED_TRACE(h.name);
        const auto path = files.path() / h.name;
        std::ofstream(path) << h.content;
        const QString chosen = QString::fromStdString(path.string());
        ui::SetFileDialogHandler(
            [chosen](QWidget*, ui::FileDialogKind, const QString&) { return chosen; });
        messages_.clear();
        click(editor_, "macro_btn_import");
        EXPECT_EQ(editor_->store().size(), index + 2);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0], shown("message_text_macro_import_refused"));
    }
}

TEST_F(InputHookTest, DeletingAMacroRenumbersTheKeysThatPlayLaterOnes) {
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(newMacro(), i);
        editor_->menuCommand(QStringLiteral("left_click"));
    }
    auto keys = kb_->profileData().KeyList();
    keys[43].current.code = {0x70, 0, 1};
    keys[44].current.code = {0x70, 2, 1};
    kb_->profileData().WriteKeyList(keys);
    kb_->profileData().SaveProfile();
    editor_->selectMacro(0);
    messages_.clear();
    click(editor_, "macro_btn_name_sub");
    // Asked whether to delete, then told a key plays it.
    EXPECT_EQ(messages_, (std::vector<QString>{shown("message_text_4"), shown("message_text_2")}));
    EXPECT_EQ(editor_->store().size(), 2);
    const auto after = kb_->profileData().KeyList();
    EXPECT_EQ(after[43].current, after[43].defaults);
    EXPECT_EQ(after[44].current.code, (profile::KeyAssignment{0x70, 1, 1}));
    // The keyboard holds the one macro still played.
    waitForDeviceWork();
    const auto table = emu_->keyboard().region(Region::KeyTable);
    const auto p = static_cast<size_t>(kb_->keyMaps().position[44]) * 3;
    EXPECT_EQ(table[p], 0x70);
    EXPECT_EQ(table[p + 1], 0);
}

TEST_F(InputHookTest, WithoutADesktopToObserveRecordingTakesThisProgramsOwnKeys) {
    // A display that is not there stands for a desktop without X11.
    window_->setHookCaptureFactory([] { return platform::makeX11InputCapture(":9999"); });
    ASSERT_GE(newMacro(), 0);
    editor_->startRecording(RecordMode::Append, DelayMode::None);
    EXPECT_TRUE(window_->deviceHook().ownWindowsOnly());
    EXPECT_NE(window_->deviceHook().lastError().find(":9999"), std::string::npos);
    // Keys typed into the window: their native scan codes are XKB key codes (a = 38, right
    // Ctrl = 105); a right click on the list.
    for (const auto& [code, type] :
         {std::pair{38u, QEvent::KeyPress}, {38u, QEvent::KeyRelease}, {105u, QEvent::KeyPress}}) {
        QKeyEvent key(type, 0, Qt::NoModifier, code, 0, 0);
        QCoreApplication::sendEvent(editor_, &key);
    }
    auto* list = editor_->findChild<QListWidget*>(QStringLiteral("macro_action_list"));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), QPointF(5, 5),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &press);
    const std::vector<MacroEvent> expected = {
        {true, 4, 10, 0}, {false, 4, 10, 0}, {true, 0x10, 9, 0}, {true, 0x02, 1, 0}};
    std::vector<MacroEvent> rows;
    for (const auto& row : editor_->recorder().rows()) {
        rows.push_back(row.value_or(MacroEvent{}));
    }
    EXPECT_EQ(rows, expected);
    click(editor_, "macro_btn_stopredio");
    // Once stopped, keys reach the window again unrecorded.
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, 39, 0, 0);
    QCoreApplication::sendEvent(editor_, &key);
    EXPECT_EQ(editor_->recorder().rows().size(), 4u);
    EXPECT_EQ(savedSteps(editor_->selectedMacro()), expected);
}

// A Wayland session offers no system-wide capture; XWayland's DISPLAY (the private display
// stands in for it) would see only its own clients, so it is not used. Recording and key
// capture take the window's own keys and say so while they run.
TEST_F(InputHookTest, InAWaylandSessionCaptureSaysItTakesTheWindowsOwnKeys) {
    test::ScopedEnv env;
    env.set("XDG_SESSION_TYPE", "wayland");
    if (xvfb_.available()) {
        env.set("DISPLAY", xvfb_.display());
    }
    window_->setHookCaptureFactory({});  // the program's own choice
    window_->show();
    QApplication::setActiveWindow(window_.get());
    auto* editorNote = editor_->findChild<QLabel*>(QStringLiteral("macro_focus_note"));
    ASSERT_NE(editorNote, nullptr);
    EXPECT_TRUE(editorNote->isHidden());

    ASSERT_GE(newMacro(), 0);
    click(editor_, "macro_btn_starredio");
    ASSERT_TRUE(editor_->recording());
    EXPECT_TRUE(window_->deviceHook().ownWindowsOnly());
    EXPECT_NE(window_->deviceHook().lastError().find("Wayland"), std::string::npos)
        << window_->deviceHook().lastError();
    EXPECT_FALSE(editorNote->isHidden());
    EXPECT_EQ(editorNote->text(), shown("input_focus_note_text"));
    click(editor_, "macro_btn_stopredio");
    EXPECT_TRUE(editorNote->isHidden());

    kb_->selectKey(kKeyT);
    auto* panel = kb_->keySetPanel();
    panel->chooseCategory(panels::CKeySetControlUI::kKeyboardKey);
    auto* keyNote = panel->findChild<QLabel*>(QStringLiteral("keyset_focus_note"));
    ASSERT_NE(keyNote, nullptr);
    EXPECT_TRUE(keyNote->isHidden());
    panel->findChild<QLineEdit*>(QStringLiteral("keyset_keyboard_text_edit"))->setFocus();
    ASSERT_TRUE(waitUntil([&] { return window_->deviceHook().installed(); }));
    EXPECT_FALSE(keyNote->isHidden());
    panel->findChild<QComboBox*>(QStringLiteral("keyset_function_combo"))->setFocus();
    EXPECT_TRUE(waitUntil([&] { return keyNote->isHidden(); }));
}

// Remapping a key and painting one from the keyboard alone: Tab reaches the key picture,
// arrow keys mark a key and Space picks it; Tab and arrows choose the function, one key
// press fills the key box and the keyboard goes on to Apply, where Space writes the key.
// In the custom mode Space on a colour swatch takes its colour and Space on a marked key
// paints it.
TEST_F(InputHookTest, RemappingAndPaintingAKeyWorkFromTheKeyboardAlone) {
    // Keys that reach the window, as in a session without a desktop to observe.
    window_->setHookCaptureFactory([] { return platform::makeX11InputCapture(":9999"); });
    window_->show();
    QApplication::setActiveWindow(window_.get());
    const auto focused = [] { return QApplication::focusWidget(); };
    const auto press = [&](Qt::Key key) { QTest::keyClick(focused(), key); };
    const auto tabTo = [&](const char* name) {
        for (int i = 0; i < 300 && (!focused() || focused()->objectName() != name); ++i) {
            press(Qt::Key_Tab);
        }
        return focused() && focused()->objectName() == QLatin1String(name);
    };
    const auto markAKey = [&] {
        press(Qt::Key_Right);
        press(Qt::Key_Right);
        press(Qt::Key_Down);
        auto* picture = qobject_cast<ui::CSelectPanelUI*>(focused());
        ui::CDeviceKeyButtonUI* key = picture ? picture->markedKey() : nullptr;
        return key ? key->objectName().mid(4).toInt() : -1;  // "key_N"
    };

    kb_->showFunctionPage(devices::page::kKeys);
    ASSERT_TRUE(tabTo("SelectPanel"));
    const int id = markAKey();
    ASSERT_GE(id, 0);
    press(Qt::Key_Space);
    auto* panel = kb_->keySetPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(tabTo("keyset_function_combo"));
    for (int i = 0; i < 20 && panel->selectedCategory() != panels::CKeySetControlUI::kKeyboardKey;
         ++i) {
        press(Qt::Key_Down);
    }
    ASSERT_EQ(panel->selectedCategory(), panels::CKeySetControlUI::kKeyboardKey);
    ASSERT_TRUE(tabTo("keyset_keyboard_text_edit"));
    // B as the window gets it: its native scan code is its XKB key code, 56.
    for (const auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent b(type, Qt::Key_B, Qt::NoModifier, 56, 0, 0);
        QCoreApplication::sendEvent(focused(), &b);
    }
    ASSERT_EQ(focused()->objectName(), QStringLiteral("key_butt_keysave"));
    press(Qt::Key_Space);
    waitForDeviceWork();
    const auto table = emu_->keyboard().region(Region::KeyTable);
    const auto p = static_cast<size_t>(kb_->keyMaps().position[static_cast<size_t>(id)]) * 3;
    EXPECT_EQ(table[p], 0x20);
    EXPECT_EQ(table[p + 1], 0x00);
    EXPECT_EQ(table[p + 2], 0x05);

    // The custom mode, a preset colour, a key painted in it.
    kb_->showFunctionPage(devices::page::kLighting);
    ASSERT_TRUE(tabTo("light_combo_modeSelect"));
    for (int i = 0; i < 40 && kb_->lightingState().mode != 19; ++i) {
        press(Qt::Key_Down);
    }
    ASSERT_EQ(kb_->lightingState().mode, 19);
    ASSERT_TRUE(tabTo("color_option_3"));
    const uint32_t before = kb_->lightPanel()->GetEditColor() & 0xFFFFFFu;
    press(Qt::Key_Space);
    const uint32_t colour = kb_->lightPanel()->GetEditColor() & 0xFFFFFFu;
    EXPECT_EQ(colour, kb_->lightPanel()->GetPresetColor(3) & 0xFFFFFFu);
    EXPECT_NE(colour, before);
    ASSERT_TRUE(tabTo("SelectPanel"));
    const int painted = markAKey();
    ASSERT_GE(painted, 0);
    press(Qt::Key_Space);
    waitForDeviceWork();
    constexpr size_t kPageSize = 512;
    const auto colours = emu_->keyboard().region(Region::Colours);
    const size_t at = kPageSize * static_cast<size_t>(kb_->lightingState().customPage) +
                      3 * static_cast<size_t>(kb_->keyMaps().led[static_cast<size_t>(painted)]);
    ASSERT_GT(colours.size(), at + 2);
    EXPECT_EQ((uint32_t{colours[at]} << 16) | (uint32_t{colours[at + 1]} << 8) | colours[at + 2],
              colour);
}

TEST_F(InputHookTest, WhileTheMachineSleepsHookEventsAreDropped) {
    window_->setHookCaptureFactory([] { return platform::makeX11InputCapture(":9999"); });
    auto events = std::make_unique<PowerEvents>(QDBusConnection(QString()), nullptr);
    PowerEvents* power = events.get();
    window_->listenForPower(std::move(events));
    ASSERT_GE(newMacro(), 0);
    editor_->startRecording(RecordMode::Append, DelayMode::None);
    const auto type = [this](unsigned code) {
        for (const auto kind : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(kind, 0, Qt::NoModifier, code, 0, 0);
            QCoreApplication::sendEvent(editor_, &key);
        }
    };
    emit power->suspending();
    type(38);
    EXPECT_TRUE(editor_->recorder().rows().empty());
    emit power->resumed();
    type(56);
    ASSERT_EQ(editor_->recorder().rows().size(), 2u);
    EXPECT_EQ(editor_->recorder().rows()[0], (MacroEvent{true, 5, 10, 0}));  // B, not A
}

TEST_F(InputHookTest, UnpluggingTheKeyboardWhileItRecordsStopsTheRecordingAndClosesItsWindows) {
    window_->setHookCaptureFactory([] { return platform::makeX11InputCapture(":9999"); });
    const int index = newMacro();
    ASSERT_GE(index, 0);
    editor_->startRecording(RecordMode::Append, DelayMode::None);
    ASSERT_TRUE(window_->deviceHook().installed());
    ASSERT_FALSE(window_->deviceList()->item(1)->isEnabled());
    for (const auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, 0, Qt::NoModifier, 38, 0, 0);  // A
        QCoreApplication::sendEvent(editor_, &key);
    }
    ASSERT_EQ(editor_->recorder().rows().size(), 2u);
    // A window of the main window's is open over it.
    window_->SendMessage(ui::kMsgMenuCommand, 0, 0, QStringLiteral("about_menu"));
    QPointer<ui::CAboutWnd> about = window_->shell()->aboutWindow();
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(about->isVisible());

    emu_->unplug("keyboard");
    ASSERT_TRUE(waitUntil([&] { return !kb_->commandLink().isOpen(); }));
    EXPECT_FALSE(editor_->recording());
    EXPECT_FALSE(window_->deviceHook().installed());
    EXPECT_TRUE(editor_->control(QStringLiteral("macro_btn_starredio"))->isVisibleTo(editor_));
    EXPECT_FALSE(editor_->control(QStringLiteral("macro_btn_stopredio"))->isVisibleTo(editor_));
    // The list takes choices again, and the steps recorded so far were kept.
    EXPECT_TRUE(window_->deviceList()->item(1)->isEnabled());
    EXPECT_EQ(savedSteps(index), (std::vector<MacroEvent>{{true, 4, 10, 0}, {false, 4, 10, 0}}));
    EXPECT_TRUE(about.isNull() || !about->isVisible());

    // Plugged in again, it records as before.
    emu_->plug("keyboard");
    ASSERT_TRUE(waitUntil([&] { return window_->selectedPage() == kb_ && kb_->synchronised(); }));
    editor_->startRecording(RecordMode::Append, DelayMode::None);
    EXPECT_TRUE(window_->deviceHook().installed());
    click(editor_, "macro_btn_stopredio");
    EXPECT_FALSE(window_->deviceHook().installed());
}

TEST_F(InputHookTest, StepsWithoutANameHaveNoCaption) {
    const int index = newMacro();
    ASSERT_GE(index, 0);
    struct Row {
        MacroEvent step;
        bool named;
    };
    const Row rows[] = {
        {{true, 4, 10, 0}, true},      // A
        {{true, 0x10, 9, 0}, true},    // right Ctrl
        {{true, 0x01, 1, 0}, true},    // left button
        {{true, 4, 2, 0}, false},      // a type no table names
        {{false, 4, 3, 0}, false},     // another
        {{true, 0xEE, 10, 0}, false},  // a key code no key has
        {{true, 0x00, 9, 0}, false},   // no modifier bit
        {{true, 0x40, 1, 0}, false},   // a button bit no button has
    };
    std::vector<MacroEvent> steps;
    for (const Row& row : rows) {
        steps.push_back(row.step);
    }
    ASSERT_EQ(editor_->store().Save(index, steps), macro::MacroResult::Ok);
    // The page's hidden label last turned a key name into text, as drawing the key
    // picture does.
    kb_->refreshPage();
    editor_->selectMacro(index);
    auto* list = editor_->findChild<QListWidget*>(QStringLiteral("macro_action_list"));
    ASSERT_EQ(list->count(), static_cast<int>(std::size(rows)));
    const auto& resources = ui::CResourceManager::GetInstance();
    for (int i = 0; i < list->count(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(::testing::Message() << "row " << i << " type " << int(row.step.type)
                                          << " button " << int(row.step.button));
        QWidget* widget = list->itemWidget(list->item(i));
        ASSERT_NE(widget, nullptr);
        const auto labels = widget->findChildren<QLabel*>();
        ASSERT_FALSE(labels.isEmpty());
        const std::string_view key = macro::StepNameKey(row.step);
        ASSERT_EQ(key.empty(), !row.named);
        const QString expected =
            row.named ? resources.GetText(QString::fromUtf8(key.data(), qsizetype(key.size())))
                      : QString();
        EXPECT_EQ(labels.front()->text().toStdString(), expected.toStdString());
        if (row.named) {
            EXPECT_FALSE(expected.isEmpty());
        }
    }
}

}  // namespace
}  // namespace halvex::app
