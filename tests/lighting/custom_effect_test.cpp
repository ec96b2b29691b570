// The player of the user-made effects, on the keyboard (every mode without a step of its
// own), on the mouse (every mode past its list), and along the LEDs of the mouse pad and
// the headset (mode 5 and the modes past off).
#include "lighting/custom_effect.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "lighting/effect_test_colours.h"
#include "lighting/headset_effects.h"
#include "lighting/keyboard_effects.h"
#include "lighting/mouse_effects.h"
#include "lighting/mousepad_effects.h"

namespace halvex::lighting {
namespace {

// Six steps, one of each kind the player knows and one it does not (3): kind, brightness,
// speed, direction, multicolour, red, green, blue, milliseconds.
const std::array<CustomStep, 6> kSteps = {{
    {0, 4, 2, 0, 0, 10, 20, 30, 300},    // breathing
    {4, 3, 4, 1, 1, 0, 0, 0, 200},       // wave with wheel colours, the other way
    {5, 2, 3, 0, 0, 0, 0, 0, 150},       // spectrum
    {2, 4, 0, 0, 1, 0, 0, 0, 400},       // flash with wheel colours
    {4, 4, 1, 0, 0, 200, 100, 50, 100},  // wave of the step's colour
    {3, 4, 4, 0, 0, 1, 2, 3, 100},       // unknown: the colours stay
}};

struct Case {
    int passes;
    int index;  // the step playing after them
    std::vector<KeyColour> colours;
};

// Pass n of the preview thread runs at tick n (1/64 s); the device's speed is 2.
template <size_t kCount>
void ExpectPlayed(const EffectMode& mode, const std::vector<Case>& cases,
                  const std::vector<size_t>& entries) {
    for (const Case& c : cases) {
        SCOPED_TRACE("passes " + std::to_string(c.passes));
        LightingState state;
        state.mode = 40;
        state.speed = 2;
        state.brightness = 1;  // the steps' own brightness counts
        AnimationState anim;
        SetCustomEffect(anim, kSteps);
        std::array<KeyColour, kCount> colours;
        colours.fill(kUntouched);
        for (int pass = 1; pass <= c.passes; ++pass) {
            anim.ticks = static_cast<uint64_t>(pass);
            EXPECT_TRUE(mode.step(state, anim, colours));
        }
        EXPECT_EQ(anim.playback.index, c.index);
        ASSERT_EQ(entries.size(), c.colours.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(colours[entries[i]], c.colours[i])
                << "entry " << entries[i] << ": " << Show(colours[entries[i]]);
        }
    }
}

TEST(CustomEffect, TheKeyboardPlaysTheStepsInTurn) {
    // Worked in a separate model of the player. Keys 0, 51, 16, 120 and 125; the wave
    // runs over the grid's columns.
    // clang-format off
    const std::vector<Case> cases = {
        {10, 0, {{10, 20, 30, 1}, {10, 20, 30, 1}, {10, 20, 30, 1}, {10, 20, 30, 1}, {10, 20, 30, 1}}},
        {25, 1, {{255, 73, 0, 195}, {0, 77, 255, 195}, {0, 255, 0, 195}, {255, 0, 24, 195}, {0, 8, 255, 195}}},
        {40, 2, {{255, 119, 0, 135}, {255, 119, 0, 135}, {255, 119, 0, 135}, {255, 119, 0, 135}, {255, 119, 0, 135}}},
        {60, 3, {{255, 65, 0, 255}, {255, 65, 0, 255}, {255, 65, 0, 255}, {255, 65, 0, 255}, {255, 65, 0, 255}}},
        {80, 5, {{200, 100, 50, 52}, {200, 100, 50, 52}, {200, 100, 50, 187}, {200, 100, 50, 169}, {200, 100, 50, 23}}},
        {100, 0, {{10, 20, 30, 181}, {10, 20, 30, 181}, {10, 20, 30, 181}, {10, 20, 30, 181}, {10, 20, 30, 181}}},
        {110, 1, {{227, 0, 255, 195}, {4, 255, 0, 195}, {255, 57, 0, 195}, {14, 0, 255, 195}, {0, 255, 32, 195}}},
    };
    // clang-format on
    ExpectPlayed<170>(KeyboardMode(28), cases, {0, 51, 16, 120, 125});
}

TEST(CustomEffect, TheMousePlaysTheStepsOverItsLedGroups) {
    // LEDs 0 and 13 (group 0), 1 (group 1), 6, 14 and 7 (group 6).
    // clang-format off
    const std::vector<Case> cases = {
        {10, 0, {{10, 20, 30, 1}, {10, 20, 30, 1}, {10, 20, 30, 1}, {10, 20, 30, 1}, {10, 20, 30, 1}, {10, 20, 30, 1}}},
        {25, 1, {{255, 0, 24, 195}, {255, 0, 24, 195}, {255, 7, 0, 195}, {0, 255, 0, 195}, {0, 255, 0, 195}, {0, 255, 0, 195}}},
        {40, 2, {{255, 119, 0, 135}, {255, 119, 0, 135}, {255, 119, 0, 135}, {255, 119, 0, 135}, {255, 119, 0, 135}, {255, 119, 0, 135}}},
        {60, 3, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
        {80, 5, {{200, 100, 50, 169}, {200, 100, 50, 169}, {200, 100, 50, 103}, {200, 100, 50, 187}, {200, 100, 50, 187}, {200, 100, 50, 187}}},
        {100, 0, {{10, 20, 30, 181}, {10, 20, 30, 181}, {10, 20, 30, 181}, {10, 20, 30, 181}, {10, 20, 30, 181}, {10, 20, 30, 181}}},
        {110, 1, {{14, 0, 255, 195}, {14, 0, 255, 195}, {89, 0, 255, 195}, {255, 57, 0, 195}, {255, 57, 0, 195}, {255, 57, 0, 195}}},
    };
    // clang-format on
    ExpectPlayed<15>(MouseMode(12), cases, {0, 13, 1, 6, 14, 7});
}

TEST(CustomEffect, FlashTogglesByTheDevicesSpeedRow) {
    // One flash step with wheel colours: the keyboard's speed row is 10, 8, 5, 3, 1, so
    // at speed 4 the phase toggles every 200 ms (13 ticks, the first tick past 12.8), at
    // speed 0 every 2 s (128 ticks). The colour is fixed at each toggle: wheel entry
    // position + 14 (the position moves one a pass).
    struct Toggle {
        int tick;
        KeyColour colour;
    };
    struct Case {
        int speed;
        int ticks;  // watched
        std::vector<Toggle> toggles;
    };
    for (const Case& c : {
             Case{4,
                  100,
                  {{1, {255, 65, 0, 255}},
                   {14, {0, 0, 0, 0}},
                   {27, {134, 255, 0, 255}},
                   {40, {0, 0, 0, 0}},
                   {53, {0, 255, 7, 255}},
                   {66, {0, 0, 0, 0}},
                   {79, {0, 255, 227, 255}},
                   {92, {0, 0, 0, 0}}}},
             Case{0, 200, {{1, {255, 65, 0, 255}}, {129, {0, 0, 0, 0}}}},
         }) {
        LightingState state;
        state.speed = static_cast<uint8_t>(c.speed);
        AnimationState anim;
        const CustomStep flash{2, 4, 4, 0, 1, 0, 0, 0, 100000};
        SetCustomEffect(anim, std::span(&flash, 1));
        std::array<KeyColour, 170> colours;
        colours.fill(kUntouched);
        std::vector<Toggle> toggles;
        for (int tick = 1; tick <= c.ticks; ++tick) {
            anim.ticks = static_cast<uint64_t>(tick);
            const KeyColour before = colours[0];
            KeyboardMode(0).step(state, anim, colours);
            if (tick == 1 || !(colours[0] == before)) {
                toggles.push_back({tick, colours[0]});
            }
        }
        SCOPED_TRACE(c.speed);
        ASSERT_GE(toggles.size(), c.toggles.size());
        for (size_t i = 0; i < c.toggles.size(); ++i) {
            EXPECT_EQ(toggles[i].tick, c.toggles[i].tick) << i;
            EXPECT_EQ(toggles[i].colour, c.toggles[i].colour) << i;
        }
        EXPECT_EQ(toggles.size(), c.toggles.size());
    }
}

// The mouse pad (15 LEDs) and the headset (13) play the custom effect in mode 5 and past
// off, on every pass: each step for just over its time, then the next, over and over; a
// wave runs along the LEDs, 12 wheel entries apart; without steps every LED is dark.
TEST(CustomEffect, PadAndHeadsetPlayItAlongTheirLeds) {
    struct Kind {
        const char* name;
        const EffectMode& (*mode)(int);
        size_t leds;
        std::vector<int> modes;
    };
    const KeyColour first{1, 2, 3, 255};
    const KeyColour second{4, 5, 6, 195};
    const std::array<CustomStep, 2> steps = {{
        {1, 4, 4, 0, 0, 1, 2, 3, 1000},  // static, one second
        {1, 3, 4, 0, 0, 4, 5, 6, 500},   // static, half a second
    }};
    for (const Kind& k : {Kind{"pad", MousePadMode, kMousePadLeds, {5, 9, 40}},
                          Kind{"headset", HeadsetMode, 13, {5, 9, 12}}}) {
        for (const int m : k.modes) {
            SCOPED_TRACE(std::string(k.name) + " mode " + std::to_string(m));
            const EffectMode& mode = k.mode(m);
            ASSERT_NE(mode.step, nullptr);
            EXPECT_EQ(mode.thresholds, (SpeedThresholds{0, 0, 0, 0, 0}));
            LightingState state;
            state.mode = static_cast<uint8_t>(m);
            AnimationState anim;
            std::vector<KeyColour> colours(k.leds, kUntouched);
            EXPECT_FALSE(mode.step(state, anim, colours));
            EXPECT_EQ(colours, std::vector<KeyColour>(k.leds, KeyColour{}));

            // Pass n at tick n of 1/64 s: a step gives way at the end of the first pass
            // that finds more than its time passed since it began, and the next shows
            // from the pass after: the first began at tick 1 and gives way at tick 66
            // ((66 - 1) x 1000 / 64 > 1000), the second at 99 ((99 - 66) x 1000 / 64 >
            // 500), the first again at 164 and the second at 197.
            SetCustomEffect(anim, steps);
            std::vector<int> changes;
            KeyColour shown = kUntouched;
            for (int tick = 1; tick <= 200; ++tick) {
                anim.ticks = static_cast<uint64_t>(tick);
                EXPECT_TRUE(mode.step(state, anim, colours));
                ASSERT_EQ(colours, std::vector<KeyColour>(k.leds, colours[0]));
                if (!(colours[0] == shown)) {
                    shown = colours[0];
                    changes.push_back(tick);
                    EXPECT_EQ(shown, changes.size() % 2 == 1 ? first : second);
                }
            }
            EXPECT_EQ(changes, (std::vector<int>{1, 67, 100, 165, 198}));

            // A wave: after its first pass at position 1, d = 2 and LED i shows wheel
            // entry 2 + 12 i, or the step's colour at W[2 + 12 (i + 1)].
            for (const uint8_t multi : {1, 0}) {
                const CustomStep wave{4, 4, 4, 0, multi, 50, 60, 70, 1000};
                SetCustomEffect(anim, std::span(&wave, 1));
                anim.restart();
                anim.ticks = 1;
                mode.step(state, anim, colours);
                for (size_t i = 0; i < k.leds; ++i) {
                    const Rgb& w = kColourWheel[(2 + 12 * i) % kWheelSize];
                    const KeyColour expected =
                        multi != 0
                            ? KeyColour{w.red, w.green, w.blue, 255}
                            : KeyColour{50, 60, 70,
                                        static_cast<uint8_t>(
                                            255 * kWaveTable[(2 + 12 * (i + 1)) % kWaveSize] >> 8)};
                    EXPECT_EQ(colours[i], expected) << "LED " << i << " multicolour " << int{multi};
                }
            }
        }
    }
}

TEST(CustomEffect, NoStepsDarkenAndTooManyAreCut) {
    LightingState state;
    AnimationState anim;
    std::array<KeyColour, 170> colours;
    colours.fill(kUntouched);
    EXPECT_FALSE(KeyboardMode(0).step(state, anim, colours));
    EXPECT_EQ(colours[0], (KeyColour{}));
    EXPECT_EQ(colours[125], (KeyColour{}));
    EXPECT_EQ(colours[126], kUntouched);  // past the lit keys

    std::vector<CustomStep> many(kMaxCustomSteps + 10, CustomStep{1, 4, 4, 0, 0, 1, 2, 3, 0});
    many[kMaxCustomSteps - 1].red = 77;  // the last one kept
    many.back().red = 99;                // cut
    SetCustomEffect(anim, many);
    EXPECT_EQ(anim.custom.count, kMaxCustomSteps);
    // Zero milliseconds: the first pass takes the time, every later one plays a step and
    // moves on; after the last step the first comes again.
    for (size_t pass = 1; pass <= kMaxCustomSteps + 1; ++pass) {
        anim.ticks = pass;
        KeyboardMode(0).step(state, anim, colours);
    }
    EXPECT_EQ(anim.playback.index, 0);
    EXPECT_EQ(colours[51], (KeyColour{77, 2, 3, 255}));
}

}  // namespace
}  // namespace halvex::lighting
