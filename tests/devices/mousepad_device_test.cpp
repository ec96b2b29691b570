// The mouse-pad device against the emulated pad, found through the main window's
// discovery.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "devices/mousepad_block.h"
#include "devices/tervalin_mousepad_device.h"
#include "emulator/firmware.h"
#include "lighting/mousepad_effects.h"
#include "profile/json_access.h"
#include "profile/json_file.h"
#include "support/emulated_link.h"
#include "support/window_fixture.h"
#include "ui/skin/paint_manager.h"

namespace halvex::devices {
namespace {

using emulator::Region;
using halvex::testing::Chunk;

constexpr int kPadKind = 2;  // the pad's row of the kind table

class MousePadDeviceTest : public test::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        wire_ = std::make_unique<halvex::testing::WireRecorder>(*emu_->backend());
        emu_->plug("mousepad");
        settle();
        mp_ = qobject_cast<CTervalinMousePadDevice*>(window_->devicePage(kPadKind));
        ASSERT_NE(mp_, nullptr);
        ASSERT_TRUE(mp_->synchronised());
    }
    emulator::EmulatedPeripheral& pad() { return emu_->mousePad(); }
    void poke(size_t at, std::initializer_list<uint8_t> bytes) {
        pad().withFirmware([&](emulator::Firmware& firmware) {
            auto memory = firmware.mutableRegion(Region::Settings);
            std::copy(bytes.begin(), bytes.end(), memory.begin() + static_cast<ptrdiff_t>(at));
            return 0;
        });
    }
    QWidget* find(const QString& name) const {
        return ui::CPaintManagerUI::FindSubControlByName(mp_, name);
    }
    std::vector<lighting::KeyColour> colours() {
        std::vector<lighting::KeyColour> out;
        for (int led = 0; led < lighting::kMousePadLeds; ++led) {
            out.push_back(lighting::UnpackColour(mp_->getKeyColour(led)));
        }
        return out;
    }

    CTervalinMousePadDevice* mp_ = nullptr;
    std::unique_ptr<halvex::testing::WireRecorder> wire_;
};

TEST_F(MousePadDeviceTest, FirstSynchronisationReadsInformationThenTheActiveBlock) {
    // Information block, the active profile, then its 64 bytes at 64 x p in 56-byte chunks.
    const std::vector<Chunk> expected = {{0x01, 0, 0}, {0x03, 34, 0}, {0x02, 0, 0},
                                         {0x05, 1, 0}, {0x05, 56, 0}, {0x05, 8, 56}};
    const auto chunks = halvex::testing::chunksOf(wire_->vendor('>'));
    ASSERT_GE(chunks.size(), expected.size());
    EXPECT_EQ(std::vector<Chunk>(chunks.begin(), chunks.begin() + 6), expected);
    // The page has its fifteen LEDs.
    for (int i = 0; i < lighting::kMousePadLeds; ++i) {
        EXPECT_NE(find(QStringLiteral("light_%1").arg(i)), nullptr) << "LED " << i;
    }
    EXPECT_EQ(mp_->ledCount(), lighting::kMousePadLeds);
}

// Byte 3 = 0 on the pad reads as speed 4 and speed 4 goes back as 0; what goes back is 21
// bytes at 64 x profile with the pad's own bytes past the lighting.
TEST_F(MousePadDeviceTest, SpeedAndBlockOnTheWire) {
    struct Case {
        int profile;
        uint8_t storedSpeed;  // byte 3 on the pad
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
        const size_t base = kMousePadBlockStride * static_cast<size_t>(c.profile);
        ASSERT_TRUE(pad().switchProfile(c.profile));
        // The bytes past the lighting hold values of their own, up to the block's end.
        for (size_t at = 9; at < kMousePadReadSize; ++at) {
            poke(base + at, {static_cast<uint8_t>(0x80 + at)});
        }
        poke(base + padblock::kMode, {3});
        poke(base + padblock::kSpeed, {c.storedSpeed});
        poke(base + padblock::kRed, {static_cast<uint8_t>(0x30 + c.profile)});
        mp_->readSettings();
        waitForDeviceWork();
        EXPECT_EQ(mp_->lightingState().speed, c.speed);
        EXPECT_EQ(mp_->settingsBlock()[padblock::kSpeed], c.speed);
        // Read from the active profile's block.
        EXPECT_EQ(mp_->settingsBlock()[padblock::kRed], 0x30 + c.profile);
        EXPECT_EQ(mp_->settingsBlock()[20], 0x80 + 20);

        profile::LightInfoRecord light = mp_->profileData().ReadLightInfo();
        light.speed = c.written;
        light.selectItem = 2;
        light.red = 0x5A;
        mp_->profileData().WriteLightInfo(light);
        mp_->loadLighting();
        wire_->clear();
        ASSERT_EQ(resultOf([&](auto done) {
                      EXPECT_EQ(mp_->writeSettings(c.profile, 0, 1, 0, 0, done), 1);
                  }),
                  link::kLinkOk);
        const std::vector<Chunk> write = {
            {0x01, 0, 0}, {0x06, 21, static_cast<uint16_t>(base)}, {0x02, 0, 0}};
        EXPECT_EQ(halvex::testing::chunksOf(wire_->vendor('>')), write);

        const std::vector<uint8_t> b = pad().settingsBlock(c.profile);
        EXPECT_EQ(b[padblock::kSpeed], c.sentByte);
        EXPECT_EQ(b[padblock::kMode], 2);
        EXPECT_EQ(b[padblock::kRed], 0x5A);
        for (size_t at = 9; at < kMousePadReadSize; ++at) {
            EXPECT_EQ(b[at], static_cast<uint8_t>(0x80 + at)) << "byte " << at;
        }
        // The kept copy is what the pad was told, in the program's terms.
        EXPECT_EQ(mp_->settingsBlock()[padblock::kSpeed], c.written);
    }
}

TEST_F(MousePadDeviceTest, SettingsNotificationResynchronises) {
    poke(padblock::kRed, {0x42});
    poke(padblock::kSpeed, {0});
    ASSERT_TRUE(pad().notifySettingsChanged());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return mp_->settingsBlock()[padblock::kRed] == 0x42; }, 2000));
    EXPECT_EQ(mp_->lightingState().speed, 4);
}

// Mode 5 picks entry 5 of the light configuration's row, a one-step effect that holds
// (1, 2, 3) at full brightness; mode 9 names a missing step file: the LEDs go dark.
TEST_F(MousePadDeviceTest, ACustomModePlaysTheLightsCustomEffect) {
    const std::filesystem::path config = mp_->profileData().GetLightConfigPath();
    std::filesystem::create_directories(config.parent_path());
    {
        std::ofstream out(config);
        out << "{ \"LightInfo\" : [ [";
        for (int i = 0; i < 10; ++i) {
            out << (i ? ", " : "") << "{ \"Guid\" : \"" << (i == 5 ? "still" : "missing")
                << "\", \"LightName\" : \"E" << i << "\" }";
        }
        out << "] ] }";
    }
    std::ofstream(config.parent_path() / "still.light")
        << R"({ "LEDEffectList" : [ { "LEDREGMode" : 1, "LEDBrightness" : 4, "LEDSpeed" : 4,)"
           R"( "red" : 1, "green" : 2, "blue" : 3, "Time" : 60000 } ] })";
    for (const auto& [mode, shown] :
         {std::pair{5, lighting::KeyColour{1, 2, 3, 255}}, std::pair{9, lighting::KeyColour{}}}) {
        profile::LightInfoRecord light = mp_->profileData().ReadLightInfo();
        light.selectItem = static_cast<uint8_t>(mode);
        ASSERT_TRUE(mp_->applyLightRecord(light));
        mp_->preview()->setPaused(false);  // the page is not shown
        const std::vector<lighting::KeyColour> all(lighting::kMousePadLeds, shown);
        EXPECT_TRUE(QTest::qWaitFor([&] { return colours() == all; }, 2000)) << "mode " << mode;
    }
}

// The profile's area records become the zone records, and the preview lays the zones'
// effects over the pad's effect in the colour list.
TEST_F(MousePadDeviceTest, ZoneRecordsShowInThePreviewColours) {
    Json::Value list(Json::arrayValue);
    list.resize(6);  // areas 0-2 and 4 absent
    const auto area = [](int mode, int speed) {
        Json::Value a(Json::objectValue);
        a["LEDREGMode"] = mode;
        a["LEDBrightness"] = 3;
        a["LEDSpeed"] = speed;
        a["LEDDirection"] = false;
        a["LEDMultiColor"] = false;
        a["red"] = 0x61;
        a["green"] = 0x62;
        a["blue"] = 0x63;
        return a;
    };
    list[3] = area(lighting::kZoneBlink, 0);
    list[5] = area(lighting::kZoneCycle, 4);
    profile::LightInfoRecord light = mp_->profileData().ReadLightInfo();
    light.selectItem = 3;  // static
    light.multiColor = 0;
    light.light = 4;
    light.red = 1;
    light.green = 2;
    light.blue = 3;
    mp_->profileData().WriteLightInfo(light);
    mp_->saveProfile();
    // The areas are only ever read from the profile file.
    Json::Value file = profile::ReadJsonFile(mp_->profileName());
    file["Device"][0]["LightList"] = list;
    ASSERT_TRUE(profile::WriteJsonFile(file, mp_->profileName()));
    ASSERT_EQ(mp_->loadProfile(), 1);

    using namespace lighting::zonerec;
    for (int led = 0; led < lighting::kMousePadLeds; ++led) {
        const ZoneRecord z = mp_->zone(led);
        if (led == 3 || led == 5) {
            EXPECT_EQ(z[kEnabled], 1) << "LED " << led;
            EXPECT_EQ(z[kMode], led == 3 ? lighting::kZoneBlink : lighting::kZoneCycle);
            EXPECT_EQ(z[kBrightness], 3);
            EXPECT_EQ(z[kRed], 0x61);
            EXPECT_EQ(z[kBlue], 0x63);
        } else {
            EXPECT_EQ(z, ZoneRecord{}) << "LED " << led;
        }
    }

    mp_->preview()->setPaused(false);
    const lighting::KeyColour effect{1, 2, 3, 255};
    const lighting::KeyColour own{0x61, 0x62, 0x63, 195};
    ASSERT_TRUE(QTest::qWaitFor([&] { return colours()[0] == effect; }, 2000));
    const auto shown = colours();
    EXPECT_EQ(shown[3], own);  // the first 1.6 s of its blink are lit
    EXPECT_EQ(shown[5].factor, 195);
    EXPECT_NE(shown[5], own);  // a wheel colour
    EXPECT_EQ(shown[4], effect);
    EXPECT_EQ(shown[14], effect);
    // The cycling zone keeps moving while the static effect does not.
    const auto first = colours()[5];
    EXPECT_TRUE(QTest::qWaitFor([&] { return colours()[5] != first; }, 2000));
}

// While the pad follows the synchronised effect its LEDs take the common colour instead of
// its own effect; once it leaves, its effect comes back, also a still one, and a colour
// arriving late from the synchronised-lighting thread is dropped.
TEST_F(MousePadDeviceTest, SynchronisedColoursReplaceThePreviewUntilTheFlagClears) {
    profile::LightInfoRecord light = mp_->profileData().ReadLightInfo();
    light.selectItem = 3;  // static
    light.multiColor = 0;
    light.light = 4;
    light.red = 1;
    light.green = 2;
    light.blue = 3;
    ASSERT_TRUE(mp_->applyLightRecord(light));
    window_->show();
    ASSERT_TRUE(mp_->isVisible());
    const lighting::KeyColour effect{1, 2, 3, 255};
    ASSERT_TRUE(QTest::qWaitFor([&] { return colours()[0] == effect; }, 2000));

    mp_->setSyncLighting(true);
    EXPECT_EQ(mp_->zoneCount(), lighting::kMousePadLeds);
    for (int zone = 0; zone < mp_->zoneCount(); ++zone) {
        mp_->setZoneColour(zone, 9, 8, 7, 6);
    }
    QTest::qWait(100);  // the paused preview leaves them alone
    EXPECT_EQ(colours(), std::vector<lighting::KeyColour>(lighting::kMousePadLeds, {9, 8, 7, 6}));

    mp_->setSyncLighting(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return colours()[14] == effect; }, 2000));
    mp_->setZoneColour(0, 5, 5, 5, 5);
    EXPECT_EQ(colours()[0], effect);
}

}  // namespace
}  // namespace halvex::devices
