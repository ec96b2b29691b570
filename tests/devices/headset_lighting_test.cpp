// The headset's wave: where the wheel and the wave table meet its 13 LEDs.
#include <gtest/gtest.h>

#include <array>

#include "lighting/basic_effects.h"
#include "lighting/headset_effects.h"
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

}  // namespace
}  // namespace halvex::lighting
