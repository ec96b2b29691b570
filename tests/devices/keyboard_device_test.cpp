// The keyboard device against the emulated keyboard, found through the real discovery
// path of the main window.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <filesystem>
#include <thread>

#include "devices/key_table_entry.h"
#include "devices/keyboard_block.h"
#include "devices/keyboard_keys.h"
#include "devices/tervalin_keyboard_device.h"
#include "emulator/factory_data.h"
#include "macro/macro_store.h"
#include "panels/device_profile_ui.h"
#include "profile/json_access.h"
#include "profile/json_file.h"
#include "support/emulated_link.h"
#include "support/window_fixture.h"
#include "ui/controls/device_picture.h"
#include "ui/skin/controls.h"
#include "ui/skin/paint_manager.h"

namespace halvex::devices {
namespace {

using emulator::Region;
using profile::KeyAssignment;
using profile::KeyRecord;

class KeyboardDeviceTest : public test::MainWindowFixture {
protected:
    // A control of this device's page: other pages have controls of the same names.
    QWidget* find(const char* name) const {
        return ui::CPaintManagerUI::FindSubControlByName(kb_, QString::fromLatin1(name));
    }
    void SetUp() override {
        MainWindowFixture::SetUp();
        wire_ = std::make_unique<halvex::testing::WireRecorder>(*emu_->backend());
        emu_->plug(plugged());
        settle();
        kb_ = qobject_cast<CTervalinKeyboardDevice*>(window_->devicePage(1));
        ASSERT_NE(kb_, nullptr);
        ASSERT_TRUE(kb_->synchronised());
    }
    virtual const char* plugged() const { return "keyboard"; }
    std::vector<uint8_t> region(Region r) { return emu_->keyboard().region(r); }
    std::vector<uint8_t> block(int profile) { return emu_->keyboard().settingsBlock(profile); }
    // Changes the settings block of on-board profile `profile` inside the keyboard.
    void setBlockByte(int profile, size_t at, uint8_t value) {
        emu_->keyboard().withFirmware([&](emulator::Firmware& firmware) {
            firmware.mutableRegion(Region::Settings)[static_cast<size_t>(64 * profile) + at] =
                value;
            return 0;
        });
    }
    Json::Value profileFile() { return profile::ReadJsonFile(kb_->profileName()); }
    // The key list of the profile, to change and save back.
    std::vector<KeyRecord> keys() { return kb_->profileData().KeyList(); }
    void saveKeys(const std::vector<KeyRecord>& list) {
        kb_->profileData().WriteKeyList(list);
        ASSERT_TRUE(kb_->profileData().SaveProfile());
    }
    // Macros 0..count-1, macro i holding i + 1 key presses.
    void makeMacros(int count) {
        macro::MacroStore store(dataFolder("keyboard"));
        store.Load();
        for (int i = 0; i < count; ++i) {
            int index = -1;
            ASSERT_EQ(store.Create(&index), macro::MacroResult::Ok);
            std::vector<macro::MacroEvent> events;
            for (int e = 0; e <= i; ++e) {
                events.push_back({true, static_cast<uint8_t>(4 + i), 10, 10});
            }
            ASSERT_EQ(store.Save(index, events), macro::MacroResult::Ok);
        }
    }
    // The profile applied as a switch does; the macros' result.
    int apply() {
        return resultOf([&](auto done) { kb_->applyProfile(done); });
    }
    bool reachable() {
        return resultOf([&](auto done) {
                   kb_->isReachable([done](bool reached) { done(reached ? 1 : 0); });
               }) == 1;
    }
    CTervalinKeyboardDevice* kb_ = nullptr;
    std::unique_ptr<halvex::testing::WireRecorder> wire_;
};

TEST_F(KeyboardDeviceTest, FirstSynchronisationReadsTheKeyboardAndKeepsItsSettings) {
    // The information block was read and its link state byte turned from 0 into 1, on
    // the keyboard too.
    EXPECT_EQ(kb_->deviceInfo()[7], 1);
    EXPECT_EQ(region(Region::Info)[7], 1);
    EXPECT_EQ(kb_->deviceInfo()[5],
              emulator::layoutOf(emulator::PeripheralKind::Keyboard).keyPositions);
    EXPECT_EQ(kb_->commandLink().tableSize(), 3 * kb_->deviceInfo()[5]);

    // Every key found its position in the factory table, and its LED through the map.
    const auto factory = region(Region::FactoryKeyTable);
    const auto leds = region(Region::LedMap);
    const KeyMaps maps = kb_->keyMaps();
    for (int id = 0; id < kKeyboardWrittenIds; ++id) {
        const uint8_t p = maps.position[static_cast<size_t>(id)];
        ASSERT_NE(p, kNoPosition) << "key " << id;
        EXPECT_EQ(codeAt(factory, p), KeyboardDefaultCodes()[static_cast<size_t>(id)]);
        EXPECT_EQ(maps.led[static_cast<size_t>(id)], leds[p]);
    }

    // The active profile's block went into the profile file.
    const auto b = block(0);
    const Json::Value file = profileFile();
    const Json::Value& entry = profile::Element(profile::Member(file, "Device"), 0);
    const Json::Value& light = profile::Member(entry, "LightInfo");
    EXPECT_EQ(profile::IntOf(profile::Member(light, "Light")), b[block::kBrightness]);
    EXPECT_EQ(profile::IntOf(profile::Member(light, "Speed")), 4 - b[block::kSpeed]);
    EXPECT_EQ(profile::IntOf(profile::Member(light, "Red")), b[block::kRed]);
    const Json::Value& system = profile::Member(entry, "SystemStages");
    EXPECT_EQ(profile::IntOf(profile::Member(system, "PollingRate")), b[block::kPollingRate]);
    EXPECT_EQ(profile::IntOf(profile::Member(system, "Sleep")),
              SleepOption(static_cast<uint16_t>(b[block::kSleep] | b[block::kSleep + 1] << 8)));

    // The key lights show the effect read (profile 0 of the emulated keyboard runs the
    // multicolour wave), once the preview and the page's frame timer have run: the light
    // shows what the preview computed, and the wave puts different colours on the keys.
    ASSERT_NE(kb_->lightControl(0), nullptr);
    ASSERT_NE(kb_->lightControl(40), nullptr);
    const auto shown = [&](int id) {
        const uint32_t c = kb_->getKeyColour(id);
        return ui::CDeviceKeyButtonUI::LightColour{
            static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16),
            static_cast<uint8_t>(c >> 24)};
    };
    EXPECT_EQ(kb_->lightingState().mode, b[block::kMode]);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return kb_->lightControl(0)->lightColour().factor == 255 &&
                   kb_->getKeyColour(0) != kb_->getKeyColour(40);
        },
        2000));
    kb_->preview()->setPaused(true);  // hold the frame still to compare
    QTest::qWait(100);
    EXPECT_EQ(kb_->lightControl(0)->lightColour(), shown(0));
}

TEST_F(KeyboardDeviceTest, FirstSynchronisationTalksInThisOrder) {
    const auto chunks = halvex::testing::chunksOf(wire_->vendor('>'));
    using halvex::testing::Chunk;
    std::vector<Chunk> expected = {{0x01, 0, 0}, {0x03, 34, 0}};
    // 132 positions: 396 bytes of table in 56-byte chunks, then 132 bytes of LED map.
    for (uint16_t offset = 0; offset < 396; offset += 56) {
        expected.push_back({0x07, static_cast<uint8_t>(std::min(56, 396 - offset)), offset});
    }
    for (uint16_t offset = 0; offset < 132; offset += 56) {
        expected.push_back({0x1B, static_cast<uint8_t>(std::min(56, 132 - offset)), offset});
    }
    // The active profile, its block, then the link state written back.
    expected.insert(expected.end(),
                    {{0x02, 0, 0}, {0x05, 1, 0}, {0x05, 56, 0}, {0x05, 8, 56}, {0x04, 34, 0}});
    // The window's activation on arrival reads the information block first (it checks
    // the link state byte); the synchronisation starts with its ConfigBegin.
    const auto begin = std::find(chunks.begin(), chunks.end(), Chunk{0x01, 0, 0});
    ASSERT_NE(begin, chunks.end());
    for (auto it = chunks.begin(); it != begin; ++it) {
        EXPECT_EQ(*it, (Chunk{0x03, 34, 0}));
    }
    ASSERT_GE(static_cast<size_t>(chunks.end() - begin), expected.size());
    EXPECT_EQ(std::vector<Chunk>(begin, begin + static_cast<ptrdiff_t>(expected.size())), expected);
}

TEST_F(KeyboardDeviceTest, AReconnectedKeyboardIsReadAgain) {
    emu_->unplug("keyboard");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !kb_->commandLink().isOpen(); }, 2000));
    EXPECT_FALSE(kb_->synchronised());
    setBlockByte(0, block::kBrightness, 1);
    setBlockByte(0, block::kWinLock, 1);
    emu_->plug("keyboard");
    ASSERT_TRUE(QTest::qWaitFor([&] { return kb_->synchronised(); }, 3000));
    EXPECT_EQ(kb_->lightingState().brightness, 1);
    EXPECT_EQ(kb_->profileData().ReadLightInfo().light, 1);
    EXPECT_EQ(kb_->profileData().CurrentKeyboardSettings().winFlag, 1);
    // The same device object and page serve it again.
    EXPECT_EQ(window_->devicePage(1), kb_);
}

// One applied profile and what the keyboard must hold afterwards.
struct ApplyCase {
    const char* name;
    std::function<void(KeyboardDeviceTest&)> arrange;
    std::function<void(KeyboardDeviceTest&, int result)> check;
};

TEST_F(KeyboardDeviceTest, ApplyingAProfileWritesSettingsMacrosAndKeys) {
    const KeyMaps maps = kb_->keyMaps();
    const auto pos = [&](int id) { return int{maps.position[static_cast<size_t>(id)]}; };
    const auto factory = region(Region::FactoryKeyTable);

    // Key 43 (Q), 44 (W) and 45 (E) on macros 5, 2 and 5 of seven.
    makeMacros(7);
    auto list = keys();
    for (const auto& [id, macroIndex] : {std::pair{43, 5}, {44, 2}, {45, 5}}) {
        list[static_cast<size_t>(id)].current.code = {0x70, static_cast<uint8_t>(macroIndex), 1};
    }
    // Key 46 (R) on macro 9, which the list does not have.
    list[46].current.code = {0x71, 9, 3};
    // Key 47 (T) becomes A, the reserved ids carry codes that must never be written.
    list[47].current.code = {0x20, 0x00, 0x04};
    for (size_t id = kKeyboardWrittenIds; id < list.size(); ++id) {
        list[id].current.code = {0x30, 0xE2, 0x00};
    }
    saveKeys(list);
    auto light = kb_->profileData().ReadLightInfo();
    light.speed = 3;
    light.selectItem = 4;
    kb_->profileData().WriteLightInfo(light);
    auto settings = kb_->profileData().CurrentKeyboardSettings();
    settings.sleep = 2;
    settings.pollingRate = 5;
    kb_->profileData().WriteKeyboardSettings(settings.ToWords());
    ASSERT_TRUE(kb_->profileData().SaveProfile());

    EXPECT_EQ(apply(), 0);

    // Settings: written at offset 0 with byte 0 = 0, speed inverted, sleep in seconds.
    const auto b = block(0);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[block::kSpeed], 1);
    EXPECT_EQ(b[block::kMode], 4);
    EXPECT_EQ(b[block::kSleep], 0x2C);
    EXPECT_EQ(b[block::kSleep + 1], 0x01);
    EXPECT_EQ(b[block::kPollingRate], 5);
    EXPECT_EQ(b[block::kCleared], 0);

    // Key table: the factory table with the changed keys, macros renumbered 5, 2 -> 0, 1.
    std::vector<uint8_t> expected(factory.begin(), factory.begin() + 3 * 132);
    auto put = [&](int id, KeyAssignment code) {
        const auto p = static_cast<size_t>(pos(id)) * 3;
        expected[p] = code.type;
        expected[p + 1] = code.param1;
        expected[p + 2] = code.param2;
    };
    put(43, {0x70, 0, 1});
    put(44, {0x70, 1, 1});
    put(45, {0x70, 0, 1});
    put(47, {0x20, 0x00, 0x04});
    const auto table = region(Region::KeyTable);
    EXPECT_EQ(std::vector<uint8_t>(table.begin(), table.begin() + 3 * 132), expected);
    // The missing macro went back to the key's default, in the profile too.
    EXPECT_EQ(kb_->profileData().KeyList()[46].current, kb_->profileData().KeyList()[46].defaults);

    // Macro memory: macro 5 (6 presses) then macro 2 (3 presses).
    const auto memory = region(Region::Macros);
    const size_t total = 16 + 6 * 2 + 4 * (6 + 3);
    ASSERT_GE(memory.size(), total);
    EXPECT_EQ(memory[0], 0xAA);
    EXPECT_EQ(memory[1], 0x55);
    EXPECT_EQ(memory[2], total);
    EXPECT_EQ(memory[4], 2);
    EXPECT_EQ(memory[20], 6);              // first record: 6 steps
    EXPECT_EQ(memory[20 + 4 + 3], 4 + 5);  // their key is that of macro 5
    EXPECT_EQ(memory[20 + 4 + 24], 3);
    EXPECT_EQ(memory[20 + 4 + 24 + 4 + 3], 4 + 2);
}

TEST_F(KeyboardDeviceTest, MacrosOverCapacityLeaveTheKeyboardAlone) {
    // Macros 12 and 14 hold 13 and 15 steps: 16 + 2 x 6 + 28 x 4 = 140 bytes.
    makeMacros(15);
    auto list = keys();
    list[43].current.code = {0x70, 12, 1};
    list[44].current.code = {0x70, 14, 1};
    list[45].current.code = {0x20, 0x00, 0x04};
    saveKeys(list);
    // A keyboard with 128 bytes of macro memory.
    emu_->keyboard().withFirmware([](emulator::Firmware& firmware) {
        firmware.mutableRegion(Region::Info)[6] = 1;
        return 0;
    });
    const auto tableBefore = region(Region::KeyTable);
    const auto memoryBefore = region(Region::Macros);
    EXPECT_EQ(apply(), 4);
    EXPECT_EQ(region(Region::KeyTable), tableBefore);
    EXPECT_EQ(region(Region::Macros), memoryBefore);
    // The settings still went out.
    EXPECT_EQ(block(0)[0], 0);
}

TEST_F(KeyboardDeviceTest, UnknownModeCodeAndOddSleepTimeSurviveARoundTrip) {
    setBlockByte(0, block::kMode, 0x33);
    setBlockByte(0, block::kSleep, 0x10);  // 3600 s
    setBlockByte(0, block::kSleep + 1, 0x0E);
    kb_->readSettings();
    waitForDeviceWork();
    EXPECT_EQ(kb_->lightingState().mode, 0x33);
    EXPECT_EQ(kb_->profileData().ReadLightInfo().selectItem, 0x33);
    EXPECT_EQ(kb_->profileData().CurrentKeyboardSettings().sleep, kSleepNever);
    EXPECT_EQ(resultOf([&](auto done) { EXPECT_EQ(kb_->writeSettings(0, 0, 1, 0, 0, done), 1); }),
              link::kLinkOk);
    EXPECT_EQ(block(0)[block::kMode], 0x33);
    EXPECT_EQ(block(0)[block::kSleep], 0xFF);
    EXPECT_EQ(block(0)[block::kSleep + 1], 0xFF);
}

TEST_F(KeyboardDeviceTest, SettingsNotificationResynchronises) {
    setBlockByte(0, block::kBrightness, 2);
    setBlockByte(0, block::kRed, 0x42);
    ASSERT_TRUE(emu_->keyboard().notifySettingsChanged());
    ASSERT_TRUE(QTest::qWaitFor([&] { return kb_->lightingState().red == 0x42; }, 2000));
    EXPECT_EQ(kb_->lightingState().brightness, 2);
    EXPECT_EQ(kb_->profileData().ReadLightInfo().red, 0x42);
    // Saved as well.
    const Json::Value file = profileFile();
    const Json::Value& entry = profile::Element(profile::Member(file, "Device"), 0);
    EXPECT_EQ(profile::IntOf(profile::Member(profile::Member(entry, "LightInfo"), "Red")), 0x42);
}

TEST_F(KeyboardDeviceTest, ProfileSwitchNotificationSelectsTheOnboardProfile) {
    // A nibble in the block copy, read with the next resynchronisation.
    setBlockByte(0, block::kProfileNibble, 5);
    kb_->readSettings();
    waitForDeviceWork();
    ASSERT_EQ(kb_->settingsBlock()[block::kProfileNibble], 5);
    ASSERT_TRUE(emu_->keyboard().switchProfile(3, 0));  // 0x1103
    ASSERT_TRUE(QTest::qWaitFor([&] { return kb_->activeProfile() == 3; }, 2000));
    EXPECT_EQ(kb_->settingsBlock()[block::kProfileNibble], 0);
}

TEST_F(KeyboardDeviceTest, KeyPressNotificationLightsThatKeyInAReactiveMode) {
    auto light = kb_->profileData().ReadLightInfo();
    // Hold-to-light, fastest: the held key rises to 255 and stays (a ripple would spread).
    light.selectItem = 7;
    light.speed = 4;
    kb_->profileData().WriteLightInfo(light);
    kb_->loadLighting();
    const int id = kb_->keyMaps().idAtPosition(0x12);
    ASSERT_GE(id, 0);
    ASSERT_EQ(kb_->reactiveIntensity(id), 0);
    ASSERT_TRUE(emu_->keyboard().notifyKeyPressed(0x12));  // 0x0512
    ASSERT_TRUE(QTest::qWaitFor([&] { return kb_->reactiveIntensity(id) == 255; }, 3000));
    // Only that key.
    for (int other = 0; other < kKeyboardKeyIds; ++other) {
        if (other != id) {
            EXPECT_EQ(kb_->reactiveIntensity(other), 0) << other;
        }
    }
}

TEST_F(KeyboardDeviceTest, KeyPressInAStaticModeLightsNothing) {
    auto light = kb_->profileData().ReadLightInfo();
    light.selectItem = 18;
    kb_->profileData().WriteLightInfo(light);
    kb_->loadLighting();
    const int id = kb_->keyMaps().idAtPosition(0x12);
    ASSERT_TRUE(emu_->keyboard().notifyKeyPressed(0x12));
    // Let the notification arrive and be handled.
    QTest::qWait(200);
    EXPECT_EQ(kb_->reactiveIntensity(id), 0);
}

TEST_F(KeyboardDeviceTest, KeyPicturesShowTheAssignedNames) {
    auto list = keys();
    list[43].current.code = {0x20, 0x00, 0x04};  // Q becomes A
    saveKeys(list);
    kb_->loadProfile();
    kb_->refreshPage();
    ASSERT_NE(kb_->keyControl(43), nullptr);
    EXPECT_EQ(kb_->keyControl(43)->text(), kb_->keyName(64));
    EXPECT_FALSE(kb_->keyName(64).isEmpty());
    EXPECT_NE(kb_->keyName(64), QStringLiteral("keyboard_key_A"));  // translated
}

TEST_F(KeyboardDeviceTest, TheKeyPictureAtAFixedEffectStepLooksAsTheKeysPaintIt) {
    // One still step of a rainbow over every LED, held while both ways of drawing it run:
    // the picture over the keys and, with it out of the way, the keys painting themselves.
    kb_->preview()->setPaused(true);
    QTest::qWait(100);
    for (int led = 0; led < kb_->ledCount(); ++led) {
        const QColor c = QColor::fromHsv((led * 23) % 360, 255, 60 + (led * 37) % 196);
        kb_->setKeyColour(
            led, static_cast<uint32_t>(c.red() | c.green() << 8 | c.blue() << 16) | 0xff000000u);
    }
    kb_->renderColours();
    QWidget* panel = find("SelectPanel");
    ASSERT_NE(panel, nullptr);
    auto* picture = ui::DevicePicture::of(panel);
    ASSERT_NE(picture, nullptr);
    const QRect area(panel->mapTo(panel->window(), QPoint()), panel->size());
    const QImage drawn =
        panel->window()->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    picture->hide();
    const QImage painted =
        panel->window()->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    picture->show();
    ASSERT_EQ(drawn.size(), painted.size());
    int most = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb a = drawn.pixel(x, y);
            const QRgb b = painted.pixel(x, y);
            most = std::max({most, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                             std::abs(qBlue(a) - qBlue(b))});
        }
    }
    EXPECT_LE(most, 2);
    // The step is lit: the two pictures are not both of dark keys.
    EXPECT_NE(drawn.pixelColor(kb_->lightControl(20)->geometry().topLeft() + QPoint(1, 18)),
              drawn.pixelColor(kb_->lightControl(60)->geometry().topLeft() + QPoint(1, 18)));
}

TEST_F(KeyboardDeviceTest, NothingIsDrawnOrSteppedWhileTheWindowIsMinimisedOrThePageAway) {
    // The factory wave moves all the time.
    auto* picture = ui::DevicePicture::of(find("SelectPanel"));
    ASSERT_NE(picture, nullptr);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    const auto moving = [&] {
        const uint64_t steps = kb_->preview()->steps();
        const uint64_t frames = picture->counters().frames;
        QTest::qWait(300);
        return kb_->preview()->steps() > steps && picture->counters().frames > frames;
    };
    const auto still = [&] {
        QTest::qWait(100);  // a frame already under way ends
        const uint64_t steps = kb_->preview()->steps();
        const uint64_t frames = picture->counters().frames;
        QTest::qWait(300);
        return kb_->preview()->steps() == steps && picture->counters().frames == frames &&
               !kb_->timerPending(timer::kRender);
    };
    ASSERT_TRUE(picture->seen());
    EXPECT_TRUE(moving());

    window_->showMinimized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !picture->seen(); }, 1000));
    EXPECT_TRUE(still());
    window_->showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return picture->seen(); }, 1000));
    EXPECT_TRUE(moving());

    // The system settings page hides the picture; so does a covering window, as the X
    // server reports it.
    kb_->showFunctionPage(page::kSystem);
    EXPECT_FALSE(picture->seen());
    EXPECT_TRUE(still());
    kb_->showFunctionPage(page::kLighting);
    EXPECT_TRUE(picture->seen());
    EXPECT_TRUE(moving());
    picture->setCovered(true);
    EXPECT_TRUE(still());
    picture->setCovered(false);
    EXPECT_TRUE(moving());
}

TEST_F(KeyboardDeviceTest, AStillPictureStopsTheFrameTimerUntilTheColoursChange) {
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    // A still effect: once nothing moved for a second the page stops looking.
    auto light = kb_->profileData().ReadLightInfo();
    light.selectItem = 18;
    light.multiColor = 0;
    kb_->applyLightChange(light);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !kb_->timerPending(timer::kRender); }, 3000));
    QTest::qWait(200);
    EXPECT_FALSE(kb_->timerPending(timer::kRender));

    // A change from another thread (as the preview or the synchronised lighting make
    // them) wakes it, and the picture shows the change.
    std::thread([&] { kb_->setKeyColour(0, 0xff123456u); }).join();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return kb_->lightControl(0)->lightColour() ==
                   ui::CDeviceKeyButtonUI::LightColour{0x56, 0x34, 0x12, 0xff};
        },
        1000));
    EXPECT_TRUE(kb_->timerPending(timer::kRender));
}

TEST_F(KeyboardDeviceTest, ChangingASettingOnThePageWritesTheKeyboard) {
    QWidget* option = find("polling_rate_option_5");
    ASSERT_NE(option, nullptr);
    ui::SetSelected(option, true, true);
    waitForDeviceWork();
    EXPECT_EQ(block(0)[block::kPollingRate], 5);
    EXPECT_EQ(kb_->profileData().CurrentKeyboardSettings().pollingRate, 5);
    ui::SetSelected(find("winlockflag_option"), true, true);
    waitForDeviceWork();
    EXPECT_EQ(block(0)[block::kWinLock], 1);
    ui::SetSelected(find("dormancy_set_option_4"), true, true);
    waitForDeviceWork();
    EXPECT_EQ(block(0)[block::kSleep], 0xFF);
    EXPECT_EQ(block(0)[block::kSleep + 1], 0xFF);
    // Host-only settings are kept in the profile and never reach the keyboard.
    const auto before = block(0);
    ui::SetSelected(find("repeat_delay_check_2"), true, true);
    waitForDeviceWork();
    EXPECT_EQ(kb_->profileData().CurrentKeyboardSettings().repeatDelay, 2);
    EXPECT_EQ(block(0), before);
    // All of it was saved.
    const Json::Value file = profileFile();
    const Json::Value& system =
        profile::Member(profile::Element(profile::Member(file, "Device"), 0), "SystemStages");
    EXPECT_EQ(profile::IntOf(profile::Member(system, "PollingRate")), 5);
    EXPECT_EQ(profile::IntOf(profile::Member(system, "RepeatDelay")), 2);
    EXPECT_EQ(profile::IntOf(profile::Member(system, "Sleep")), 4);
}

TEST_F(KeyboardDeviceTest, TheProfileStripNamesTheProfileTheKeyboardLoads) {
    panels::CDeviceProfileUI* strip = kb_->profilePanel();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->objectName(), QStringLiteral("DeviceProfileItem"));
    EXPECT_EQ(strip->model().DeviceKind(), 1);
    EXPECT_EQ(strip->SelectedTab(), 1);
    EXPECT_TRUE(find("cursor_Op_tab")->isHidden());
    EXPECT_FALSE(find("system_Op_tab")->isHidden());
    EXPECT_EQ(strip->GetProfileCount(), 1);
    EXPECT_EQ(kb_->profileName(), strip->GetProfilePath(0));

    // A second profile with another polling rate, chosen on the strip.
    ASSERT_EQ(strip->AddProfile(), profile::ProfileResult::Done);
    const std::string second = strip->GetProfilePath(1);
    Json::Value file = profile::ReadJsonFile(second);
    file["Device"][0]["SystemStages"]["PollingRate"] = 2;
    ASSERT_TRUE(profile::WriteJsonFile(file, second));
    EXPECT_EQ(kb_->loadProfile(), 1);
    EXPECT_EQ(kb_->profileName(), strip->GetProfilePath(0));  // added, not selected
    ASSERT_NE(kb_->profileData().CurrentKeyboardSettings().pollingRate, 2);
    ASSERT_NE(block(0)[block::kPollingRate], 2);

    ASSERT_TRUE(strip->SelectProfile(1, false));
    EXPECT_EQ(kb_->loadProfile(), 1);
    EXPECT_EQ(kb_->profileName(), second);
    EXPECT_EQ(kb_->profileData().CurrentKeyboardSettings().pollingRate, 2);
    EXPECT_EQ(apply(), 0);
    EXPECT_EQ(block(0)[block::kPollingRate], 2);
}

class KeyboardReceiverTest : public KeyboardDeviceTest {
protected:
    const char* plugged() const override { return "keyboard-receiver"; }
};

TEST_F(KeyboardReceiverTest, StatusIsReadOnlyWhileTheKeyboardAnswers) {
    ASSERT_TRUE(reachable());
    wire_->clear();
    kb_->readStatus();
    waitForDeviceWork();
    // The commands sent, the page's presence checks (the receiver's query alone, every
    // 3 s) taken out: a query that no status read follows.
    const auto commands = [&] {
        std::vector<uint8_t> sent;
        for (const auto& chunk : halvex::testing::chunksOf(wire_->vendor('>'))) {
            sent.push_back(chunk.command);
        }
        std::vector<uint8_t> out;
        for (size_t i = 0; i < sent.size(); ++i) {
            const bool followed = i + 1 < sent.size() && sent[i + 1] == 0x1A;
            if (sent[i] != 0xAA || followed || (out.empty() && i + 1 == sent.size())) {
                out.push_back(sent[i]);
            }
        }
        return out;
    };
    EXPECT_EQ(commands(), (std::vector<uint8_t>{0xAA, 0x1A}));
    EXPECT_EQ(kb_->status()[3], 1);  // through the receiver
    EXPECT_EQ(kb_->status()[0], emu_->keyboard().battery());

    emu_->keyboard().setSwitchedOn(false);
    wire_->clear();
    kb_->readStatus();
    waitForDeviceWork();
    EXPECT_EQ(commands(), (std::vector<uint8_t>{0xAA}));
    EXPECT_FALSE(reachable());
}

}  // namespace
}  // namespace halvex::devices
