// The preview thread's pace and its sleep: steps by the speed's threshold, a change shows
// at once, and nothing runs while the effect stands still or the device is away.
#include "lighting/preview_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace halvex::lighting {
namespace {

using namespace std::chrono_literals;

// Counts into key 0's red byte; moving or still as the test says.
bool g_moving = true;
bool countStep(const LightingState&, AnimationState& anim, std::span<KeyColour> colours) {
    ++anim.counters.position;
    colours[0].red = anim.counters.position;
    return g_moving;
}
void triggerStep(const LightingState&, AnimationState& anim, int key, int phase) {
    anim.reactive.intensity[static_cast<size_t>(key)] = static_cast<uint8_t>(phase);
}
void initStep(const LightingState& state, AnimationState& anim) {
    anim.counters.step = state.red;
}

const EffectMode& testModes(int mode) {
    static const EffectMode kPaced{countStep, initStep, triggerStep, {10, 8, 5, 3, 1}, false};
    static const EffectMode kEveryTick{countStep, nullptr, nullptr, {1, 0, 0, 0, 0}, true};
    static const EffectMode kTwoTicks{countStep, nullptr, nullptr, {2, 2, 2, 2, 2}, true};
    static const EffectMode kNoStep{};
    switch (mode) {
        case 1:
            return kPaced;
        case 30:
            return kEveryTick;
        case 29:
            return kTwoTicks;
        default:
            return kNoStep;
    }
}

class PreviewEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_moving = true;
        buffers_.setLedCount(4);
        engine_.setPaused(false);
        engine_.advance(0);  // the change of pause shows at once
    }
    LightingState state(int mode, int speed) {
        LightingState s;
        s.mode = static_cast<uint8_t>(mode);
        s.speed = static_cast<uint8_t>(speed);
        return s;
    }
    // Steps taken over `ticks` ticks, one tick at a time.
    int stepsOver(int ticks) {
        int steps = 0;
        for (int i = 0; i < ticks; ++i) {
            steps += engine_.advance(1) ? 1 : 0;
        }
        return steps;
    }
    ColourBuffers buffers_;
    PreviewEngine engine_{buffers_, &testModes, "test engine done"};
};

TEST_F(PreviewEngineTest, StepsAtTheThresholdOfTheSpeed) {
    struct Case {
        int mode, speed, ticks, steps;
    };
    // Speed 4 steps every tick and speed 0 every tenth; a threshold of 0 still waits for
    // the next tick; the music mode every second tick.
    for (const Case c : {Case{1, 4, 30, 30}, Case{1, 0, 30, 3}, Case{1, 2, 30, 6},
                         Case{30, 3, 20, 20}, Case{30, 0, 20, 20}, Case{29, 1, 20, 10}}) {
        engine_.setState(state(c.mode, c.speed));
        ASSERT_TRUE(engine_.advance(0));  // the new state shows at once
        EXPECT_EQ(stepsOver(c.ticks), c.steps) << "mode " << c.mode << " speed " << c.speed;
    }
}

TEST_F(PreviewEngineTest, APausedEngineLeavesTheColoursAlone) {
    engine_.setState(state(1, 4));
    engine_.advance(0);
    const uint32_t before = buffers_.getKeyColour(0);
    engine_.setPaused(true);
    EXPECT_EQ(stepsOver(20), 0);
    EXPECT_EQ(buffers_.getKeyColour(0), before);
    engine_.setPaused(false);
    EXPECT_TRUE(engine_.advance(0));
}

TEST_F(PreviewEngineTest, TriggerAndRestartReachTheModeUnderTheLock) {
    LightingState s = state(1, 4);
    s.red = 77;
    engine_.setState(s);
    engine_.triggerKey(5, 2);
    engine_.restartEffect();  // clears the trigger, runs the mode's initialiser
    buffers_.withFrame([](const ColourBuffers::Frame& frame) {
        EXPECT_EQ(frame.anim.reactive.intensity[5], 0);
        EXPECT_EQ(frame.anim.counters.step, 77);
        EXPECT_EQ(frame.previewMode, 1);
    });
    engine_.triggerKey(5, 1);
    buffers_.withFrame(
        [](const ColourBuffers::Frame& frame) { EXPECT_EQ(frame.anim.reactive.intensity[5], 1); });
    // A mode without a trigger ignores presses.
    engine_.setState(state(30, 4));
    engine_.triggerKey(6, 1);
    buffers_.withFrame(
        [](const ColourBuffers::Frame& frame) { EXPECT_EQ(frame.anim.reactive.intensity[6], 0); });
}

// The thread itself: a still effect costs no steps until something changes, and stopping
// is prompt whatever the thread waits for.
TEST_F(PreviewEngineTest, AStillEffectSleepsUntilAnInputChanges) {
    g_moving = false;
    engine_.setState(state(1, 4));
    engine_.start();
    const auto settled = std::chrono::steady_clock::now() + 2s;
    while (engine_.steps() == 0 && std::chrono::steady_clock::now() < settled) {
        std::this_thread::sleep_for(1ms);
    }
    std::this_thread::sleep_for(20ms);
    const uint64_t still = engine_.steps();
    ASSERT_GT(still, 0u);
    std::this_thread::sleep_for(150ms);  // ten ticks and more
    EXPECT_EQ(engine_.steps(), still);
    engine_.wake();
    const auto woken = std::chrono::steady_clock::now() + 2s;
    while (engine_.steps() == still && std::chrono::steady_clock::now() < woken) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(engine_.steps(), still + 1);
    const auto start = std::chrono::steady_clock::now();
    engine_.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
    EXPECT_FALSE(engine_.running());
}

TEST_F(PreviewEngineTest, AMovingEffectRunsOnItsOwnAndStopsPromptly) {
    engine_.setState(state(30, 4));  // every tick
    engine_.start();
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (engine_.steps() < 5 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_GE(engine_.steps(), 5u);
    const auto start = std::chrono::steady_clock::now();
    engine_.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
}

}  // namespace
}  // namespace halvex::lighting
