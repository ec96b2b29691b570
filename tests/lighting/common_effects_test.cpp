// The effects every device shares, stepped over a short colour span.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "lighting/basic_effects.h"
#include "lighting/tables.h"

namespace halvex::lighting {
namespace {

class CommonEffects : public ::testing::Test {
protected:
    CommonEffects() {
        state.brightness = 4;  // factor 255
        state.red = 200;
        state.green = 100;
        state.blue = 50;
        colours.fill(KeyColour{9, 8, 7, 6});
    }

    // Every entry of the span holds `expected`.
    ::testing::AssertionResult AllAre(const KeyColour& expected) const {
        for (const KeyColour& c : colours) {
            if (c != expected) {
                return ::testing::AssertionFailure()
                       << "(" << int{c.red} << ", " << int{c.green} << ", " << int{c.blue} << ", "
                       << int{c.factor} << ")";
            }
        }
        return ::testing::AssertionSuccess();
    }

    LightingState state;
    AnimationState anim;
    std::array<KeyColour, 5> colours{};
};

TEST_F(CommonEffects, SpectrumWalksTheWheelInTheSetDirection) {
    struct Case {
        int direction;
        int start;
        std::array<int, 3> shown;
    };
    for (const Case c : {Case{1, 190, {190, 191, 0}}, Case{0, 1, {1, 0, 191}}}) {
        state.direction = static_cast<uint8_t>(c.direction);
        anim.counters.position = static_cast<uint8_t>(c.start);
        for (const int entry : c.shown) {
            EXPECT_TRUE(EffectSpectrum(state, anim, colours));
            const Rgb& w = kColourWheel[static_cast<size_t>(entry)];
            EXPECT_TRUE(AllAre({w.red, w.green, w.blue, 255})) << entry;
        }
    }
}

TEST_F(CommonEffects, BreathMovesTheWheelOnAfterEachBreath) {
    struct Case {
        int multiColour;
        int steps;  // steps run from a restart
        KeyColour shown;
    };
    // Level 4: factor 255 x breath >> 8, so the top of a breath (255) shows 254.
    for (const Case c : {
             Case{1, 1, {255, 1, 0, 0}},
             Case{1, 64, {255, 1, 0, 254}},
             Case{1, 128, {255, 1, 0, 0}},
             Case{1, 129, {255, 81, 0, 0}},  // the second breath: wheel entry 16
             Case{1, 193, {255, 81, 0, 254}},
             Case{1, 11 * 128 + 64, {255, 0, 69, 254}},  // entry 176
             Case{1, 12 * 128 + 1, {255, 1, 0, 0}},      // 192 is past the wheel: back to 0
             Case{0, 40, {200, 100, 50, 108}},           // breath entry 39 = 109
             Case{0, 129 + 39, {200, 100, 50, 108}},
         }) {
        state.multiColour = static_cast<uint8_t>(c.multiColour);
        anim.restart();
        for (int i = 0; i < c.steps; ++i) {
            ASSERT_TRUE(EffectBreath(state, anim, colours));
        }
        EXPECT_TRUE(AllAre(c.shown)) << c.multiColour << " after " << c.steps;
    }
}

TEST_F(CommonEffects, BreathFourColourCyclesRedGreenBlueWhite) {
    struct Case {
        int steps;
        KeyColour shown;
    };
    for (const Case c :
         {Case{1, {255, 0, 0, 0}}, Case{64, {255, 0, 0, 254}}, Case{129, {0, 255, 0, 0}},
          Case{192, {0, 255, 0, 254}}, Case{257 + 63, {0, 0, 255, 254}},
          Case{385 + 63, {255, 255, 255, 254}}, Case{513 + 63, {255, 0, 0, 254}}}) {
        anim.restart();
        state.multiColour = 1;  // the four colours whatever the flag
        for (int i = 0; i < c.steps; ++i) {
            ASSERT_TRUE(EffectBreathFourColour(state, anim, colours));
        }
        EXPECT_TRUE(AllAre(c.shown)) << c.steps;
    }
}

TEST_F(CommonEffects, FlashTogglesAfterTheSpeedValueTimes200Ms) {
    struct Call {
        uint64_t ticks;
        KeyColour shown;
    };
    // Speed value 10: 2000 ms are 128 ticks of 1/64 s. Each toggle moves the wheel on by 16.
    state.multiColour = 1;
    for (const Call c : {
             Call{0, {255, 1, 0, 255}},  // on at once after a restart
             Call{60, {255, 1, 0, 255}}, Call{127, {255, 1, 0, 255}},
             Call{128, {0, 0, 0, 0}},                                 // off (wheel entry 16 now)
             Call{255, {0, 0, 0, 0}}, Call{256, {248, 255, 0, 255}},  // on in entry 32
             Call{384, {0, 0, 0, 0}}, Call{512, {0, 255, 1, 255}},    // entry 64
         }) {
        anim.ticks = c.ticks;
        EXPECT_TRUE(EffectFlash(state, anim, colours, 10));
        EXPECT_TRUE(AllAre(c.shown)) << c.ticks;
    }

    // Speed value 1 (200 ms = 12.8 ticks) in the stored colour; a clock that starts over
    // restarts the wait instead of toggling at once.
    anim.restart();
    state.multiColour = 0;
    for (const Call c : {
             Call{100, {0, 0, 0, 0}},  // 100 ticks after the restart: off
             Call{40, {0, 0, 0, 0}},   // ticks went back: the wait starts again at 40
             Call{52, {0, 0, 0, 0}},
             Call{53, {200, 100, 50, 255}},
         }) {
        anim.ticks = c.ticks;
        EffectFlash(state, anim, colours, 1);
        EXPECT_TRUE(AllAre(c.shown)) << c.ticks;
    }
}

TEST_F(CommonEffects, FlashFourColourShowsEachColourInTurn) {
    const std::array<KeyColour, 9> shown = {
        KeyColour{255, 0, 0, 255}, KeyColour{}, KeyColour{0, 255, 0, 255},     KeyColour{},
        KeyColour{0, 0, 255, 255}, KeyColour{}, KeyColour{255, 255, 255, 255}, KeyColour{},
        KeyColour{255, 0, 0, 255}};
    for (size_t i = 0; i < shown.size(); ++i) {
        anim.ticks = 13 * i;  // just past 200 ms each time
        EXPECT_TRUE(EffectFlashFourColour(state, anim, colours, 1));
        EXPECT_TRUE(AllAre(shown[i])) << i;
    }
}

TEST_F(CommonEffects, ColourIsTheWheelWithMulticolourElseTheStoredOne) {
    EXPECT_EQ(EffectColour(state, 200, 77), (KeyColour{200, 100, 50, 77}));
    state.multiColour = 1;
    EXPECT_EQ(EffectColour(state, 64, 77), (KeyColour{0, 255, 1, 77}));
    EXPECT_EQ(EffectColour(state, 192 + 64, 77), (KeyColour{0, 255, 1, 77}));
}

}  // namespace
}  // namespace halvex::lighting
