// The synchronised-lighting thread over devices that record what they are sent.
#include "lighting/sync_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace halvex::lighting {
namespace {

using namespace std::chrono_literals;

struct Sent {
    std::string device;
    int zone;
    SyncColour colour;

    bool operator==(const Sent&) const = default;
};

// Every device writes into one log, so that the order across devices shows.
struct Log {
    std::mutex mutex;
    std::vector<Sent> sent;
};

class RecordingTarget : public SyncTarget {
public:
    RecordingTarget(std::string name, int zones, Log& log)
        : name_(std::move(name)), zones_(zones), log_(log) {}
    bool followsSync() const override { return open.load() && flag.load(); }
    int zoneCount() const override { return zones_; }
    void setZoneColour(int zone, const SyncColour& colour) override {
        std::lock_guard lock(log_.mutex);
        log_.sent.push_back({name_, zone, colour});
        ++calls;
    }

    std::atomic<bool> open{true};
    std::atomic<bool> flag{true};
    std::atomic<int> calls{0};

private:
    std::string name_;
    int zones_;
    Log& log_;
};

class SyncThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order the colour goes out in: mouse, mouse pad, headset, keyboard.
        thread_.setTargets({&mouse_, &pad_, &headset_, &keyboard_});
    }
    std::vector<Sent> sent() {
        std::lock_guard lock(log_.mutex);
        return log_.sent;
    }
    void breathe(uint8_t speed) {
        parameters_.store({synceffect::kBreathing, 4, speed, 1, 0, 1, 2, 3});
    }

    Log log_;
    RecordingTarget mouse_{"mouse", 2, log_};
    RecordingTarget pad_{"pad", 3, log_};
    RecordingTarget headset_{"headset", 1, log_};
    RecordingTarget keyboard_{"keyboard", 2, log_};
    std::array<RecordingTarget*, 4> all_{&mouse_, &pad_, &headset_, &keyboard_};
    SyncParameters parameters_;
    SyncLightingThread thread_{parameters_};
};

TEST_F(SyncThreadTest, EveryZoneOfEveryFollowingDeviceInTurn) {
    pad_.flag = false;
    const SyncColour c{9, 8, 7, 6};
    thread_.sendSyncColour(c);
    const std::vector<Sent> expected = {{"mouse", 0, c},
                                        {"mouse", 1, c},
                                        {"headset", 0, c},
                                        {"keyboard", 0, c},
                                        {"keyboard", 1, c}};
    EXPECT_EQ(sent(), expected);
}

// Counted ticks between steps: breathing at speed 4 steps on every tick, at speed 0 on
// every eighth; ticks counted together add up.
TEST_F(SyncThreadTest, BreathingStepsAtThePaceOfItsSpeed) {
    struct Case {
        uint8_t speed;
        std::vector<uint64_t> elapsed;  // one pass each
        std::vector<bool> stepped;
    };
    for (const Case& c : {
             Case{4, {1, 1, 1, 1}, {true, true, true, true}},
             Case{0,
                  {1, 1, 1, 1, 1, 1, 1, 1, 1},
                  {false, false, false, false, false, false, false, true, false}},
             Case{0, {3, 4, 1, 8}, {false, false, true, true}},
             Case{2, {1, 1, 1, 1, 2, 2}, {false, false, false, true, false, true}},
         }) {
        SCOPED_TRACE("speed " + std::to_string(c.speed));
        SyncLightingThread thread(parameters_);
        thread.setTargets({&mouse_});
        breathe(c.speed);
        for (size_t i = 0; i < c.elapsed.size(); ++i) {
            EXPECT_EQ(thread.advance(c.elapsed[i], 0), c.stepped[i]) << "pass " << i;
        }
        const auto steps =
            static_cast<uint64_t>(std::count(c.stepped.begin(), c.stepped.end(), true));
        EXPECT_EQ(thread.steps(), steps);
        EXPECT_EQ(thread.effectState().phase, steps);  // one curve entry a step
    }
}

TEST_F(SyncThreadTest, RunningDevicesTakeTheSameColoursInStep) {
    breathe(4);
    thread_.start();
    const auto waitFor = [](auto condition) {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (!condition() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(5ms);
        }
        return condition();
    };
    ASSERT_TRUE(waitFor([&] { return thread_.steps() >= 10; }));

    // One device leaves: the others go on, it gets nothing more.
    pad_.flag = false;
    const uint64_t stepsThen = thread_.steps();
    ASSERT_TRUE(waitFor([&] { return thread_.steps() >= stepsThen + 5; }));
    const int padCalls = pad_.calls.load();
    // Another one goes away altogether.
    keyboard_.open = false;
    const uint64_t stepsLater = thread_.steps();
    ASSERT_TRUE(waitFor([&] { return thread_.steps() >= stepsLater + 5; }));
    const int keyboardCalls = keyboard_.calls.load();
    const uint64_t stepsLast = thread_.steps();
    ASSERT_TRUE(waitFor([&] { return thread_.steps() >= stepsLast + 3; }));
    thread_.stop();

    EXPECT_EQ(pad_.calls.load(), padCalls);
    EXPECT_EQ(keyboard_.calls.load(), keyboardCalls);
    // Each step reached every following zone with one colour, mouse first, the phase one
    // curve entry on from the step before.
    const std::vector<Sent> log = sent();
    std::vector<SyncColour> mouseColours;
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].device == "mouse" && log[i].zone == 0) {
            mouseColours.push_back(log[i].colour);
            // The rest of the step follows with the same colour.
            for (size_t j = i + 1; j < log.size() && log[j].device != "mouse"; ++j) {
                EXPECT_EQ(log[j].colour, log[i].colour) << "entry " << j;
            }
        }
    }
    ASSERT_GE(mouseColours.size(), 20u);
    // Curve entries 1, 2, 3, 4 at level 4 (255 x entry / 256).
    EXPECT_EQ(mouseColours[0].brightness, 0);
    EXPECT_EQ(mouseColours[1].brightness, 1);
    EXPECT_EQ(mouseColours[2].brightness, 2);
    EXPECT_EQ(mouseColours[3].brightness, 3);
    EXPECT_EQ(headset_.calls.load(), static_cast<int>(mouseColours.size()));
}

TEST_F(SyncThreadTest, NobodyFollowingLooksOnceASecondAndWakesOnAJoin) {
    for (RecordingTarget* t : all_) {
        t->flag = false;
    }
    breathe(4);
    thread_.start();
    std::this_thread::sleep_for(2500ms);
    const uint64_t idlePasses = thread_.passes();
    EXPECT_GE(idlePasses, 2u);
    EXPECT_LE(idlePasses, 4u);  // at 0, 1 and 2 s, with a little slack
    EXPECT_EQ(thread_.steps(), 0u);

    // A device joins and says so: steps start without waiting for the next look.
    const auto joined = std::chrono::steady_clock::now();
    keyboard_.flag = true;
    thread_.wake();
    while (keyboard_.calls.load() == 0 && std::chrono::steady_clock::now() - joined < 2s) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_GT(keyboard_.calls.load(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - joined, 500ms);

    // Stopping cuts the wait short, idle or not.
    keyboard_.flag = false;
    std::this_thread::sleep_for(50ms);
    const auto stopping = std::chrono::steady_clock::now();
    thread_.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 200ms);
    EXPECT_FALSE(thread_.running());
}

TEST_F(SyncThreadTest, ReplacingTheDevicesWhileRunning) {
    breathe(4);
    thread_.start();
    for (int i = 0; i < 50; ++i) {
        thread_.setTargets({&mouse_, &keyboard_});
        thread_.setTargets({&mouse_, &pad_, &headset_, &keyboard_});
        std::this_thread::sleep_for(1ms);
    }
    thread_.setTargets({});
    const int mouseCalls = mouse_.calls.load();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(mouse_.calls.load(), mouseCalls);  // let go of at once
    thread_.stop();
}

}  // namespace
}  // namespace halvex::lighting
