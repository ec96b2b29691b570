// Same mode and the synchronised effect over the emulated keyboard, mouse, mouse pad and
// headset, found through the main window's discovery.
#include "app/sync_lighting.h"

#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <string>
#include <thread>

#include "devices/block_lighting.h"
#include "devices/tervalin_usb_device.h"
#include "emulator/peripherals.h"
#include "lighting/tables.h"
#include "profile/json_access.h"
#include "profile/json_file.h"
#include "support/emulated_link.h"
#include "support/window_fixture.h"

namespace halvex::app {
namespace {

using namespace std::chrono_literals;
namespace blocklight = devices::blocklight;

// One row per device taking part: its kind row, the name it is plugged by, and its mode
// code for breathing.
struct Member {
    int kind;
    const char* name;
    uint8_t breathing;
};
// The keyboard's code for breathing is 3 and the others use 2, so copying the keyboard's code
// unchanged to the other devices would be noticed.
constexpr std::array kMembers = {Member{1, "keyboard", 3}, Member{0, "mouse", 2},
                                 Member{2, "mousepad", 2}, Member{3, "headset", 2}};
constexpr int kKeyboardKind = 1;

class SyncLightingTest : public test::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // The recorder is attached before any device is plugged in, so it sees the traffic from
        // the first exchange on.
        wire_ = std::make_unique<halvex::testing::WireRecorder>(*emu_->backend());
        for (const Member& m : kMembers) {
            emu_->plug(m.name);
        }
        settle();
        for (const Member& m : kMembers) {
            // A fatal failure in SetUp keeps the test body from running, so the tests use these
            // pages without checking them again.
            ASSERT_NE(page(m.kind), nullptr) << m.name;
            ASSERT_TRUE(page(m.kind)->synchronised()) << m.name;
        }
        sync_ = window_->syncLighting();
        ASSERT_NE(sync_, nullptr);
    }
    devices::CTervalinUSBDevice* page(int kind) const { return window_->devicePage(kind); }
    std::vector<uint8_t> block(const Member& m) {
        // Translates the plug name into the emulator's own kind, which need not equal the kind row
        // used for pages.
        return emu_->peripheral(emulator::peripheralSide(m.name)->kind).settingsBlock(0);
    }
    // The keyboard's lighting as the user left it, and the keyboard selected.
    void keyboardLighting(uint8_t mode) {
        auto* kb = page(kKeyboardKind);
        // The stored record is read first and then changed, so fields not named here keep their
        // values.
        profile::LightInfoRecord light = kb->basicProfile()->ReadLightInfo();
        light.selectItem = mode;
        light.light = 2;
        light.speed = 3;
        light.fx = 1;
        light.multiColor = 0;
        // Three different values, so swapped colour channels would show up in the comparisons.
        light.red = 0x21;
        light.green = 0x43;
        light.blue = 0x65;
        ASSERT_TRUE(kb->applyLightRecord(light));
        // Same mode takes its lighting from the selected device, so the keyboard has to be the
        // selected page.
        window_->deviceList()->userSelected(kKeyboardKind);
        ASSERT_EQ(window_->selectedPage(), kb);
    }
    std::vector<lighting::KeyColour> colours(int kind) const {
        std::vector<lighting::KeyColour> out;
        // Reads the colours from the page, one for each zone, which works even after the device
        // was unplugged.
        for (int led = 0; led < page(kind)->zoneCount(); ++led) {
            out.push_back(lighting::UnpackColour(page(kind)->getKeyColour(led)));
        }
        return out;
    }
    void choose(int kind, bool on) { window_->deviceList()->item(kind)->SetSynchro(on); }
    // Runs the thread until it has stepped `steps` more times, then holds it.
    void runSteps(uint64_t steps) {
        // The counter runs on over stops and starts, so the target is relative: after 20 steps, a
        // call with 10 waits for 30. The thread may pass the target before it is stopped, so tests
        // read its actual state instead of computing it from the step count.
        const uint64_t target = sync_->thread().steps() + steps;
        sync_->start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return sync_->thread().steps() >= target; }, 5000));
        sync_->stop();
    }

    std::unique_ptr<halvex::testing::WireRecorder> wire_;
    // Obtained from the window and valid only while that window exists.
    SyncLighting* sync_ = nullptr;
};

TEST_F(SyncLightingTest, SameModeWritesEachDevicesOwnCodeWithTheSelectedLighting) {
    keyboardLighting(3);  // breathing
    ASSERT_TRUE(window_->applySameMode());
    waitForDeviceWork();
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.name);
        const std::vector<uint8_t> b = block(m);
        EXPECT_EQ(b[blocklight::kMode], m.breathing);
        EXPECT_EQ(b[blocklight::kBrightness], 2);
        EXPECT_EQ(b[blocklight::kSpeed], 4 - 3);
        EXPECT_EQ(b[blocklight::kMultiColour], 0);
        EXPECT_EQ(b[blocklight::kRed], 0x21);
        EXPECT_EQ(b[blocklight::kGreen], 0x43);
        EXPECT_EQ(b[blocklight::kBlue], 0x65);
        // Saved in the device's profile and on its page.
        const Json::Value file = profile::ReadJsonFile(page(m.kind)->profileName());
        const Json::Value& light =
            profile::Member(profile::Element(profile::Member(file, "Device"), 0), "LightInfo");
        EXPECT_EQ(profile::IntOf(profile::Member(light, "SelectItem")), m.breathing);
        EXPECT_EQ(profile::IntOf(profile::Member(light, "Red")), 0x21);
        EXPECT_EQ(page(m.kind)->lightingState().mode, m.breathing);
        EXPECT_EQ(page(m.kind)->lightingState().speed, 3);
    }
    EXPECT_EQ(sync_->parameters().load(), (lighting::SyncSettings{lighting::synceffect::kBreathing,
                                                                  2, 3, 1, 0, 0x21, 0x43, 0x65}));
}

TEST_F(SyncLightingTest, SameModeOutsideTheTableChangesNothing) {
    keyboardLighting(5);
    // The snapshots are taken after keyboardLighting() has done its own writing, and the recorder
    // is cleared for the same reason. What is found afterwards can only come from applySameMode().
    const auto before = sync_->parameters().load();
    std::vector<std::vector<uint8_t>> blocks;
    for (const Member& m : kMembers) {
        blocks.push_back(block(m));
    }
    wire_->clear();
    EXPECT_FALSE(window_->applySameMode());
    EXPECT_TRUE(wire_->vendor('>').empty());
    for (size_t i = 0; i < kMembers.size(); ++i) {
        EXPECT_EQ(block(kMembers[i]), blocks[i]) << kMembers[i].name;
    }
    EXPECT_EQ(sync_->parameters().load(), before);
}

TEST_F(SyncLightingTest, SynchronisedDevicesTakeTheCommonColourInStep) {
    // Nobody chose to synchronise: one look a second.
    const uint64_t idleStart = sync_->thread().passes();
    QTest::qWait(2100);
    // At one look a second, 2.1 seconds hold two or three passes, depending on where the first one
    // falls.
    EXPECT_LE(sync_->thread().passes() - idleStart, 3u);
    EXPECT_EQ(sync_->thread().steps(), 0u);

    for (const Member& m : kMembers) {
        choose(m.kind, true);
        EXPECT_TRUE(page(m.kind)->commandLink().synchronisedLighting()) << m.name;
    }
    // The thread is stopped before the parameters are stored, so each step counted from here uses
    // the same colour and speed.
    sync_->stop();
    sync_->parameters().store({lighting::synceffect::kBreathing, 4, 4, 1, 0, 10, 20, 30});
    runSteps(20);
    // Every LED of every device shows the colour of the last step.
    const uint8_t phase = sync_->thread().effectState().phase;
    // The red, green and blue values stay as set, and the breathing lies in the fourth value
    // alone: a curve value of 128 gives 255 * 128 / 256 = 127.
    const lighting::KeyColour common{
        10, 20, 30, static_cast<uint8_t>(255 * lighting::kBreathCurve[phase] / 256)};
    for (const Member& m : kMembers) {
        const auto shown = colours(m.kind);
        ASSERT_FALSE(shown.empty()) << m.name;
        for (size_t led = 0; led < shown.size(); ++led) {
            // ASSERT ends the test at the first wrong LED, which avoids one failure for each LED
            // of a device.
            ASSERT_EQ(shown[led], common) << m.name << " LED " << led;
        }
    }

    // The pad's page changes its mode: the others go on without it.
    page(2)->setSyncLighting(false);
    const auto padColours = colours(2);
    runSteps(10);
    EXPECT_EQ(colours(2), padColours);
    // The mouse now serves as the reference, since the pad no longer takes part. The keyboard must
    // match it exactly, which shows the two are still in step.
    const auto mouseNow = colours(0);
    for (const auto& c : colours(kKeyboardKind)) {
        ASSERT_EQ(c, mouseNow[0]);
    }
    // Guards against a standstill: devices that had all stopped would also match each other.
    EXPECT_NE(mouseNow[0], common);

    // The mouse goes away while synchronised: the keyboard goes on.
    emu_->unplug("mouse");
    // Unplugging is noticed with a delay, so the snapshot waits until the link is closed and no
    // further step can reach the mouse.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page(0)->commandLink().isOpen(); }, 3000));
    const auto mouseColours = colours(0);
    const auto keyboardColours = colours(kKeyboardKind);
    runSteps(10);
    EXPECT_EQ(colours(0), mouseColours);
    EXPECT_NE(colours(kKeyboardKind), keyboardColours);
}

// Speed 4 steps on every counted tick (64 a second), speed 0 on every eighth.
TEST_F(SyncLightingTest, BreathingPaceFollowsTheSpeedLevel) {
    for (const Member& m : kMembers) {
        choose(m.kind, true);
    }
    sync_->stop();
    const auto stepsInOneSecond = [&](uint8_t speed) {
        sync_->parameters().store({lighting::synceffect::kBreathing, 4, speed, 1, 0, 1, 2, 3});
        // The counter is cumulative, so the pace is the difference between the readings before the
        // start and after the stop.
        const uint64_t before = sync_->thread().steps();
        sync_->start();
        // Sleeping blocks this thread's event loop, so the steps counted here come from the
        // lighting thread alone.
        std::this_thread::sleep_for(1s);
        sync_->stop();
        return sync_->thread().steps() - before;
    };
    const uint64_t fast = stepsInOneSecond(4);
    const uint64_t slow = stepsInOneSecond(0);
    // One second at 64 ticks gives about 64 steps at speed 4 and 64 / 8 = 8 at speed 0. The upper
    // limits leave room for a tick or two at the edges, and the lower ones allow for a busy
    // machine.
    EXPECT_GE(fast, 40u);
    EXPECT_LE(fast, 66u);
    EXPECT_GE(slow, 6u);
    EXPECT_LE(slow, 9u);
}

}  // namespace
}  // namespace halvex::app
