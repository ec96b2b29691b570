// The headset device against the emulated headset, found through the main window's
// discovery, with the simulated configuration library: its page, the sound controls
// reaching the library and the profile, its settings block and status on the wire, its
// codes, and its colour frames on the wire.
#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QComboBox>
#include <QStackedWidget>
#include <QTest>
#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "devices/headset_block.h"
#include "devices/tervalin_hs6533_device.h"
#include "emulator/firmware.h"
#include "profile/json_access.h"
#include "profile/json_file.h"
#include "support/emulated_link.h"
#include "support/sim_conf_lib.h"
#include "support/window_fixture.h"
#include "ui/dialogs/message_box.h"
#include "ui/skin/controls.h"
#include "ui/skin/paint_manager.h"
#include "ui/skin/resource_manager.h"

namespace halvex::devices {
namespace {

constexpr int kHeadsetKind = 3;  // the headset's row of the kind table
constexpr int kHeadsetType = 7;
// The headset plays its third on-board profile when it is plugged in.
constexpr int kActiveProfile = 2;
constexpr size_t kActiveBase = kHeadsetBlockStride * kActiveProfile;

using emulator::Region;
using halvex::testing::Chunk;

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
        // Breathing (code 2) at brightness 3, stored speed 0 (speed 4), direction 1, one
        // colour, and bytes of the headset's own past the lighting.
        headset().withFirmware(
            [](emulator::Firmware& f) { return f.selectProfile(kActiveProfile); });
        poke(kActiveBase + 1, {2, 3, 0, 1, 0, 0x11, 0x22, 0x33});
        for (size_t at = 9; at < kHeadsetReadSize; ++at) {
            poke(kActiveBase + at, {static_cast<uint8_t>(0x80 + at)});
        }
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
    emulator::EmulatedPeripheral& headset() { return emu_->headset(); }
    void poke(size_t at, std::initializer_list<uint8_t> bytes) {
        headset().withFirmware([&](emulator::Firmware& firmware) {
            auto memory = firmware.mutableRegion(Region::Settings);
            std::copy(bytes.begin(), bytes.end(), memory.begin() + static_cast<ptrdiff_t>(at));
            return 0;
        });
    }
    std::vector<Chunk> requests() { return halvex::testing::chunksOf(wire_->vendor('>')); }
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

    // Custom presets saved from the sliders; each refusal says why.
    std::vector<QString> shown;
    ui::SetMessageHandler([&](QWidget*, const QString& text, ui::MessageButtons) {
        shown.push_back(text);
        return true;
    });
    auto* combo = qobject_cast<QComboBox*>(find("custom_eq_name_combo"));
    ASSERT_NE(combo, nullptr);
    struct Save {
        const char* name;
        const char* message;  // null when saved
        int presets;          // afterwards
    };
    const Save saves[] = {
        {"", "message_text_eq_name_missing", 0},  // none chosen to overwrite
        {"Mine", nullptr, 1},
        {"mine", "message_text_5", 1},
        {"", nullptr, 1},  // over the chosen one
    };
    for (const Save& save : saves) {
        SCOPED_TRACE(save.name);
        shown.clear();
        ui::SetText(find("custom_eq_name_edit"), QString::fromLatin1(save.name));
        ui::Notification click{QString::fromLatin1(ui::notify::kClick), find("hs_EQ_btn_save"), 0,
                               0};
        hs_->Notify(click);
        if (save.message) {
            const QString text =
                ui::CResourceManager::GetInstance().GetText(QString::fromLatin1(save.message));
            ASSERT_NE(text, QString::fromLatin1(save.message));  // the language has it
            EXPECT_EQ(shown, std::vector<QString>{text});
        } else {
            EXPECT_TRUE(shown.empty());
        }
        EXPECT_EQ(combo->count(), save.presets);
    }
    EXPECT_EQ(combo->currentText(), QStringLiteral("Mine"));
    EXPECT_EQ(hs_->profileData().ReadCustomEqNames(), std::vector<std::string>{"Mine"});
    EXPECT_EQ(hs_->profileData().ReadCustomEqValues(0)[3], 6);
}

// The first synchronisation reads the active profile's block and takes what the headset
// shows into the profile; nothing is written to the headset.
TEST_F(HeadsetDeviceTest, FirstSynchronisationReadsTheActiveBlockIntoTheProfile) {
    const std::vector<Chunk> expected = {{0x05, 1, 0},
                                         {0x05, 56, static_cast<uint16_t>(kActiveBase)},
                                         {0x05, 8, static_cast<uint16_t>(kActiveBase + 56)}};
    EXPECT_EQ(requests(), expected);

    using namespace blocklight;
    const HeadsetBlock& kept = hs_->settingsBlock();
    EXPECT_EQ(kept[kMode], 2);
    EXPECT_EQ(kept[kBrightness], 3);
    EXPECT_EQ(kept[kSpeed], 4);
    EXPECT_EQ(kept[kDirection], 1);
    EXPECT_EQ(kept[kRed], 0x11);
    EXPECT_EQ(kept[20], 0x80 + 20);

    const profile::LightInfoRecord light = hs_->profileData().ReadLightInfo();
    EXPECT_EQ(light.selectItem, 2);
    EXPECT_EQ(light.light, 3);
    EXPECT_EQ(light.speed, 4);
    EXPECT_EQ(light.fx, 1);
    EXPECT_EQ(light.multiColor, 0);
    EXPECT_EQ((std::array{light.red, light.green, light.blue}),
              (std::array<uint8_t, 3>{0x11, 0x22, 0x33}));
    // Saved, and shown on the page; the preview follows it.
    const Json::Value file = profile::ReadJsonFile(hs_->profileName());
    const Json::Value& saved =
        profile::Member(profile::Element(profile::Member(file, "Device"), 0), "LightInfo");
    EXPECT_EQ(profile::IntOf(profile::Member(saved, "SelectItem")), 2);
    EXPECT_EQ(profile::IntOf(profile::Member(saved, "Speed")), 4);
    EXPECT_EQ(profile::IntOf(profile::Member(saved, "Blue")), 0x33);
    ASSERT_NE(hs_->lightPanel(), nullptr);
    EXPECT_EQ(hs_->lightPanel()->GetEffectIndex(), 2);
    EXPECT_EQ(hs_->lightingState().mode, 2);
    EXPECT_EQ(hs_->lightingState().speed, 4);
}

// Byte 3 = 0 reads as speed 4 and speed 4 goes back as 0; what goes back is 21 bytes at
// 64 x profile, the headset's own bytes as it keeps them, the same block every time.
TEST_F(HeadsetDeviceTest, SettingsBlockOnTheWire) {
    struct Case {
        int profile;
        uint8_t storedSpeed;  // byte 3 on the headset
        uint8_t speed;        // as read
        uint8_t written;      // the profile's speed, written back
        uint8_t sentByte;     // byte 3 after the write
    };
    for (const Case c : {
             Case{0, 0, 4, 4, 0},
             Case{0, 4, 0, 0, 4},
             Case{3, 1, 3, 4, 0},
             Case{1, 2, 2, 1, 3},
         }) {
        SCOPED_TRACE("profile " + std::to_string(c.profile) +
                     " byte 3 = " + std::to_string(c.storedSpeed));
        const size_t base = kHeadsetBlockStride * static_cast<size_t>(c.profile);
        ASSERT_TRUE(headset().switchProfile(c.profile));
        for (size_t at = 9; at < kHeadsetReadSize; ++at) {
            poke(base + at, {static_cast<uint8_t>(0x90 + at + c.profile)});
        }
        poke(base + blocklight::kMode, {4});
        poke(base + blocklight::kSpeed, {c.storedSpeed});
        poke(base + blocklight::kRed, {static_cast<uint8_t>(0x30 + c.profile)});
        // Reading ends the headset's part in synchronised lighting.
        hs_->setSyncLighting(true);
        wire_->clear();
        hs_->readSettings();
        EXPECT_FALSE(hs_->commandLink().synchronisedLighting());
        waitForDeviceWork();
        const std::vector<Chunk> read = {{0x05, 1, 0},
                                         {0x05, 56, static_cast<uint16_t>(base)},
                                         {0x05, 8, static_cast<uint16_t>(base + 56)}};
        EXPECT_EQ(requests(), read);
        EXPECT_EQ(hs_->lightingState().speed, c.speed);
        EXPECT_EQ(hs_->lightingState().mode, 4);
        EXPECT_EQ(hs_->settingsBlock()[blocklight::kSpeed], c.speed);
        EXPECT_EQ(hs_->settingsBlock()[blocklight::kRed], 0x30 + c.profile);
        EXPECT_EQ(hs_->settingsBlock()[20], static_cast<uint8_t>(0x90 + 20 + c.profile));

        profile::LightInfoRecord light = hs_->profileData().ReadLightInfo();
        light.speed = c.written;
        light.selectItem = 3;
        light.red = 0x5A;
        hs_->profileData().WriteLightInfo(light);
        hs_->loadLighting();
        wire_->clear();
        // One after the other: a write still waiting would take the second's place.
        for (int twice = 0; twice < 2; ++twice) {
            ASSERT_EQ(resultOf([&](auto done) {
                          EXPECT_EQ(hs_->writeSettings(c.profile, 0, 1, 0, 0, done), 1);
                      }),
                      link::kLinkOk);
        }
        const Chunk write{0x06, 21, static_cast<uint16_t>(base)};
        EXPECT_EQ(requests(),
                  (std::vector<Chunk>{
                      {0x01, 0, 0}, write, {0x02, 0, 0}, {0x01, 0, 0}, write, {0x02, 0, 0}}));
        const auto sent = wire_->vendor('>');
        ASSERT_EQ(sent.size(), 6u);
        EXPECT_EQ(sent[1].bytes, sent[4].bytes) << "the same block both times";

        const std::vector<uint8_t> b = headset().settingsBlock(c.profile);
        EXPECT_EQ(b[blocklight::kSpeed], c.sentByte);
        EXPECT_EQ(b[blocklight::kMode], 3);
        EXPECT_EQ(b[blocklight::kRed], 0x5A);
        for (size_t at = 9; at < kHeadsetReadSize; ++at) {
            EXPECT_EQ(b[at], static_cast<uint8_t>(0x90 + at + c.profile)) << "byte " << at;
        }
        // The kept copy stays in the program's terms.
        EXPECT_EQ(hs_->settingsBlock()[blocklight::kSpeed], c.written);
    }
}

// A 0x0401 from the headset reads its block again, once: the replies that share the
// collection with the codes start nothing. Once the headset is gone nothing reaches it and
// the kept block stays.
TEST_F(HeadsetDeviceTest, SettingsCodeResynchronisesUntilTheHeadsetIsGone) {
    ASSERT_TRUE(hs_->notificationOpen(kHeadsetType));
    poke(kActiveBase + blocklight::kRed, {0x42});
    poke(kActiveBase + blocklight::kSpeed, {2});
    wire_->clear();
    ASSERT_TRUE(headset().notifySettingsChanged());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return hs_->settingsBlock()[blocklight::kRed] == 0x42; }, 2000));
    EXPECT_EQ(hs_->lightingState().speed, 2);
    QTest::qWait(800);  // a second resynchronisation would have started by now
    const auto reads = requests();
    EXPECT_EQ(std::count_if(reads.begin(), reads.end(),
                            [](const Chunk& c) { return c.command == 0x05 && c.length == 1; }),
              1);

    const HeadsetBlock kept = hs_->settingsBlock();
    emu_->unplug("headset");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hs_->commandLink().isOpen(); }, 3000));
    EXPECT_FALSE(hs_->notificationOpen(kHeadsetType));
    wire_->clear();
    hs_->readSettings();
    EXPECT_EQ(resultOf([&](auto done) { EXPECT_EQ(hs_->writeSettings(0, 0, 1, 0, 0, done), 1); }),
              kNotConnected);
    EXPECT_TRUE(wire_->all().empty());
    EXPECT_EQ(hs_->settingsBlock(), kept);
}

// The status record reaches the power indicator with byte 3 saying the link is no
// receiver's; a refused read leaves both as they were.
TEST_F(HeadsetDeviceTest, StatusReachesThePowerIndicator) {
    auto* power = hs_->powerPanel();
    ASSERT_NE(power, nullptr);
    const auto pokeStatus = [&](std::initializer_list<uint8_t> bytes) {
        headset().withFirmware([&](emulator::Firmware& firmware) {
            auto status = firmware.mutableRegion(Region::Status);
            std::copy(bytes.begin(), bytes.end(), status.begin() + 2);
            return 0;
        });
    };
    pokeStatus({0x33, 0x07, 0x44, 0x55});
    wire_->clear();
    hs_->readStatus();
    waitForDeviceWork();
    EXPECT_EQ(requests(), (std::vector<Chunk>{{0x1A, 6, 0}}));
    const std::array<uint8_t, 6> expected{100, 2, 0x33, 0, 0x44, 0x55};
    EXPECT_EQ(hs_->status(), expected);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), power->Status().begin()));
    // The headset shows no battery.
    QWidget* layout =
        ui::CPaintManagerUI::FindSubControlByName(power, QStringLiteral("device_power_Layout"));
    ASSERT_NE(layout, nullptr);
    EXPECT_TRUE(layout->isHidden());

    pokeStatus({0x66, 0x07, 0x66, 0x66});
    headset().injectFault({emulator::FaultPlan::Kind::Status, 0x1A});
    hs_->readStatus();
    waitForDeviceWork();
    EXPECT_EQ(hs_->status(), expected);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), power->Status().begin()));
}

// Mode 9 picks entry 9 of the light configuration's row, a one-step effect that holds
// (1, 2, 3) at full brightness; mode 12 is past the row: nothing to play, the LEDs go
// dark.
TEST_F(HeadsetDeviceTest, ACustomModePlaysTheLightsCustomEffect) {
    const std::filesystem::path config = hs_->profileData().GetLightConfigPath();
    std::filesystem::create_directories(config.parent_path());
    {
        std::ofstream out(config);
        out << "{ \"LightInfo\" : [ [";
        for (int i = 0; i < 10; ++i) {
            out << (i ? ", " : "") << "{ \"Guid\" : \"" << (i == 9 ? "still" : "missing")
                << "\", \"LightName\" : \"E" << i << "\" }";
        }
        out << "] ] }";
    }
    std::ofstream(config.parent_path() / "still.light")
        << R"({ "LEDEffectList" : [ { "LEDREGMode" : 1, "LEDBrightness" : 4, "LEDSpeed" : 4,)"
           R"( "red" : 1, "green" : 2, "blue" : 3, "Time" : 60000 } ] })";
    for (const auto& [mode, shown] : {std::pair{9, 0xFF030201u}, std::pair{12, 0u}}) {
        profile::LightInfoRecord light = hs_->profileData().ReadLightInfo();
        light.selectItem = static_cast<uint8_t>(mode);
        ASSERT_TRUE(hs_->applyLightRecord(light));
        hs_->preview()->setPaused(false);  // the page is not shown
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (int led = 0; led < kHeadsetLeds; ++led) {
                    if (hs_->getKeyColour(led) != shown) {
                        return false;
                    }
                }
                return true;
            },
            2000))
            << "mode " << mode << ": " << std::hex << hs_->getKeyColour(0);
    }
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

    // Driven by the program, the headset takes a frame on every render; with the
    // colours standing still every frame is the same. Once the program lets go, the
    // frames stop.
    hs_->setHostLighting(true);
    const uint64_t before = hs_->framesSent();
    hs_->renderColours();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hs_->framesSent() > before; }, 5000));
    hs_->setHostLighting(false);
    waitForDeviceWork();
    const uint64_t sent = hs_->framesSent();
    QTest::qWait(100);
    EXPECT_EQ(hs_->framesSent(), sent);
    const auto all = colourReports();
    ASSERT_FALSE(all.empty());
    ASSERT_EQ(all.size() % kHeadsetFrameReports, 0u);
    for (const auto& report : all) {
        EXPECT_EQ(report.size(), kHeadsetReportSize);
    }
    for (size_t at = kHeadsetFrameReports; at < all.size(); ++at) {
        EXPECT_EQ(all[at], all[at % kHeadsetFrameReports]) << "report " << at;
    }
    const std::vector<std::vector<uint8_t>> reports(
        all.begin(), all.begin() + static_cast<ptrdiff_t>(kHeadsetFrameReports));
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
    EXPECT_EQ(lights.frames(), all.size() / kHeadsetFrameReports);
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
