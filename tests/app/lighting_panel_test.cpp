// The lighting panel end to end: what the user does on the selected device's panel reaches
// the emulated device's settings block and the saved profile; the power indicator follows
// the emulated battery.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "app/main_wnd.h"
#include "devices/key_table_page.h"
#include "devices/tervalin_keyboard_device.h"
#include "emulator/emulator.h"
#include "link/device_link.h"
#include "panels/light_control_ui.h"
#include "panels/mp_device_power_ui.h"
#include "profile/basic_profiledata.h"
#include "support/window_fixture.h"
#include "ui/skin/color_palette.h"
#include "ui/skin/controls.h"

namespace halvex::app {
namespace {

using emulator::Region;

// Rows of the device kind table.
constexpr int kMouseRow = 0;
constexpr int kKeyboardRow = 1;

// Settings block bytes as the firmware keeps them.
constexpr size_t kMode = 1;
constexpr size_t kBrightness = 2;
// Example: the slider at 1 puts 4 - 1 = 3 in the block, while the profile keeps 1.
constexpr size_t kSpeed = 3;  // the device counts down: 4 - speed
constexpr size_t kDirection = 4;
constexpr size_t kSevenColour = 5;
constexpr size_t kRed = 6;
constexpr size_t kGreen = 7;
constexpr size_t kBlue = 8;

// Yields null both for a null panel and for a name that is missing or belongs to another widget
// type, so callers check the result or hand it to a helper that does.
template <typename T = QWidget>
T* child(QWidget* panel, const char* name) {
    return panel ? panel->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

// What the user does, as the controls do it.
void choose(QComboBox* combo, int index) {
    // A fatal check leaves just this helper; the calling test runs on and then fails at its own
    // comparisons as well.
    ASSERT_NE(combo, nullptr);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the signal is sent by hand after the index is in place.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}
void drag(QAbstractSlider* slider, int value) {
    ASSERT_NE(slider, nullptr);
    // The value has to be set before the release: sliderReleased() carries no argument, so a
    // receiver reads the position from the slider.
    slider->setValue(value);
    emit slider->sliderReleased();
}
void type(QLineEdit* edit, const QString& text) {
    ASSERT_NE(edit, nullptr);
    edit->setText(text);
    // setText() by itself does not count as finished editing. Losing the focus does, with the Tab
    // key as the reason.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &out);
}
void click(QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    // QAbstractButton::click() does nothing on a disabled button, so a control that the current
    // effect switches off would leave the device unchanged.
    button->click();
}

class LightingPanelTest : public test::MainWindowFixture {
protected:
    // Plugs the named device, lets the window settle so that the page exists, then picks the row
    // as a user of the device list would. The checks are non-fatal because ASSERT_ macros need a
    // void function; callers test the returned page for null themselves.
    devices::CTervalinUSBDevice* plugAndSelect(const char* name, int kindRow) {
        emu_->plug(name);
        settle();
        window_->deviceList()->userSelected(kindRow);
        auto* page = window_->devicePage(kindRow);
        EXPECT_NE(page, nullptr);
        EXPECT_EQ(window_->selectedPage(), page);
        return page;
    }
    // Any row but the keyboard's gives the mouse, which is the same emulated device whether it was
    // plugged by cable or through its receiver.
    emulator::EmulatedPeripheral& peripheral(int kindRow) {
        return kindRow == kKeyboardRow ? emu_->keyboard() : emu_->mouse();
    }
    // The lighting record of the device's profile file as saved.
    static profile::LightInfoRecord saved(devices::CTervalinUSBDevice& page) {
        // A separate object loads the profile by name, so the result comes from storage and not
        // from what the page holds in memory. A change that was applied but not saved is caught
        // this way.
        profile::CBasicProfiledata data;
        data.LoadProfile(page.profileName());
        return data.ReadLightInfo();
    }
};

TEST_F(LightingPanelTest, PanelChangesReachTheDeviceAndTheProfile) {
    struct Step {
        const char* what;
        std::function<void(QWidget* panel)> act;
        size_t byte;
        uint8_t expected;
        std::function<int(const profile::LightInfoRecord&)> field;
        int savedValue;
    };
    struct Kind {
        const char* plug;
        int row;
        int effect;  // one with colour, brightness, speed and direction
    };
    for (const Kind kind : {Kind{"keyboard", kKeyboardRow, 4}, Kind{"mouse", kMouseRow, 9}}) {
        SCOPED_TRACE(kind.plug);
        auto* page = plugAndSelect(kind.plug, kind.row);
        ASSERT_NE(page, nullptr);
        QWidget* panel = page->lightPanel();
        ASSERT_NE(panel, nullptr);
        const std::vector<Step> steps = {
            {"effect",
             [&](QWidget* p) {
                 choose(child<QComboBox>(p, "light_combo_modeSelect"), kind.effect);
             },
             kMode, static_cast<uint8_t>(kind.effect),
             [](const profile::LightInfoRecord& r) { return int{r.selectItem}; }, kind.effect},
            {"brightness",
             [](QWidget* p) { drag(child<QAbstractSlider>(p, "deng_light_slider"), 2); },
             kBrightness, 2, [](const profile::LightInfoRecord& r) { return int{r.light}; }, 2},
            {"speed", [](QWidget* p) { drag(child<QAbstractSlider>(p, "deng_speed_slider"), 1); },
             kSpeed, 3, [](const profile::LightInfoRecord& r) { return int{r.speed}; }, 1},
            {"direction 0", [](QWidget* p) { click(child<QAbstractButton>(p, "deng_FXR_check")); },
             kDirection, 0, [](const profile::LightInfoRecord& r) { return int{r.fx}; }, 0},
            {"direction 1", [](QWidget* p) { click(child<QAbstractButton>(p, "deng_FXL_check")); },
             kDirection, 1, [](const profile::LightInfoRecord& r) { return int{r.fx}; }, 1},
            {"typed red", [](QWidget* p) { type(child<QLineEdit>(p, "deng_edit_R"), "17"); }, kRed,
             17, [](const profile::LightInfoRecord& r) { return int{r.red}; }, 17},
            {"typed green beyond 255",
             [](QWidget* p) { type(child<QLineEdit>(p, "deng_edit_G"), "300"); }, kGreen, 255,
             [](const profile::LightInfoRecord& r) { return int{r.green}; }, 255},
            {"palette",
             [](QWidget* p) {
                 auto* palette = child<ui::ColorPalette>(p, "deng_Color_Pallet");
                 ASSERT_NE(palette, nullptr);
                 palette->SelectColor(QColor(0x12, 0x34, 0x56));
                 emit palette->colorChanged(QColor(0x12, 0x34, 0x56));
             },
             kBlue, 0x56, [](const profile::LightInfoRecord& r) { return int{r.blue}; }, 0x56},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.act(panel);
            waitForDeviceWork();
            const auto block = peripheral(kind.row).settingsBlock(0);
            ASSERT_GT(block.size(), kBlue);
            EXPECT_EQ(block[step.byte], step.expected);
            EXPECT_EQ(step.field(saved(*page)), step.savedValue);
        }
        // The palette's colour as a whole, and the edits that show it.
        const auto block = peripheral(kind.row).settingsBlock(0);
        EXPECT_EQ(block[kRed], 0x12);
        EXPECT_EQ(block[kGreen], 0x34);
        EXPECT_EQ(child<QLineEdit>(panel, "deng_edit_G")->text(), "52");

        // A preset takes the colour of its button.
        auto* preset = child<QAbstractButton>(panel, "color_option_1");
        ASSERT_NE(preset, nullptr);
        const uint32_t presetColour = page->lightPanel()->GetPresetColor(1);
        ASSERT_NE(presetColour, 0u);
        click(preset);
        waitForDeviceWork();
        const auto afterPreset = peripheral(kind.row).settingsBlock(0);
        EXPECT_EQ(afterPreset[kRed], static_cast<uint8_t>(presetColour >> 16));
        EXPECT_EQ(afterPreset[kGreen], static_cast<uint8_t>(presetColour >> 8));
        EXPECT_EQ(afterPreset[kBlue], static_cast<uint8_t>(presetColour));

        // Seven colours.
        auto* seven = child<QAbstractButton>(panel, "deng_7color_check");
        ASSERT_NE(seven, nullptr);
        const bool wasSeven = seven->isChecked();
        click(seven);
        waitForDeviceWork();
        EXPECT_EQ(peripheral(kind.row).settingsBlock(0)[kSevenColour], wasSeven ? 0 : 1);
        EXPECT_EQ(saved(*page).multiColor, wasSeven ? 0 : 1);
        emu_->unplug(kind.plug);
        settle();
    }
}

TEST_F(LightingPanelTest, MusicColoursAreSavedAndTheBackgroundCanBeTurnedOff) {
    auto* page = plugAndSelect("keyboard", kKeyboardRow);
    ASSERT_NE(page, nullptr);
    QWidget* panel = page->lightPanel();
    // Loads the profile anew on each call, so every check sees what the latest action saved.
    const auto savedAudio = [page] {
        profile::CBasicProfiledata data;
        data.LoadProfile(page->profileName());
        return data.ReadAudioLight();
    };
    choose(child<QComboBox>(panel, "light_combo_audiomodeSelect"), 4);
    EXPECT_EQ(savedAudio().audioMode, 4);
    // Editing the background colour.
    click(child<QAbstractButton>(panel, "audio_BkColor_check"));
    // With the background button clicked, the music colour edits write to the bkColor fields. Red
    // and blue get different numbers so that a mix-up of the channels would show.
    type(child<QLineEdit>(panel, "deng_audioedit_R"), "40");
    type(child<QLineEdit>(panel, "deng_audioedit_B"), "60");
    auto audio = savedAudio();
    EXPECT_EQ(audio.colorTypeFlags, 0);
    EXPECT_EQ(audio.bkColorR, 40);
    EXPECT_EQ(audio.bkColorB, 60);
    // The page's own copy has to follow as well as the saved profile.
    EXPECT_EQ(page->audioLight().bkColorR, 40);

    // A button of the page's skin that turns the background off.
    auto* button = new QPushButton(panel);  // owned by the panel
    // The name is what tells this plain push button from others, so it is set before the
    // notification goes out.
    button->setObjectName(QStringLiteral("Close_bkColor_btn"));
    // The click is delivered as a skin notification with the button as its sender, not as a mouse
    // event.
    window_->GetPaintManager().SendNotify(button, QStringLiteral("click"));
    audio = savedAudio();
    EXPECT_EQ((std::array{audio.bkColorR, audio.bkColorG, audio.bkColorB}),
              (std::array<uint8_t, 3>{0, 0, 0}));
    // Turning the background off clears its three colour values and keeps the chosen music mode.
    EXPECT_EQ(audio.audioMode, 4);
    EXPECT_EQ(child<QLineEdit>(panel, "deng_audioedit_R")->text(), "0");
}

TEST_F(LightingPanelTest, ControlsTheEffectDoesNotUseAreDisabled) {
    auto* page = plugAndSelect("keyboard", kKeyboardRow);
    ASSERT_NE(page, nullptr);
    QWidget* panel = page->lightPanel();
    const auto enabled = [panel](const char* name) {
        QWidget* control = child(panel, name);
        EXPECT_NE(control, nullptr) << name;
        return control && control->isEnabled();
    };
    // Effect 11 has brightness, speed and direction but no colour of its own.
    choose(child<QComboBox>(panel, "light_combo_modeSelect"), 11);
    waitForDeviceWork();
    EXPECT_EQ(peripheral(kKeyboardRow).settingsBlock(0)[kMode], 11);
    EXPECT_FALSE(enabled("deng_color_layout"));
    EXPECT_FALSE(enabled("colorpallet_layout"));
    EXPECT_FALSE(enabled("deng_7color_check"));
    EXPECT_TRUE(enabled("deng_light_layout"));
    EXPECT_TRUE(enabled("deng_speed_layout"));
    EXPECT_TRUE(enabled("deng_fx_layout"));
    EXPECT_EQ(ui::GetText(child(panel, "deng_FXL_check")), "Bottom to top");

    // A position past the table (a profile from a newer list) disables every parameter.
    auto* panelUi = page->lightPanel();
    panelUi->SelectEffect(40);
    for (const char* name : {"deng_color_layout", "colorpallet_layout", "deng_7color_check",
                             "deng_light_layout", "deng_speed_layout", "deng_fx_layout"}) {
        EXPECT_FALSE(enabled(name)) << name;
    }
}

TEST_F(LightingPanelTest, EveryEffectFitsTheWindowsSize) {
    const QSize size(CMainWnd::kWidth, CMainWnd::kHeight);
    // The mouse's music mode (11) showed the music list and colours one line too tall.
    for (const auto& [name, row] : {std::pair{"mouse", kMouseRow}, {"keyboard", kKeyboardRow}}) {
        auto* page = plugAndSelect(name, row);
        ASSERT_NE(page, nullptr);
        QTest::qWait(20);
        ASSERT_EQ(window_->size(), size);
        auto* effects = child<QComboBox>(page->lightPanel(), "light_combo_modeSelect");
        ASSERT_NE(effects, nullptr);
        for (int effect = 0; effect < effects->count(); ++effect) {
            SCOPED_TRACE(std::string(name) + " effect " + std::to_string(effect));
            choose(effects, effect);
            QCoreApplication::processEvents();
            EXPECT_EQ(window_->size(), size);
        }
    }
}

TEST_F(LightingPanelTest, InTheCustomModeAClickedKeyIsPaintedOnItsColourPage) {
    auto* page = plugAndSelect("keyboard", kKeyboardRow);
    auto* keyboard = qobject_cast<devices::CTervalinKeyboardDevice*>(page);
    ASSERT_NE(keyboard, nullptr);
    QWidget* panel = page->lightPanel();
    choose(child<QComboBox>(panel, "light_combo_modeSelect"), 19);
    EXPECT_TRUE(child(panel, "lightcustom_layout")->isVisibleTo(panel));
    choose(child<QComboBox>(panel, "light_combo_custommodeSelect"), 2);
    EXPECT_EQ(keyboard->lightingState().customPage, 2);
    type(child<QLineEdit>(panel, "deng_edit_R"), "200");
    type(child<QLineEdit>(panel, "deng_edit_G"), "10");
    type(child<QLineEdit>(panel, "deng_edit_B"), "90");

    const int key = 44;
    const auto at = static_cast<size_t>(3 * keyboard->keyMaps().led[key]);
    const auto pageBytes = [&] {
        constexpr size_t kPageSize = 512;
        const auto all = emu_->keyboard().region(Region::Colours);
        EXPECT_GE(all.size(), 3 * kPageSize);
        return std::vector<uint8_t>(all.begin() + 2 * kPageSize, all.begin() + 3 * kPageSize);
    };
    QTest::mouseClick(keyboard->keyControl(key), Qt::LeftButton);
    waitForDeviceWork();
    auto bytes = pageBytes();
    ASSERT_GT(bytes.size(), at + 2);
    EXPECT_EQ(bytes[at], 200);
    EXPECT_EQ(bytes[at + 1], 10);
    EXPECT_EQ(bytes[at + 2], 90);

    // The unlit colour paints black.
    click(child<QAbstractButton>(panel, "custom_off_color_btn"));
    QTest::mouseClick(keyboard->keyControl(key), Qt::LeftButton);
    waitForDeviceWork();
    bytes = pageBytes();
    EXPECT_EQ(bytes[at], 0);
    EXPECT_EQ(bytes[at + 2], 0);
}

TEST_F(LightingPanelTest, ThePowerIndicatorFollowsTheEmulatedBattery) {
    emulator::EmulatedPeripheral& mouse = emu_->mouse();
    auto now = emulator::EmulatedPeripheral::Clock::now();
    mouse.setClock([&now] { return now; });
    mouse.setBatteryRates(std::chrono::seconds(1), std::chrono::seconds(1));
    mouse.setBattery(80);
    auto* page = plugAndSelect("mouse-receiver", kMouseRow);
    ASSERT_NE(page, nullptr);
    auto* power = page->powerPanel();
    ASSERT_NE(power, nullptr);
    const auto text = [power] { return child<QLabel>(power, "device_power_value")->text(); };
    auto* bar = child<QProgressBar>(power, "device_Power_progress");
    auto* logo = child(power, "device_wuxian_logo");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(logo, nullptr);
    auto* keys = dynamic_cast<devices::KeyTablePage*>(page);
    ASSERT_NE(keys, nullptr);

    keys->readStatus();
    waitForDeviceWork();
    EXPECT_EQ(text(), "80%");
    EXPECT_EQ(bar->value(), 20);
    EXPECT_TRUE(logo->isVisibleTo(power));
    EXPECT_TRUE(child(power, "device_power_Layout")->isVisibleTo(power));

    // Off the cable the battery drains: 30 s later it holds 30 % less.
    now += std::chrono::seconds(30);
    keys->readStatus();
    waitForDeviceWork();
    EXPECT_EQ(text(), "50%");
    EXPECT_EQ(bar->value(), 50);

    // On the cable it charges and the device no longer comes through the receiver.
    emu_->plug("mouse");
    settle();
    keys->readStatus();
    waitForDeviceWork();
    EXPECT_FALSE(logo->isVisibleTo(power));
    EXPECT_TRUE(bar->isVisibleTo(power));
    EXPECT_EQ(power->Status()[1], 1);  // charging
}

}  // namespace
}  // namespace halvex::app
