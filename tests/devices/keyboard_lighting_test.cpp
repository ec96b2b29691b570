// The keyboard's lighting on the emulated wire: colour pages of the custom mode, live
// frames of the host-driven modes, the host-lighting command.
#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "devices/keyboard_keys.h"
#include "devices/tervalin_keyboard_device.h"
#include "emulator/factory_data.h"
#include "lighting/keyboard_effects.h"
#include "support/window_fixture.h"

namespace halvex::devices {
namespace {

using emulator::Region;
using namespace std::chrono_literals;

constexpr int kPageSize = 512;

class KeyboardLightingTest : public test::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        emu_->plug(plugged());
        settle();
        kb_ = qobject_cast<CTervalinKeyboardDevice*>(window_->devicePage(1));
        ASSERT_NE(kb_, nullptr);
        ASSERT_TRUE(kb_->synchronised());
    }
    virtual const char* plugged() const { return "keyboard"; }
    std::vector<uint8_t> page(int index) {
        const auto all = emu_->keyboard().region(Region::Colours);
        const auto at = static_cast<ptrdiff_t>(index * kPageSize);
        return {all.begin() + at, all.begin() + at + kPageSize};
    }
    uint64_t requests(uint8_t command) { return emu_->keyboard().requestCount(command); }
    // Sets the profile's lighting and applies the profile as the profile panel will.
    void applyLighting(int mode, int brightness, int page = 0) {
        auto light = kb_->profileData().ReadLightInfo();
        light.selectItem = static_cast<uint8_t>(mode);
        light.light = static_cast<uint8_t>(brightness);
        light.customGroup = static_cast<uint8_t>(page);
        kb_->profileData().WriteLightInfo(light);
        ASSERT_TRUE(kb_->profileData().SaveProfile());
        kb_->applyProfile();
        waitForDeviceWork();
    }
    int ledOf(int id) { return kb_->keyMaps().led[static_cast<size_t>(id)]; }

    CTervalinKeyboardDevice* kb_ = nullptr;
};

TEST_F(KeyboardLightingTest, ACustomModeProfileWritesItsPageAtItsPlace) {
    // Page 2 of the profile: key 30 red, key 51 blue.
    std::vector<profile::CustomKeyColor> colours(170);
    colours[30] = {0xFF, 0, 0, 0};
    colours[51] = {0, 0, 0xFF, 0};
    kb_->profileData().WriteCustomColors(colours, 2);
    ASSERT_TRUE(kb_->profileData().SaveProfile());
    applyLighting(lighting::kKeyboardCustomPageMode, 4, 2);

    // Each channel at the level's factor: (255 x 255) >> 8 at level 4.
    const auto written = page(2);
    const auto red = static_cast<size_t>(3 * ledOf(30));
    const auto blue = static_cast<size_t>(3 * ledOf(51));
    EXPECT_EQ(written[red], 254);
    EXPECT_EQ(written[red + 1], 0);
    EXPECT_EQ(written[blue + 2], 254);
    // Every other byte of the keys' part is dark; nothing lies past 3 x N.
    const size_t used = 3 * emulator::layoutOf(emulator::PeripheralKind::Keyboard).keyPositions;
    for (size_t i = 0; i < written.size(); ++i) {
        if (i != red && i != blue + 2) {
            ASSERT_EQ(written[i], 0) << "byte " << i << (i >= used ? " (past 3 x N)" : "");
        }
    }
    // The same page at a lower brightness is scaled, and the picture shows the colours.
    applyLighting(lighting::kKeyboardCustomPageMode, 2, 2);
    EXPECT_EQ(page(2)[red], (255 * 135) >> 8);
    EXPECT_EQ(kb_->getKeyColour(30) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(KeyboardLightingTest, PaintingAKeyChangesExactlyItsThreeBytes) {
    applyLighting(lighting::kKeyboardCustomPageMode, 4, 1);
    kb_->selectColourPage(1);
    waitForDeviceWork();
    const auto before = page(1);
    auto state = kb_->lightingState();
    state.red = 0x12;
    state.green = 0x34;
    state.blue = 0x56;
    kb_->setLightingState(state);
    kb_->paintKey(44);
    waitForDeviceWork();
    const auto after = page(1);
    const auto at = static_cast<size_t>(3 * ledOf(44));
    for (size_t i = 0; i < after.size(); ++i) {
        if (i < at || i > at + 2) {
            ASSERT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
    EXPECT_EQ((std::vector<uint8_t>{after[at], after[at + 1], after[at + 2]}),
              (std::vector<uint8_t>{0x12, 0x34, 0x56}));
    // Saved in the profile as well.
    EXPECT_EQ(kb_->profileData().ReadCustomColors(1, 170)[44].green, 0x34);
}

TEST_F(KeyboardLightingTest, AModeWithoutAStepOfItsOwnPlaysTheLightsCustomEffect) {
    // Mode 28 picks entry 28 of the light configuration's row: a one-step effect that
    // holds (1, 2, 3) at full brightness; the other entries name a missing step file.
    const std::filesystem::path config = kb_->profileData().GetLightConfigPath();
    std::filesystem::create_directories(config.parent_path());
    {
        std::ofstream out(config);
        out << "{ \"LightInfo\" : [ [";
        for (int i = 0; i < 29; ++i) {
            out << (i ? ", " : "") << "{ \"Guid\" : \"" << (i == 28 ? "still" : "missing")
                << "\", \"LightName\" : \"E" << i << "\" }";
        }
        out << "] ] }";
    }
    std::ofstream(config.parent_path() / "still.light")
        << R"({ "LEDEffectList" : [ { "LEDREGMode" : 1, "LEDBrightness" : 4, "LEDSpeed" : 4,)"
           R"( "red" : 1, "green" : 2, "blue" : 3, "Time" : 60000 } ] })";
    applyLighting(28, 4);
    EXPECT_TRUE(QTest::qWaitFor([&] { return kb_->getKeyColour(51) == 0xFF030201u; }, 2000))
        << std::hex << kb_->getKeyColour(51);

    // Mode 31 is past the row: nothing to play, the keys go dark.
    applyLighting(31, 4);
    EXPECT_TRUE(QTest::qWaitFor([&] { return kb_->getKeyColour(51) == 0u; }, 2000))
        << std::hex << kb_->getKeyColour(51);
}

TEST_F(KeyboardLightingTest, PaintingOutsideTheCustomModeSendsNothing) {
    applyLighting(12, 4);
    kb_->selectColourPage(0);
    waitForDeviceWork();
    const uint64_t pages = requests(link::command::kWriteKeyColours);
    kb_->paintKey(44);
    waitForDeviceWork();
    EXPECT_EQ(requests(link::command::kWriteKeyColours), pages);
}

TEST_F(KeyboardLightingTest, HostLightingIsSaidOnlyWhenTurnedOn) {
    const uint64_t before = requests(link::command::kHostLightingOn);
    kb_->setHostLighting(false);
    waitForDeviceWork();
    EXPECT_EQ(requests(link::command::kHostLightingOn), before);
    kb_->setHostLighting(true);
    waitForDeviceWork();
    EXPECT_EQ(requests(link::command::kHostLightingOn), before + 1);
    EXPECT_TRUE(emu_->keyboard().hostLighting());
}

// In the music mode the host sends every frame; a red key at brightness level 2 carries
// (255 x 135) >> 8 = 134 in its red byte, and a key without an LED never reaches one.
// Without sound every key shows the background colour at the level's factor.
TEST_F(KeyboardLightingTest, MusicModeStreamsScaledFramesWhileKeyTablesStillGoThrough) {
    profile::AudioLightRecord audio = kb_->profileData().ReadAudioLight();
    audio.fgColorR = 0xFF;
    audio.fgColorG = 0;
    audio.fgColorB = 0;
    audio.bkColorR = 0xFF;
    audio.bkColorG = 0;
    audio.bkColorB = 0;
    kb_->setAudioLight(audio);
    applyLighting(lighting::kKeyboardMusicMode, 2);
    ASSERT_TRUE(kb_->frameWriter().running());
    ASSERT_TRUE(QTest::qWaitFor([&] { return emu_->keyboard().framesShown() >= 5; }, 3000));
    const auto frame = emu_->keyboard().region(Region::Frame);
    const auto at = static_cast<size_t>(3 * ledOf(44));
    ASSERT_LT(at + 2, frame.size());
    EXPECT_EQ(frame[at], 134);
    EXPECT_EQ(frame[at + 1], 0);

    // A key-table write in the middle of the stream completes.
    EXPECT_EQ(resultOf([&](auto done) { EXPECT_EQ(kb_->prepareKeyTable(0, done), 1); }),
              link::kLinkOk);
    const uint64_t frames = emu_->keyboard().framesShown();
    EXPECT_TRUE(QTest::qWaitFor([&] { return emu_->keyboard().framesShown() > frames + 3; }, 3000));

    // Back to a mode the keyboard runs itself: the stream stops.
    applyLighting(1, 4);
    EXPECT_FALSE(kb_->frameWriter().running());
}

// Key 104 shares its factory code with the spare ids 126-169, which have no light of
// their own: its LED carries key 104's colour on the page and in the music frames.
TEST_F(KeyboardLightingTest, Key104KeepsItsLedOnThePageAndInTheFrames) {
    const int led = ledOf(104);
    ASSERT_NE(led, 0xFF);
    const auto at = static_cast<size_t>(3 * led);
    std::vector<profile::CustomKeyColor> colours(170);
    colours[104] = {0x10, 0x80, 0xFF, 0};
    kb_->profileData().WriteCustomColors(colours, 3);
    ASSERT_TRUE(kb_->profileData().SaveProfile());
    applyLighting(lighting::kKeyboardCustomPageMode, 4, 3);
    const auto written = page(3);
    EXPECT_EQ((std::vector<uint8_t>{written[at], written[at + 1], written[at + 2]}),
              (std::vector<uint8_t>{(0x10 * 255) >> 8, (0x80 * 255) >> 8, (0xFF * 255) >> 8}));

    // Without sound the music mode shows every key in the background colour, key 104 too.
    profile::AudioLightRecord audio = kb_->profileData().ReadAudioLight();
    audio.bkColorR = 0;
    audio.bkColorG = 0xFF;
    audio.bkColorB = 0;
    kb_->setAudioLight(audio);
    applyLighting(lighting::kKeyboardMusicMode, 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return emu_->keyboard().framesShown() >= 5; }, 3000));
    const auto frame = emu_->keyboard().region(Region::Frame);
    ASSERT_LT(at + 2, frame.size());
    const auto reference = static_cast<size_t>(3 * ledOf(44));
    EXPECT_EQ(frame[reference + 1], 254);
    EXPECT_EQ((std::vector<uint8_t>{frame[at], frame[at + 1], frame[at + 2]}),
              (std::vector<uint8_t>{0, 254, 0}));
}

TEST_F(KeyboardLightingTest, UnpluggingStopsTheStream) {
    applyLighting(lighting::kKeyboardScreenMode, 4);
    ASSERT_TRUE(kb_->frameWriter().running());
    emu_->unplug("keyboard");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !kb_->commandLink().isOpen(); }, 2000));
    EXPECT_FALSE(kb_->frameWriter().running());
}

// Nobody sees the preview of a hidden window: it waits, unless its frames go to the
// keyboard.
TEST_F(KeyboardLightingTest, APreviewNobodySeesRunsOnlyForTheDevice) {
    applyLighting(1, 4);  // the wave, moving on every tick
    ASSERT_TRUE(kb_->isVisible());
    const auto grows = [&] {
        const uint64_t before = kb_->preview()->steps();
        QTest::qWait(150);
        return kb_->preview()->steps() > before;
    };
    EXPECT_TRUE(grows());
    window_->hide();
    QTest::qWait(50);
    EXPECT_FALSE(grows());
    // The music mode streams: new audio levels are stepped although nobody looks.
    applyLighting(lighting::kKeyboardMusicMode, 4);
    const int levels[25] = {500, 500, 500};
    const uint64_t before = kb_->preview()->steps();
    kb_->setAudioLevels(levels, 25);
    EXPECT_TRUE(QTest::qWaitFor([&] { return kb_->preview()->steps() > before; }, 1000));
    applyLighting(1, 4);
    EXPECT_FALSE(grows());
    window_->show();
    EXPECT_TRUE(grows());
}

// Audio levels and screen colours reach every keyboard; only the mode that reads them
// takes a step for them, so another effect keeps its own pace.
TEST_F(KeyboardLightingTest, InputsWakeOnlyTheModeThatReadsThem) {
    const int levels[25] = {900, 900, 900};
    const int screen[6] = {10, 20, 30, 0, 0, 0};
    applyLighting(18, 4);  // still
    QTest::qWait(100);
    const uint64_t still = kb_->preview()->steps();
    for (int i = 0; i < 5; ++i) {
        kb_->setAudioLevels(levels, 25);
        kb_->setScreenColour(screen, 6);
    }
    QTest::qWait(150);
    EXPECT_EQ(kb_->preview()->steps(), still);
    applyLighting(lighting::kKeyboardScreenMode, 4);
    QTest::qWait(100);
    const uint64_t before = kb_->preview()->steps();
    kb_->setScreenColour(screen, 6);
    EXPECT_TRUE(QTest::qWaitFor([&] { return kb_->preview()->steps() > before; }, 1000));
}

class KeyboardWithoutAnLedTest : public KeyboardLightingTest {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // Key 44's position gets no LED before the keyboard is first read.
        emu_->plug("keyboard");
        const int position = emulator::keyboardKeyPosition(44);
        ASSERT_GE(position, 0);
        emu_->keyboard().withFirmware([&](emulator::Firmware& firmware) {
            led_ = firmware.mutableRegion(Region::LedMap)[static_cast<size_t>(position)];
            firmware.mutableRegion(Region::LedMap)[static_cast<size_t>(position)] = 0xFF;
            return 0;
        });
        settle();
        kb_ = qobject_cast<CTervalinKeyboardDevice*>(window_->devicePage(1));
        ASSERT_NE(kb_, nullptr);
    }
    uint8_t led_ = 0;
};

TEST_F(KeyboardWithoutAnLedTest, AKeyWithoutAnLedNeverReachesAFrameOrAPage) {
    ASSERT_EQ(ledOf(44), 0xFF);
    std::vector<profile::CustomKeyColor> colours(170, {0xFF, 0xFF, 0xFF, 0});
    kb_->profileData().WriteCustomColors(colours, 0);
    ASSERT_TRUE(kb_->profileData().SaveProfile());
    applyLighting(lighting::kKeyboardCustomPageMode, 4, 0);
    // Its old LED stays dark on the page, every other mapped LED is white.
    const auto written = page(0);
    EXPECT_EQ(written[3u * led_], 0);
    EXPECT_EQ(written[static_cast<size_t>(3 * ledOf(45))], (255 * 255) >> 8);
}

class KeyboardReceiverLightingTest : public KeyboardLightingTest {
protected:
    const char* plugged() const override { return "keyboard-receiver"; }
};

TEST_F(KeyboardReceiverLightingTest, ScreenModeStreamsThroughTheReceiverToo) {
    const int means[6] = {10, 20, 30, 1, 1, 1};
    kb_->setScreenColour(means, 6);
    applyLighting(lighting::kKeyboardScreenMode, 4);
    ASSERT_TRUE(kb_->frameWriter().running());
    ASSERT_TRUE(QTest::qWaitFor([&] { return emu_->keyboard().framesShown() >= 3; }, 5000));
    // The means at level 4 (factor 255), scaled as every frame is: v x 255 >> 8.
    const auto frame = emu_->keyboard().region(Region::Frame);
    const auto at = static_cast<size_t>(3 * ledOf(44));
    EXPECT_EQ((std::vector<uint8_t>{frame[at], frame[at + 1], frame[at + 2]}),
              (std::vector<uint8_t>{9, 19, 29}));
}

}  // namespace
}  // namespace halvex::devices
