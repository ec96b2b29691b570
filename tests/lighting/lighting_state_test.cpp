// Animation counters and the effects every device shares.
#include <gtest/gtest.h>

#include <array>

#include "lighting/basic_effects.h"
#include "lighting/lighting_state.h"

namespace halvex::lighting {
namespace {

// A counter that reaches or passes its limit restarts at 0 and drops the remainder: 120 + 16 is
// 136, past 128, and gives 0, not 8. Counting down past 0 lands at limit minus step, whatever the
// value was: 5 - 16 under 128 gives 112, not 117.
TEST(LightingState, CounterStep) {
    struct Case {
        bool up;
        int limit, value, step, result;
    };
    for (const Case c :
         {Case{true, 192, 10, 1, 11}, Case{true, 192, 191, 1, 0}, Case{true, 128, 120, 16, 0},
          Case{false, 192, 10, 1, 9}, Case{false, 192, 0, 1, 191}, Case{false, 128, 5, 16, 112}}) {
        EXPECT_EQ(StepCounter(c.up, static_cast<uint8_t>(c.limit), static_cast<uint8_t>(c.value),
                              static_cast<uint8_t>(c.step)),
                  c.result)
            << c.up << " " << c.value;
    }
}

TEST(BasicEffects, StaticLightsEveryLedAtItsBrightnessLevel) {
    struct Case {
        uint8_t level;
        uint8_t factor;
    };
    // Levels past the top count as the top.
    for (const Case c :
         {Case{0, 0}, Case{1, 80}, Case{2, 135}, Case{3, 195}, Case{4, 255}, Case{9, 255}}) {
        LightingState state;
        state.red = 0x10;
        state.green = 0x20;
        state.blue = 0x30;
        state.brightness = c.level;
        std::array<KeyColour, 5> colours{};
        EffectStatic(state, colours);
        for (const auto& colour : colours) {
            EXPECT_EQ(colour, (KeyColour{0x10, 0x20, 0x30, c.factor})) << int{c.level};
        }
        // EffectOff must put the whole entry back to the default KeyColour, factor included. The
        // last LED is checked, so a loop that stops early is noticed.
        EffectOff(colours);
        EXPECT_EQ(colours[4], KeyColour{});
    }
}

}  // namespace
}  // namespace halvex::lighting
