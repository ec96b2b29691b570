// The synchronised effect's steps, pace and mode-code table.
#include "lighting/sync_effect.h"

#include <gtest/gtest.h>

#include <string>

namespace halvex::lighting {
namespace {

SyncSettings settings(uint8_t effect, uint8_t brightness, uint8_t speed, uint8_t direction,
                      uint8_t colourMode) {
    return {effect, brightness, speed, direction, colourMode, 10, 20, 30};
}

TEST(SyncEffect, StepsComeEveryCountOfTicksBySpeedLevel) {
    struct Case {
        uint8_t effect;
        uint8_t speed;
        uint8_t count;
    };
    for (const Case c : {
             Case{synceffect::kBreathing, 0, 8}, Case{synceffect::kBreathing, 1, 6},
             Case{synceffect::kBreathing, 2, 4}, Case{synceffect::kBreathing, 3, 2},
             Case{synceffect::kBreathing, 4, 1},
             Case{synceffect::kBreathing, 5, 0},  // levels past 4: every pass
             Case{synceffect::kOff, 14, 0},
             Case{synceffect::kColourCycle, 200, 0},  // past the table: its last level
             Case{synceffect::kBlinking, 0, 8},
             Case{9, 1, 6},  // an unknown effect paces as the last row
         }) {
        EXPECT_EQ(SyncStepCount(settings(c.effect, 4, c.speed, 1, 0)), c.count)
            << "effect " << int{c.effect} << " speed " << int{c.speed};
    }
}

TEST(SyncEffect, BreathingWalksTheCurveBothWays) {
    struct Case {
        uint8_t direction;
        uint8_t brightness;
        uint8_t colourMode;
        SyncEffectState before;
        uint8_t phase;  // after the step
        uint32_t wheel;
        SyncColour colour;
    };
    const auto at = [](uint8_t phase, uint32_t wheel) {
        SyncEffectState s;
        s.phase = phase;
        s.wheel = wheel;
        return s;
    };
    for (const Case c : {
             // Curve entry 21 is 36; level 2 is 135: 135 x 36 / 256 = 18.98, rounded down.
             Case{1, 2, 0, at(20, 0), 21, 0, {10, 20, 30, 18}},
             // The top of the curve, at level 3 (195): 195 x 255 / 256.
             Case{1, 3, 0, at(63, 0), 64, 0, {10, 20, 30, 194}},
             Case{0, 4, 0, at(65, 0), 64, 0, {10, 20, 30, 254}},
             // Forwards 127 is followed by 0, backwards 0 by 127: dark either way.
             Case{1, 4, 0, at(127, 5), 0, 5, {10, 20, 30, 0}},
             Case{0, 4, 0, at(0, 5), 127, 5, {10, 20, 30, 0}},
             // With the colour wheel, phases 0 and 1 each move it on by 16.
             Case{1, 4, 1, at(127, 0), 0, 16, {255, 81, 0, 0}},
             Case{1, 4, 1, at(0, 16), 1, 32, {248, 255, 0, 0}},
             Case{1, 4, 1, at(1, 32), 2, 32, {248, 255, 0, 1}},
             Case{1, 4, 1, at(127, 176), 0, 0, {255, 1, 0, 0}},  // 192 wraps to 0
             Case{0, 4, 1, at(2, 0), 1, 16, {255, 81, 0, 0}},
         }) {
        SCOPED_TRACE("phase " + std::to_string(c.before.phase) + " direction " +
                     std::to_string(c.direction) + " colour mode " + std::to_string(c.colourMode));
        SyncEffectState state = c.before;
        const auto colour = SyncStep(
            settings(synceffect::kBreathing, c.brightness, 4, c.direction, c.colourMode), state, 0);
        ASSERT_TRUE(colour);
        EXPECT_EQ(state.phase, c.phase);
        EXPECT_EQ(state.wheel, c.wheel);
        EXPECT_EQ(*colour, c.colour);
    }
}

TEST(SyncEffect, BlinkingTogglesAfterItsPeriod) {
    // Speed level 2 counts 4: a blink lasts 800 ms.
    const SyncSettings fixed = settings(synceffect::kBlinking, 1, 2, 0, 0);
    SyncEffectState state;
    state.lastBlinkMs = 1000;
    EXPECT_EQ(SyncStep(fixed, state, 1799), SyncColour{});  // still off
    EXPECT_FALSE(state.blinkOn);
    EXPECT_EQ(SyncStep(fixed, state, 1800), (SyncColour{10, 20, 30, 80}));
    EXPECT_TRUE(state.blinkOn);
    EXPECT_EQ(state.lastBlinkMs, 1800u);
    EXPECT_EQ(state.wheel, 14u);
    EXPECT_EQ(SyncStep(fixed, state, 2599), (SyncColour{10, 20, 30, 80}));
    EXPECT_EQ(SyncStep(fixed, state, 2600), SyncColour{});
    EXPECT_EQ(state.wheel, 28u);

    // With the wheel the lit half shows the entry it moved to; 182 + 14 passes the end.
    const SyncSettings wheel = settings(synceffect::kBlinking, 4, 4, 0, 1);
    SyncEffectState w;
    w.wheel = 182;
    EXPECT_EQ(SyncStep(wheel, w, 500), (SyncColour{255, 1, 0, 255}));
    EXPECT_EQ(w.wheel, 0u);
}

TEST(SyncEffect, StaticCycleAndOff) {
    SyncEffectState state;
    EXPECT_EQ(SyncStep(settings(synceffect::kStatic, 1, 0, 0, 1), state, 0),
              (SyncColour{10, 20, 30, 80}));
    EXPECT_EQ(SyncStep(settings(synceffect::kOff, 4, 0, 0, 1), state, 0), SyncColour{});
    EXPECT_EQ(state, SyncEffectState{});  // neither moves anything on

    state.cycle = 190;
    const SyncSettings cycle = settings(synceffect::kColourCycle, 4, 0, 0, 0);
    EXPECT_EQ(SyncStep(cycle, state, 0), (SyncColour{255, 0, 0, 255}));  // entry 191
    EXPECT_EQ(SyncStep(cycle, state, 0), (SyncColour{255, 1, 0, 255}));  // back to 0
    EXPECT_EQ(state.cycle, 0);
    // An effect outside the table sends nothing.
    EXPECT_FALSE(SyncStep(settings(5, 4, 0, 0, 0), state, 0));
}

TEST(SyncEffect, ModeCodesOfEachDeviceType) {
    struct Row {
        int type;
        std::array<uint8_t, synceffect::kCount> modes;
    };
    for (const Row r : {
             Row{1, {3, 18, 23, 2, 20}},
             Row{9, {3, 18, 23, 2, 20}},  // the keyboard through its receiver
             Row{2, {2, 3, 4, 1, 10}},
             Row{6, {2, 3, 4, 1, 10}},
             Row{3, {2, 3, 4, 1, 8}},
             Row{7, {2, 3, 4, 1, 8}},
         }) {
        for (uint8_t effect = 0; effect < synceffect::kCount; ++effect) {
            EXPECT_EQ(SyncModeOf(r.type, effect), r.modes[effect])
                << "type " << r.type << " effect " << int{effect};
            EXPECT_EQ(SyncEffectOf(r.type, r.modes[effect]), effect) << "type " << r.type;
        }
        EXPECT_FALSE(SyncModeOf(r.type, synceffect::kCount));
    }
    // Modes the others cannot show, and types without lighting.
    EXPECT_FALSE(SyncEffectOf(1, 5));
    EXPECT_FALSE(SyncEffectOf(1, 29));
    EXPECT_FALSE(SyncEffectOf(2, 11));
    EXPECT_FALSE(SyncEffectOf(3, 0));
    EXPECT_FALSE(SyncEffectOf(4, 2));
    EXPECT_FALSE(SyncModeOf(4, 0));
}

TEST(SyncEffect, ParametersReadBackAsStored) {
    SyncParameters parameters;
    EXPECT_EQ(parameters.load(), SyncSettings{});
    const SyncSettings s{2, 3, 4, 1, 1, 0xAB, 0xCD, 0xEF};
    parameters.store(s);
    EXPECT_EQ(parameters.load(), s);
}

}  // namespace
}  // namespace halvex::lighting
