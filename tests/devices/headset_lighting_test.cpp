// The headset's wave, where the wheel and the wave table meet its 13 LEDs, and its
// running lights.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "lighting/basic_effects.h"
#include "lighting/headset_effects.h"
#include "lighting/mousepad_effects.h"
#include "lighting/tables.h"

namespace halvex::lighting {
namespace {

constexpr size_t kLeds = 13;

KeyColour wheelAt(unsigned entry, uint8_t factor) {
    LightingState wheel;
    wheel.multiColour = 1;
    return EffectColour(wheel, entry, factor);
}

TEST(HeadsetWave, MulticolourRunsTheWheelSixteenEntriesApart) {
    struct Case {
        uint8_t before;
        uint8_t direction;
        uint8_t after;
        std::array<unsigned, 3> entries;  // LEDs 0, 1 and 12
    };
    const Case cases[] = {
        {191, 1, 0, {1, 17, 1}},    // wraps forward to 0
        {0, 0, 191, {0, 16, 0}},    // wraps back to 191: entry 192 is entry 0
        {10, 1, 11, {12, 28, 12}},  // 12 + 192 on the last LED
        {100, 0, 99, {100, 116, 100}},
    };
    for (const Case& c : cases) {
        LightingState state;
        state.multiColour = 1;
        state.direction = c.direction;
        state.brightness = 4;
        AnimationState anim;
        anim.counters.position = c.before;
        std::array<KeyColour, kLeds> colours{};
        EXPECT_TRUE(HeadsetWave(state, anim, colours));
        EXPECT_EQ(anim.counters.position, c.after) << int{c.before};
        const uint8_t level = BrightnessFactor(4);
        EXPECT_EQ(colours[0], wheelAt(c.entries[0], level)) << int{c.before};
        EXPECT_EQ(colours[1], wheelAt(c.entries[1], level)) << int{c.before};
        EXPECT_EQ(colours[12], wheelAt(c.entries[2], level)) << int{c.before};
    }
}

TEST(HeadsetWave, AFixedColourRisesAndFallsTenWaveEntriesApart) {
    LightingState state;
    state.multiColour = 0;
    state.direction = 1;
    state.brightness = 2;
    state.red = 200;
    state.green = 100;
    state.blue = 0;
    AnimationState anim;
    anim.counters.position = 90;  // steps by 3 below 96: 93
    std::array<KeyColour, kLeds> colours{};
    HeadsetWave(state, anim, colours);
    ASSERT_EQ(anim.counters.position, 93);
    const int level = BrightnessFactor(2);
    for (size_t i = 0; i < kLeds; ++i) {
        const int factor = (level * kWaveTable[(93 + 10 * i) % kWaveSize]) >> 8;
        EXPECT_EQ(colours[i].factor, factor) << i;
        EXPECT_EQ(colours[i].red, 200) << i;
        EXPECT_EQ(colours[i].green, 100) << i;
    }
    // The wave is never dark.
    for (const KeyColour& c : colours) {
        EXPECT_GT(c.factor, 0);
    }
}

// Mode 6 runs a light along the LEDs, one place every second step, the ones behind it
// fading; mode 7 lights the pairs (k + 1, 14 - k), whose LEDs past the 13th are left out:
// LEDs 1 and 2 light alone, LED 0 stays dark.
TEST(HeadsetChases, RunningLightsGoAlongTheLedsAndTheMirroredOnesInPairs) {
    LightingState state;
    state.brightness = 4;
    state.direction = 1;
    state.red = 10;
    state.green = 20;
    state.blue = 30;
    std::array<KeyColour, kLeds> colours{};

    state.mode = 6;
    const EffectMode& chase = HeadsetMode(6);
    ASSERT_NE(chase.init, nullptr);
    AnimationState running;
    chase.init(state, running);
    std::vector<size_t> brightest;
    for (int step = 0; step < 8; ++step) {
        chase.step(state, running, colours);
        const auto top = std::max_element(colours.begin(), colours.end(),
                                          [](auto& a, auto& b) { return a.factor < b.factor; });
        brightest.push_back(static_cast<size_t>(top - colours.begin()));
        EXPECT_EQ(top->red, 10);
    }
    EXPECT_EQ(brightest, (std::vector<size_t>{0, 0, 1, 1, 2, 2, 3, 3}));

    state.mode = 7;
    const EffectMode& pairs = HeadsetMode(7);
    AnimationState mirrored;
    pairs.init(state, mirrored);
    std::array<bool, kLeds> lit{};
    for (int step = 0; step < 32; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        pairs.step(state, mirrored, colours);
        EXPECT_EQ(colours[0], KeyColour{});
        for (size_t k = 2; k < 7; ++k) {
            EXPECT_EQ(colours[k + 1], colours[14 - k]) << "pair " << k;
        }
        for (size_t led = 0; led < kLeds; ++led) {
            lit[led] = lit[led] || colours[led].factor > 0;
        }
    }
    EXPECT_FALSE(lit[0]);
    for (size_t led = 1; led < kLeds; ++led) {
        EXPECT_TRUE(lit[led]) << "LED " << led;
    }
}

}  // namespace
}  // namespace halvex::lighting
