// The headset device against the emulated headset, found through the main window's
// discovery, with the simulated configuration library: its page, the sound controls
// reaching the library and the profile, and its colour frames on the wire.
#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QComboBox>
#include <QStackedWidget>
#include <algorithm>
#include <bit>
#include <cstring>

#include "devices/headset_block.h"
#include "devices/tervalin_hs6533_device.h"
#include "support/emulated_link.h"
#include "support/sim_conf_lib.h"
#include "support/window_fixture.h"
#include "ui/dialogs/message_box.h"
#include "ui/skin/controls.h"
#include "ui/skin/paint_manager.h"

namespace halvex::devices {
namespace {

constexpr int kHeadsetKind = 3;  // the headset's row of the kind table

class HeadsetDeviceTest : public test::MainWindowFixture {
protected:
    QWidget* find(const char* name) const {
        return ui::CPaintManagerUI::FindSubControlByName(hs_, QString::fromLatin1(name));
    }
    void SetUp() override {
        ASSERT_TRUE(sim_.loaded()) << sim_.error();
        sim_.reset();
        sim_.addDevice(platform::kConfFlowOutput, 1, 1);
        sim_.addDevice(platform::kConfFlowInput, 2, 1);
        // As Halvex's own library answers: equaliser, microphone and monitoring only.
        sim_.setText("GetSupportFeature", platform::kConfFlowOutput, L"1,0,0,1,0,1,0");
        sim_.setText("GetSupportFeature", platform::kConfFlowInput, L"1,0,0,1,0,1,0");
        CTervalinHS6533Device::setConfLibFolder(test::SimConfLib::programFolder());
        MainWindowFixture::SetUp();
        wire_ = std::make_unique<halvex::testing::WireRecorder>(*emu_->backend());
        emu_->plug({"headset"});
        settle();
        hs_ = qobject_cast<CTervalinHS6533Device*>(window_->devicePage(kHeadsetKind));
        ASSERT_NE(hs_, nullptr);
    }
    void TearDown() override {
        ui::SetMessageHandler(nullptr);
        MainWindowFixture::TearDown();
        CTervalinHS6533Device::setConfLibFolder({});
    }
    // The property names written since the calls were last forgotten.
    std::vector<std::string> written() {
        std::vector<std::string> out;
        for (const ::SimConfCall& c : sim_.propertyCalls()) {
            if (c.mode == platform::kConfModeWrite) {
                out.push_back(c.property);
            }
        }
        return out;
    }
    void forgetCalls() {
        sim_.reset();
        sim_.addDevice(platform::kConfFlowOutput, 1, 1);
        sim_.addDevice(platform::kConfFlowInput, 2, 1);
    }
    // The colour reports sent to the headset since the wire was cleared.
    std::vector<std::vector<uint8_t>> colourReports() {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& report : wire_->all()) {
            if (report.direction == '>' && !report.bytes.empty() &&
                report.bytes[0] == kHeadsetColourReportId) {
                out.push_back(report.bytes);
            }
        }
        return out;
    }

    test::SimConfLib sim_;
    CTervalinHS6533Device* hs_ = nullptr;
    std::unique_ptr<halvex::testing::WireRecorder> wire_;
};

TEST_F(HeadsetDeviceTest, ThePageShowsTheLedsAndSaysWhatTheComputerCannotDo) {
    EXPECT_EQ(hs_->GetClass(), QStringLiteral("TervalinHS6533Device"));
    for (int led = 0; led < kHeadsetLeds; ++led) {
        EXPECT_NE(hs_->lightControl(led), nullptr) << led;
    }
    const HeadsetSoundView& view = hs_->sound().view();
    EXPECT_TRUE(view.outputReached);
    EXPECT_TRUE(view.inputReached);
    // Surround and the voice changer are not offered, and the page says why.
    ASSERT_NE(find("hs_surround_option"), nullptr);
    EXPECT_FALSE(find("hs_surround_option")->isEnabled());
    EXPECT_FALSE(find("hs_surround_reason_label")->isHidden());
    EXPECT_FALSE(find("hs_magic_reason_label")->isHidden());
    // The equaliser is.
    EXPECT_TRUE(find("6533_eq_option_1")->isEnabled());
    EXPECT_TRUE(find("hs_eq_reason_label")->isHidden());
    EXPECT_EQ(ui::GetText(find("hs_sound_status_label")).isEmpty(), false);
}

// The function tabs (lighting, sound, voice changer, surround) each show a page of their
// own; side by side they would not fit the window. The lighting panel is filled from the
// profile like the other pages'.
TEST_F(HeadsetDeviceTest, EachFunctionTabShowsItsOwnPage) {
    auto* outer = qobject_cast<QStackedWidget*>(find("device_function_switch"));
    auto* inner = qobject_cast<QStackedWidget*>(find("device_key_function_switch"));
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    struct Case {
        int tab;  // the main window's function-tab number
        int outer;
        int inner;
        const char* shown;
    };
    // Lighting, sound (6533 voice), magic light, Virtual 7.1, and lighting again.
    for (const Case& c : {Case{6, 0, 1, "Voice6533ControlItem"}, Case{7, 0, 2, "hs_magic_card"},
                          Case{8, 1, 2, "hs_surround_option"}, Case{1, 0, 0, "LightControlItem"}}) {
        hs_->showFunctionPage(c.tab);
        EXPECT_EQ(outer->currentIndex(), c.outer) << c.tab;
        EXPECT_EQ(inner->currentIndex(), c.inner) << c.tab;
        QWidget* shown = find(c.shown);
        ASSERT_NE(shown, nullptr) << c.shown;
        EXPECT_TRUE(outer->currentWidget()->isAncestorOf(shown)) << c.tab;
        if (c.outer == 0) {
            EXPECT_TRUE(inner->currentWidget()->isAncestorOf(shown)) << c.tab;
        }
    }
    auto* panel = hs_->lightPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_GT(qobject_cast<QComboBox*>(find("light_combo_modeSelect"))->count(), 0);
    EXPECT_EQ(panel->GetEffectIndex(), hs_->basicProfile()->ReadLightInfo().selectItem);
}

TEST_F(HeadsetDeviceTest, SoundControlsReachTheLibraryAndTheProfile) {
    forgetCalls();
    ui::SetSelected(find("6533_eq_option_5"), true, true);
    std::vector<std::string> expected = {"Enable_EQ_GFX"};
    for (int band = 1; band <= 10; ++band) {
        expected.push_back("EQ_Slider" + std::to_string(band));
    }
    EXPECT_EQ(written(), expected);
    EXPECT_EQ(hs_->profileData().ReadHeadsetSettings().eqType, 5);

    // A band slider switches the options to the custom type.
    forgetCalls();
    auto* slider = qobject_cast<QAbstractSlider*>(find("6533_eq_hz_slider_3"));
    ASSERT_NE(slider, nullptr);
    slider->setValue(6);
    ui::Notification moved{QString::fromLatin1(ui::notify::kValueChanged), slider, 6, 0};
    hs_->Notify(moved);
    EXPECT_EQ(written(), std::vector<std::string>{"EQ_Slider4"});
    EXPECT_TRUE(ui::IsSelected(find("6533_eq_option_13")));
    EXPECT_FALSE(ui::IsSelected(find("6533_eq_option_5")));
    EXPECT_TRUE(find("custom_eq_option_layout")->isEnabled());

    // The microphone level as a fraction; its switch as the mute.
    forgetCalls();
    auto* mic = qobject_cast<QAbstractSlider*>(find("6533_MicIn_slider"));
    ASSERT_NE(mic, nullptr);
    mic->setValue(55);
    ui::Notification level{QString::fromLatin1(ui::notify::kValueChanged), mic, 55, 0};
    hs_->Notify(level);
    const auto calls = sim_.propertyCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_STREQ(calls.front().property, "VolumeScalarControl");
    EXPECT_EQ(calls.front().value, std::bit_cast<int32_t>(0.55f));
    EXPECT_EQ(hs_->profileData().ReadHeadsetSettings().micInValue, 55);

    // A custom preset saved from the sliders, then one without a name refused.
    int messages = 0;
    QString shown;
    ui::SetMessageHandler([&](QWidget*, const QString& text, ui::MessageButtons) {
        ++messages;
        shown = text;
        return true;
    });
    ui::SetText(find("custom_eq_name_edit"), QStringLiteral("Mine"));
    ui::Notification save{QString::fromLatin1(ui::notify::kClick), find("hs_EQ_btn_save"), 0, 0};
    hs_->Notify(save);
    EXPECT_EQ(messages, 0);
    auto* combo = qobject_cast<QComboBox*>(find("custom_eq_name_combo"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Mine"));
    EXPECT_EQ(hs_->profileData().ReadCustomEqNames(), std::vector<std::string>{"Mine"});
    EXPECT_EQ(hs_->profileData().ReadCustomEqValues(0)[3], 6);
    ui::SetText(find("custom_eq_name_edit"), QStringLiteral("mine"));
    ui::Notification again{QString::fromLatin1(ui::notify::kClick), find("hs_EQ_btn_save"), 0, 0};
    hs_->Notify(again);
    EXPECT_EQ(messages, 1);
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_EQ(combo->count(), 1);
}

TEST_F(HeadsetDeviceTest, ColourFramesGoOnTheWireOnlyWhileTheProgramDrivesTheLighting) {
    // The colours come from the synchronised effect rather than from the page's own.
    ASSERT_NE(hs_->preview(), nullptr);
    hs_->preview()->stop();
    hs_->setSyncLighting(true);
    for (int led = 0; led < kHeadsetLeds; ++led) {
        hs_->setZoneColour(led, static_cast<uint8_t>(led * 10), 0, 255, led == 0 ? 255 : 135);
    }
    wire_->clear();
    hs_->setHostLighting(false);
    hs_->renderColours();
    EXPECT_TRUE(colourReports().empty());

    hs_->setHostLighting(true);
    const uint64_t before = hs_->framesSent();
    hs_->renderColours();
    EXPECT_EQ(hs_->framesSent(), before + 1);
    const auto reports = colourReports();
    ASSERT_EQ(reports.size(), kHeadsetFrameReports);
    for (const auto& report : reports) {
        EXPECT_EQ(report.size(), kHeadsetReportSize);
    }
    // Red of LEDs 0-6, group 0x22: LED i is (10 i x factor) >> 8.
    EXPECT_EQ(reports[0][1], 0x22);
    EXPECT_EQ(reports[0][2], 0xAA);
    EXPECT_EQ(reports[0][4], 0);
    EXPECT_EQ(reports[0][5], (10 * 135) >> 8);
    EXPECT_EQ(reports[0][10], (60 * 135) >> 8);
    // Blue of LED 0 at full brightness is capped; LEDs 7-12 at 135 give 134.
    EXPECT_EQ(reports[8][2], 0xAC);
    EXPECT_EQ(reports[8][4], 247);
    EXPECT_EQ(reports[9][2], 0xAF);
    EXPECT_EQ(reports[9][4], 134);
    EXPECT_EQ(reports[9][10], reports[8][10]);
    // The emulated headset shows what the frame says, the same in both groups.
    const auto& lights = emu_->headsetLights();
    EXPECT_EQ(lights.frames(), 1u);
    EXPECT_TRUE(lights.groupsAgree());
    EXPECT_EQ(lights.refused(), 0u);
    const auto leds = lights.leds();
    EXPECT_EQ(leds[0], (emulator::HeadsetLights::Colour{0, 0, 247}));
    for (int led = 1; led < kHeadsetLeds; ++led) {
        EXPECT_EQ(
            leds[static_cast<size_t>(led)],
            (emulator::HeadsetLights::Colour{static_cast<uint8_t>((led * 10 * 135) >> 8), 0, 134}))
            << "LED " << led;
    }
    // The picture follows the frame.
    const uint32_t shown = hs_->getKeyColour(0);
    EXPECT_EQ(shown & 0xFF, 0u);
    EXPECT_EQ((shown >> 16) & 0xFF, 255u);
}

}  // namespace
}  // namespace halvex::devices
