// The lighting, magic and power panels built from the shipped skin: which controls each
// effect uses, the record shown and read back, the music-light colour pair, the voice
// choices, and the battery and connection indicator.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "panels/light_control_ui.h"
#include "panels/magic_control_ui.h"
#include "panels/mp_device_power_ui.h"
#include "panels/panel_callback.h"
#include "panels/panel_registry.h"
#include "ui/controls/control_classes.h"
#include "ui/skin/control_factory.h"
#include "ui/skin/controls.h"
#include "ui/skin/dialog_builder.h"
#include "ui/skin/paint_manager.h"
#include "ui/skin/resource_manager.h"

namespace halvex::panels {
namespace {

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& resources = ui::CResourceManager::GetInstance();
        // The instance outlives each test, so anything an earlier one left is dropped before the
        // path is set.
        resources.Release();
        resources.SetResourcePath(QStringLiteral(HALVEX_DATA_DIR "/skin"));
        // A fatal failure here ends SetUp and skips the test body; TearDown still runs.
        ASSERT_TRUE(resources.LoadResource(QStringLiteral("res.xml")));
        ASSERT_TRUE(resources.LoadLanguage(QStringLiteral("lan_en.xml")));
        // TearDown clears the factory, so both sets of classes are registered afresh for each
        // test.
        ui::registerControlClasses();
        registerPanelClasses();
        callback_.manager = &manager_;
    }
    void TearDown() override {
        // Pages go before the skin and the factory they were built from.
        pages_.clear();
        ui::CResourceManager::GetInstance().Release();
        ui::CControlFactory::GetInstance().Clear();
    }
    // The result is borrowed: its page is kept in pages_ until TearDown. It is null if the tag
    // yields no control or one of another class, so callers check it.
    template <typename Panel>
    Panel* build(const char* tag) {
        auto page = std::make_unique<QWidget>();
        QWidget* root =
            CreatePanelControl(QString::fromLatin1(tag), page.get(), &callback_, &manager_);
        pages_.push_back(std::move(page));
        return qobject_cast<Panel*>(root);
    }
    // A light panel of device type `type` with `count` effects, all shown.
    CLightControlUI* lightPanel(int type, int count) {
        auto* panel = build<CLightControlUI>("LightSetControlUI");
        // ASSERT_NE needs a function returning void, so the failure is recorded here and null is
        // returned for the caller's own ASSERT_NE to stop on.
        EXPECT_NE(panel, nullptr);
        if (!panel) {
            return nullptr;
        }
        panel->SetDeviceKind(type);
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            names.push_back("kb_light_mode_" + std::to_string(i));
        }
        // One flag of 1 per name shows every effect. The 4s match the 0-4 slider range that the
        // record test checks.
        panel->SetEffectList(names, std::vector<int>(names.size(), 1), 4, 4);
        return panel;
    }
    // Searches all levels below the panel by object name. A missing control fails the test but
    // does not stop it, so a caller that dereferences the result relies on the name being in the
    // skin.
    template <typename T = QWidget>
    static T* child(QWidget* panel, const char* name) {
        auto* found = panel->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Qt reports a control as disabled when a parent is, so this gives the effective state and not
    // just the control's own flag. A missing control counts as disabled.
    static bool enabled(QWidget* panel, const char* name) {
        QWidget* c = child(panel, name);
        return c && c->isEnabled();
    }
    // The pages are never shown on screen, where isVisible() would be false throughout. Visibility
    // relative to the panel depends only on what is hidden between the control and the panel.
    static bool shown(QWidget* panel, const char* name) {
        QWidget* c = child(panel, name);
        return c && c->isVisibleTo(panel);
    }

    // Declared before pages_, so it is destroyed after any widget still held there.
    ui::CPaintManagerUI manager_;
    PanelCallback callback_;
    std::vector<std::unique_ptr<QWidget>> pages_;
};

// --- lighting panel ----------------------------------------------------------------------

TEST_F(PanelTest, TheRecordIsShownAndReadBack) {
    CLightControlUI* panel = lightPanel(1, 31);
    ASSERT_NE(panel, nullptr);
    profile::LightInfoRecord record;
    record.selectItem = 5;
    record.light = 3;
    record.speed = 2;
    record.fx = 1;
    record.multiColor = 1;
    record.red = 0x12;
    record.green = 0x80;
    record.blue = 0xFE;
    record.zzccLedMode = 2;
    panel->SetLightInfo(record);
    EXPECT_EQ(panel->GetEffectIndex(), 5);
    EXPECT_EQ(panel->GetBrightness(), 3);
    EXPECT_EQ(panel->GetSpeed(), 2);
    EXPECT_EQ(panel->GetColorText(CLightControlUI::kRed), "18");
    EXPECT_EQ(panel->GetColorText(CLightControlUI::kGreen), "128");
    EXPECT_EQ(panel->GetColorText(CLightControlUI::kBlue), "254");
    // The three bytes are packed as alpha, red, green, blue with full alpha: 0x12, 0x80 and 0xFE
    // give 0xFF1280FE.
    EXPECT_EQ(panel->GetPaletteColor(), 0xFF1280FEu);
    EXPECT_EQ(panel->GetColorButton(), 0xFF1280FEu);
    EXPECT_TRUE(panel->GetMultiColor());
    EXPECT_EQ(panel->GetSubEffect(), 2);
    // Fx 1 checks the first direction and clears the second.
    EXPECT_TRUE(ui::IsSelected(child(panel, "deng_FXL_check")));
    EXPECT_FALSE(ui::IsSelected(child(panel, "deng_FXR_check")));
    EXPECT_EQ(panel->GetDirection(), 1);
    panel->SetDirection(0);
    EXPECT_FALSE(ui::IsSelected(child(panel, "deng_FXL_check")));
    EXPECT_TRUE(ui::IsSelected(child(panel, "deng_FXR_check")));
    // Effect 5 names its own direction pair.
    EXPECT_EQ(ui::GetText(child(panel, "deng_FXL_check")), "Clockwise");
    // The sliders run 0-4.
    panel->SetBrightness(9);
    // 9 lies past the end and is held at 4.
    EXPECT_EQ(panel->GetBrightness(), 4);
    // Preset buttons carry their colours.
    EXPECT_NE(panel->GetPresetColor(0), 0u);
    EXPECT_EQ(panel->GetPresetColor(99), 0u);
}

TEST_F(PanelTest, EachEffectEnablesTheControlsItUses) {
    // The fields from colour to direction, and colourArea, are expected enabled states;
    // speedShown, subEffect, custom and music are expected visibility.
    struct Case {
        int type;
        int position;
        bool colour, seven, brightness, speed, direction;
        // Speed has both kinds because they differ: mouse pad position 3 shows the speed row
        // disabled, while keyboard position 16 hides it as well.
        bool speedShown, subEffect, custom, colourArea, music;
    };
    // clang-format off
    const Case cases[] = {
        // keyboard: a moving effect, one without colour, the sub-effect list, the custom
        // mode, the music mode, and positions past the table
        {1, 4,  true,  true,  true,  true,  true,  true,  false, false, true,  false},
        {1, 2,  false, false, true,  true,  false, true,  false, false, false, false},
        {1, 16, false, false, true,  false, false, false, true,  false, false, false},
        {1, 19, true,  false, true,  false, false, false, false, true,  true,  false},
        {1, 29, true,  true,  true,  false, true,  false, false, false, true,  true},
        {1, 31, false, false, false, false, false, true,  false, false, true,  false},
        {1, 200, false, false, false, false, false, true, false, false, true,  false},
        // mouse: a moving effect, the music effect, one past the table
        {2, 0,  true,  true,  true,  true,  true,  true,  false, false, true,  false},
        {2, 11, true,  true,  true,  false, true,  false, false, false, true,  true},
        {2, 12, false, false, false, false, false, true,  false, false, true,  false},
        // mouse pad and headset
        {3, 3,  true,  false, true,  false, false, true,  false, false, true,  false},
        {7, 1,  false, false, true,  true,  false, true,  false, false, true,  false},
        {3, 6,  false, false, false, false, false, true,  false, false, true,  false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " position " + std::to_string(c.position));
        // A fresh panel for each case keeps one layout from leaking into the next. With 31 effects
        // the last position is 30, so 31 and 200 also lie past the list.
        CLightControlUI* panel = lightPanel(c.type, 31);
        ASSERT_NE(panel, nullptr);
        panel->SelectEffect(c.position);
        // Positions past the table disable colour, brightness, speed and direction, but the effect
        // list stays usable even there.
        EXPECT_TRUE(enabled(panel, "lighteffect_layout"));
        EXPECT_EQ(enabled(panel, "deng_color_layout"), c.colour);
        EXPECT_EQ(enabled(panel, "colorpallet_layout"), c.colour);
        EXPECT_EQ(enabled(panel, "deng_7color_check"), c.seven);
        EXPECT_EQ(enabled(panel, "deng_light_layout"), c.brightness);
        EXPECT_EQ(enabled(panel, "deng_speed_layout"), c.speed);
        EXPECT_EQ(enabled(panel, "deng_fx_layout"), c.direction);
        EXPECT_EQ(shown(panel, "deng_speed_layout"), c.speedShown);
        EXPECT_EQ(enabled(panel, "light_color_layout"), c.colourArea);
        // For the other types these two columns are not compared, so their values in those rows
        // carry no meaning.
        if (c.type == 1) {
            EXPECT_EQ(shown(panel, "light_combo_ZZCCmodeSelectLayout"), c.subEffect);
            EXPECT_EQ(shown(panel, "lightcustom_layout"), c.custom);
        }
        EXPECT_EQ(shown(panel, "light_combo_AudiomodeSelectLayout"), c.music);
        // The music effect turns the colour tabs to page 1; other effects must leave page 0 in
        // front.
        EXPECT_EQ(ui::GetCurSel(child(panel, "light_color_tablayout")), c.music ? 1 : 0);
    }
}

TEST_F(PanelTest, ReceiverTypesApplyNoLayout) {
    for (const int type : {6, 9, 0}) {
        CLightControlUI* panel = lightPanel(type, 31);
        ASSERT_NE(panel, nullptr);
        // Speed off and colour on is the reverse of what effect 2 gives a keyboard, so a layout
        // applied by mistake would show.
        child(panel, "deng_speed_layout")->setEnabled(false);
        child(panel, "deng_color_layout")->setEnabled(true);
        panel->SelectEffect(2);
        EXPECT_FALSE(enabled(panel, "deng_speed_layout")) << type;
        EXPECT_TRUE(enabled(panel, "deng_color_layout")) << type;
        // The selection itself is still taken, although no layout follows it.
        EXPECT_EQ(panel->GetEffectIndex(), 2);
    }
}

TEST_F(PanelTest, TheSameModeCheckNeedsTheFlagAPadOrHeadsetAndACommonEffect) {
    struct Case {
        int type;
        int position;
        bool allowed;
        bool shown;
    };
    // The hidden rows each lack something: the flag for pad effect 8, a common effect for pad
    // effect 5, and the right device type for the keyboard and mouse.
    for (const Case c :
         {Case{3, 1, true, true}, Case{7, 8, true, true}, Case{3, 8, false, false},
          Case{3, 5, true, false}, Case{1, 1, true, false}, Case{2, 2, true, false}}) {
        CLightControlUI* panel = lightPanel(c.type, 31);
        ASSERT_NE(panel, nullptr);
        panel->SelectEffect(c.position);
        // The flag is set after the effect, so the check must come out right without a further
        // selection.
        panel->SetSameModeAllowed(c.allowed);
        EXPECT_EQ(shown(panel, "deng_same_mode"), c.shown)
            << c.type << " " << c.position << " " << c.allowed;
    }
}

TEST_F(PanelTest, MissingControlsGiveTheDefaults) {
    // Constructed directly and not from the skin, so it has none of the child controls its methods
    // look for.
    CLightControlUI bare;
    bare.SetLightInfo(profile::LightInfoRecord{});
    EXPECT_EQ(bare.GetEffectIndex(), -1);
    EXPECT_EQ(bare.GetBrightness(), 0);
    EXPECT_EQ(bare.GetColorText(CLightControlUI::kRed), "");
    // Without a palette the colour is opaque black, whereas a missing preset button gives plain 0.
    EXPECT_EQ(bare.GetPaletteColor(), 0xFF000000u);
    EXPECT_EQ(bare.GetPresetColor(1), 0u);
    EXPECT_EQ(bare.GetSubEffect(), -1);
    EXPECT_EQ(bare.GetCustomGroup(), -1);
    // The music light needs its controls: it reports that they are missing.
    EXPECT_FALSE(bare.SetAudioLight(profile::AudioLightRecord{}));
    // Starts as true, so the false below can only have been written by the call.
    bool ok = true;
    bare.GetAudioLight(false, &ok);
    EXPECT_FALSE(ok);
}

TEST_F(PanelTest, TheMusicColourPairShowsTheColourBeingEdited) {
    CLightControlUI* panel = lightPanel(1, 31);
    ASSERT_NE(panel, nullptr);
    // Mode 2, background 10, 20, 30, foreground 200, 150, 100, then the flag for the colour being
    // edited and the one for seven colours. A colour flag of 1 means the foreground, so its values
    // are the ones on display.
    profile::AudioLightRecord record{2, 10, 20, 30, 200, 150, 100, 1, 1};
    ASSERT_TRUE(panel->SetAudioLight(record));
    EXPECT_EQ(ui::GetCurSel(child(panel, "light_combo_audiomodeSelect")), 2);
    EXPECT_EQ(panel->GetAudioColorText(CLightControlUI::kRed), "200");
    // 200, 150 and 100 are 0xC8, 0x96 and 0x64, again with full alpha.
    EXPECT_EQ(panel->GetAudioPaletteColor(), 0xFFC89664u);
    EXPECT_TRUE(ui::IsSelected(child(panel, "audio_FgColor_check")));
    EXPECT_FALSE(ui::IsSelected(child(panel, "audio_BkColor_check")));
    EXPECT_TRUE(enabled(panel, "deng_7audiocolor_check"));
    EXPECT_TRUE(ui::IsSelected(child(panel, "deng_7audiocolor_check")));
    EXPECT_TRUE(enabled(panel, "light_audiocolor_layout"));

    // The user switches to the background: the flag follows, the colour is taken into it.
    ui::SetSelected(child(panel, "audio_BkColor_check"), true, false);
    panel->ShowAudioColor(0xFF010203u);
    bool ok = false;
    // With true, the displayed colour is stored in whichever half of the pair the checks select.
    // Here 0xFF010203 becomes background 1, 2, 3.
    profile::AudioLightRecord read = panel->GetAudioLight(true, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(read.colorTypeFlags, 0);
    EXPECT_EQ((std::array{read.bkColorR, read.bkColorG, read.bkColorB}),
              (std::array<uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(read.fgColorR, 200);  // the other colour stays
    // Shown again, the background colour is on display and seven colours is off limits.
    ASSERT_TRUE(panel->SetAudioLight(read));
    EXPECT_EQ(panel->GetAudioColorText(CLightControlUI::kBlue), "3");
    EXPECT_FALSE(enabled(panel, "deng_7audiocolor_check"));

    // Editing the background, setting the foreground check switches to the foreground.
    ui::SetSelected(child(panel, "audio_FgColor_check"), true, false);
    read = panel->GetAudioLight(false, &ok);
    EXPECT_EQ(read.colorTypeFlags, 1);
    EXPECT_EQ(read.bkColorB, 3);  // without take-colour nothing is stored

    // Mode 3 brings its own colours.
    read.audioMode = 3;
    ASSERT_TRUE(panel->SetAudioLight(read));
    EXPECT_FALSE(enabled(panel, "light_audiocolor_layout"));
    EXPECT_FALSE(enabled(panel, "audiocolorpallet_layout"));
}

// --- magic panel ---------------------------------------------------------------------------

TEST_F(PanelTest, MagicVoicesAreExclusiveAndFollowTheSwitch) {
    auto* panel = build<CMagicControlUI>("MagicSetControlUI");
    ASSERT_NE(panel, nullptr);
    // Collects every checked voice instead of stopping at the first, so two checked at once would
    // give a list of two and fail the comparison.
    const auto checkedVoices = [panel] {
        std::vector<int> on;
        for (int n = 1; n <= 4; ++n) {
            const std::string name = "magic_option_" + std::to_string(n);
            if (ui::IsSelected(child(panel, name.c_str()))) {
                on.push_back(n);
            }
        }
        return on;
    };
    panel->SetMagicType(3);
    EXPECT_EQ(checkedVoices(), std::vector<int>{3});
    EXPECT_EQ(panel->MagicType(), 3);
    panel->SetMagicType(1);
    EXPECT_EQ(checkedVoices(), std::vector<int>{1});
    for (const int other : {0, 5, -1}) {
        // Voice 2 is chosen first so that the value outside 1-4 has a selection to clear;
        // otherwise an empty list would prove little.
        panel->SetMagicType(2);
        panel->SetMagicType(other);
        EXPECT_TRUE(checkedVoices().empty()) << other;
        EXPECT_EQ(panel->MagicType(), 0) << other;
    }
    panel->SetMagicEnabled(false);
    EXPECT_FALSE(panel->IsMagicEnabled());
    EXPECT_FALSE(enabled(panel, "magic_option_layout"));
    panel->SetMagicEnabled(true);
    EXPECT_TRUE(panel->IsMagicEnabled());
    EXPECT_TRUE(enabled(panel, "magic_option_layout"));
}

// --- power indicator -----------------------------------------------------------------------

class PowerTest : public PanelTest {
protected:
    void SetUp() override {
        // The base goes first: the builder needs the loaded skin, the registered classes and the
        // callback's manager.
        PanelTest::SetUp();
        ui::CDialogBuilder builder;
        root_.reset(builder.Create(QString::fromLatin1(CMpDevicePowerUI::kSkinFile), &callback_,
                                   &manager_));
        // The same object as root_, seen as its own class; null if the skin's root is something
        // else. root_ keeps the ownership.
        power_ = qobject_cast<CMpDevicePowerUI*>(root_.get());
        ASSERT_NE(power_, nullptr);
    }
    void show(int type, std::array<uint8_t, 6> block) {
        // The type is set before the block because it decides how the bytes are shown: byte 3
        // brings up the wireless logo for a keyboard or mouse but not for a pad.
        power_->SetDeviceInfo(type, 0);
        power_->ShowPowerStatus(block.data(), block.size());
    }
    QString text() { return child<QLabel>(power_, "device_power_value")->text(); }
    QProgressBar* bar() { return child<QProgressBar>(power_, "device_Power_progress"); }
    // Reads the image path stored as a property, so the tests compare names and need no rendering.
    QString picture(const char* name) {
        return child(power_, name)->property("foreimage").toString();
    }

    std::unique_ptr<QWidget> root_;
    CMpDevicePowerUI* power_ = nullptr;
};

TEST_F(PowerTest, LevelChargeAndConnectionAreShown) {
    struct Case {
        int type;
        // Byte 0 is the level, byte 1 picks the charge picture (0 powered, 1 powering, 2 power),
        // and byte 3 is set for a wireless connection. Byte 5 is the phone code used in the pad
        // test.
        std::array<uint8_t, 6> block;
        const char* text;
        // The bar holds the missing part, 100 minus the level: 30% gives 70 and a full battery
        // gives 0.
        int barValue;
        // Of these cases only the keyboard that is charging with byte 3 set hides the bar. The
        // same block with byte 3 clear shows it.
        bool barShown;
        bool wireless;
        const char* charge;
    };
    const Case cases[] = {
        {1, {30, 2, 0, 0, 0, 0}, "30%", 70, true, false, "power/power.svg"},
        {1, {55, 1, 0, 1, 0, 0}, "55%", 45, false, true, "power/powering.svg"},
        {1, {55, 1, 0, 0, 0, 0}, "55%", 45, true, false, "power/powering.svg"},
        {2, {100, 0, 0, 1, 0, 0}, "100%", 0, true, true, "power/powered.svg"},
        {2, {0, 2, 0, 1, 0, 0}, "0%", 100, true, true, "power/power.svg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // One panel serves all the cases, so each block must undo the last: the third has to bring
        // back the bar that the second hid.
        show(c.type, c.block);
        EXPECT_EQ(text(), c.text);
        EXPECT_EQ(bar()->value(), c.barValue);
        EXPECT_EQ(bar()->isVisibleTo(power_), c.barShown);
        EXPECT_EQ(child(power_, "device_wuxian_logo")->isVisibleTo(power_), c.wireless);
        EXPECT_EQ(picture("device_power_status"), c.charge);
    }
    power_->ShowPower(false);
    EXPECT_FALSE(child(power_, "device_power_Layout")->isVisibleTo(power_));
    power_->ShowPower(true);
    EXPECT_TRUE(child(power_, "device_power_Layout")->isVisibleTo(power_));
}

TEST_F(PowerTest, ThePadShowsThePhoneLyingOnIt) {
    struct Case {
        uint8_t phone;
        const char* tip;
    };
    // Codes 1 to 3 name a kind of phone. 0 and the unknown 9 both fall back to no device.
    for (const Case c :
         {Case{1, "Phone_type_iphone"}, Case{2, "Phone_type_samsung"}, Case{3, "Phone_type_other"},
          Case{0, "Phone_type_no_device"}, Case{9, "Phone_type_no_device"}}) {
        show(3, {40, 2, 0, 0, 0, c.phone});
        // One identifier serves twice, as the picture's file name and as the tooltip id.
        EXPECT_EQ(picture("device_phone_type"), QString::fromLatin1("power/%1.svg").arg(c.tip));
        EXPECT_EQ(child(power_, "device_phone_type")->property("tooltipid").toString(), c.tip);
    }
    // A keyboard's status says nothing about a connection through the receiver logo of
    // a pad, and a pad shows no wireless logo.
    show(3, {40, 2, 0, 1, 0, 1});
    // Byte 3 was 1 in that block, which does show the logo for types 1 and 2.
    EXPECT_FALSE(child(power_, "device_wuxian_logo")->isVisibleTo(power_));
}

TEST_F(PowerTest, ABlockLongerThanTheRecordIsCutAndAShortOneReadAsZeros) {
    std::vector<uint8_t> longBlock(100, 7);
    longBlock[0] = 12;
    power_->SetDeviceInfo(1, 0);
    power_->ShowPowerStatus(longBlock.data(), longBlock.size());
    // A late byte is checked to show that the block is kept well beyond the few bytes on display.
    EXPECT_EQ(power_->Status()[63], 7);
    const uint8_t shortBlock[1] = {64};
    power_->ShowPowerStatus(shortBlock, 1);
    EXPECT_EQ(text(), "64%");
    // The long block left 7 here and in byte 63. Zeros now show that the rest of the record is
    // cleared, not just overwritten by the one byte supplied.
    EXPECT_EQ(power_->Status()[1], 0);
    EXPECT_EQ(power_->Status()[63], 0);
}

}  // namespace
}  // namespace halvex::panels
