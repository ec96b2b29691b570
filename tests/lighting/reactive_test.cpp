// Reactive fades and the wave ring.
#include <gtest/gtest.h>

#include <vector>

#include "lighting/reactive.h"

namespace halvex::lighting {
namespace {

TEST(Reactive, KeysFadeByTheirEffectsBands) {
    struct Case {
        int effect;
        int start;
        std::vector<int> steps;
    };
    ReactiveState state;
    for (const Case& c :
         {Case{0, 255, {215, 175, 135, 95, 65, 35, 20, 12, 11, 10}}, Case{11, 20, {15, 14, 13}},
          Case{29, 70, {60, 55, 50}}, Case{6, 40, {30, 22, 14, 13}}, Case{0, 1, {0, 0}}}) {
        state.intensity[7] = static_cast<uint8_t>(c.start);
        for (const int expected : c.steps) {
            DecayKey(state, 7, c.effect);
            ASSERT_EQ(state.intensity[7], expected) << "effect " << c.effect;
        }
    }
    const ReactiveState before = state;
    DecayKey(state, 170, 0);  // past the buffers: ignored
    DecayKey(state, -1, 0);
    EXPECT_EQ(state.intensity, before.intensity);
}

TEST(Reactive, RingTriggersAndRotates) {
    ReactiveState state;
    state.ring[0] = 30;
    state.ring[8] = 31;
    state.ring[9] = 32;  // beyond the first nine: never triggered
    state.ring[22] = 33;
    TriggerRing(state);
    EXPECT_EQ(state.intensity[30], 255);
    EXPECT_EQ(state.intensity[31], 255);
    EXPECT_EQ(state.intensity[32], 0);
    RotateRing(state, true);  // the last entry moves to the front
    EXPECT_EQ(state.ring[0], 33);
    EXPECT_EQ(state.ring[1], 30);
    RotateRing(state, false);
    RotateRing(state, false);  // and back past the start: the first goes to the end
    EXPECT_EQ(state.ring[22], 30);
    EXPECT_EQ(state.ring[0], 0);
    ClearReactive(state);
    EXPECT_EQ(state.intensity[30], 0);
    EXPECT_EQ(state.ring, (std::array<uint8_t, kRingSize>{}));
}

TEST(Reactive, RingEntriesPastTheKeysLightNothing) {
    ReactiveState state;
    state.ring[0] = 200;  // not a key id
    TriggerRing(state);
    EXPECT_EQ(state.intensity, (std::array<uint8_t, kReactiveKeys>{}));
}

}  // namespace
}  // namespace halvex::lighting
