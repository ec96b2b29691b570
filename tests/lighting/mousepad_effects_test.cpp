// The mouse pad's modes and its lighting zones over them.
#include "lighting/mousepad_effects.h"

#include <gtest/gtest.h>

#include <vector>

#include "lighting/basic_effects.h"
#include "lighting/tables.h"

namespace halvex::lighting {
namespace {

// Level 4 gives factor 255 and speed 4 the lowest threshold, 1. Direction 1 makes the wave move up
// through its tables, which the expected entries below rely on.
LightingState padState(int mode, uint8_t multiColour) {
    LightingState s;
    s.mode = static_cast<uint8_t>(mode);
    s.brightness = 4;
    s.speed = 4;
    s.direction = 1;
    s.multiColour = multiColour;
    s.red = 10;
    s.green = 20;
    s.blue = 30;
    return s;
}

TEST(MousePadEffects, CommonModesRunTheCommonEffects) {
    struct Case {
        int mode;
        StepFn effect;
    };
    const StepFn flash = StepFlash<MousePadThresholds, 4>;
    for (const Case c : {Case{1, EffectSpectrum}, Case{2, EffectBreath}, Case{3, StepStatic},
                         Case{4, flash}, Case{kMousePadOffMode, StepOff}}) {
        // Function addresses are compared here, so the table has to hold the common effects
        // themselves; a wrapper with the same output would fail.
        EXPECT_EQ(MousePadMode(c.mode).step, c.effect) << "mode " << c.mode;
        EXPECT_EQ(MousePadMode(c.mode).thresholds, (SpeedThresholds{8, 6, 4, 2, 1}));
    }
}

TEST(MousePadEffects, WaveRunsAlongTheLeds) {
    AnimationState anim;
    std::vector<KeyColour> colours(kMousePadLeds);
    const EffectMode& wave = MousePadMode(kMousePadWaveMode);
    // The fixed colour, dimmed by the wave table 7 entries apart per LED.
    wave.step(padState(kMousePadWaveMode, 0), anim, colours);
    for (size_t i = 0; i < colours.size(); ++i) {
        // The multiplication comes before the shift, in int, so nothing overflows. The first step
        // starts at entry 1: LED 0 reads entry 1, LED 3 reads 1 + 21 = 22, and the remainder wraps
        // LEDs that run past the end of the table.
        const uint8_t factor = static_cast<uint8_t>(255 * kWaveTable[(1 + 7 * i) % kWaveSize] >> 8);
        EXPECT_EQ(colours[i], (KeyColour{10, 20, 30, factor})) << "LED " << i;
    }
    // The next step shows every LED's neighbour-to-be: the wave moved one entry on.
    wave.step(padState(kMousePadWaveMode, 0), anim, colours);
    EXPECT_EQ(colours[0].factor, static_cast<uint8_t>(255 * kWaveTable[2] >> 8));
    // With multicolour, wheel entries 7 apart.
    AnimationState multi;
    // A fresh animation state starts again at entry 1, so LED 3 takes wheel entry 22. With
    // multicolour the wave table does not dim the LEDs, and the factor stays at the full 255.
    wave.step(padState(kMousePadWaveMode, 1), multi, colours);
    EXPECT_EQ(colours[3], (KeyColour{kColourWheel[22].red, kColourWheel[22].green,
                                     kColourWheel[22].blue, 255}));
}

TEST(MousePadEffects, RunningLightsGoRoundAndTheMirroredOnesInPairs) {
    std::vector<KeyColour> colours(kMousePadLeds);
    AnimationState running;
    const EffectMode& chase = MousePadMode(kMousePadRunningMode);
    chase.init(padState(kMousePadRunningMode, 0), running);
    // The lit LED moves one place every second step, the ones behind it fading.
    std::vector<size_t> brightest;
    for (int step = 0; step < 8; ++step) {
        chase.step(padState(kMousePadRunningMode, 0), running, colours);
        // On a tie max_element returns the first LED, so the sequence below also needs the lit LED
        // to be brighter than those fading behind it.
        const auto top = std::max_element(colours.begin(), colours.end(),
                                          [](auto& a, auto& b) { return a.factor < b.factor; });
        brightest.push_back(static_cast<size_t>(top - colours.begin()));
    }
    EXPECT_EQ(brightest, (std::vector<size_t>{0, 0, 1, 1, 2, 2, 3, 3}));

    AnimationState mirrored;
    const EffectMode& pairs = MousePadMode(kMousePadMirroredMode);
    pairs.init(padState(kMousePadMirroredMode, 1), mirrored);
    for (int step = 0; step < 6; ++step) {
        pairs.step(padState(kMousePadMirroredMode, 1), mirrored, colours);
        SCOPED_TRACE("step " + std::to_string(step));
        EXPECT_EQ(colours[0], KeyColour{});  // no partner: dark
        // Two dark LEDs are equal too, so the pair check alone would accept an empty frame. At
        // least one pair must be lit on every step.
        bool lit = false;
        for (size_t k = 1; k <= 7; ++k) {
            EXPECT_EQ(colours[k], colours[kMousePadLeds - k]) << "pair " << k;
            lit = lit || colours[k].factor > 0;
        }
        EXPECT_TRUE(lit);
    }
}

// The record starts zeroed, so fields that are not set here read as 0. Red, green and blue differ
// by one, which shows up swapped bytes.
ZoneRecord zoneOf(uint8_t mode, uint8_t speed, uint8_t multiColour, bool enabled) {
    ZoneRecord z{};
    z[zonerec::kMode] = mode;
    z[zonerec::kBrightness] = 2;  // factor 135
    z[zonerec::kSpeed] = speed;
    z[zonerec::kMultiColour] = multiColour;
    z[zonerec::kRed] = 0x70;
    z[zonerec::kGreen] = 0x71;
    z[zonerec::kBlue] = 0x72;
    z[zonerec::kEnabled] = enabled ? 1 : 0;
    return z;
}

// A blinking zone switches every threshold x 200 ms: 13 ticks of 1/64 s at speed 4, 103
// at speed 0; a cycling zone moves one wheel entry every threshold passes.
TEST(MousePadEffects, ZonesBlinkAndCycleOverTheEffect) {
    const std::vector<ZoneRecord> zones = {
        zoneOf(kZoneBlink, 4, 0, true),  zoneOf(kZoneBlink, 0, 0, true),
        zoneOf(kZoneBlink, 4, 1, true),  zoneOf(kZoneCycle, 2, 0, true),
        zoneOf(kZoneBlink, 4, 0, false),  // disabled: the effect's colour stays
        zoneOf(1, 4, 0, true),            // not a zone effect: likewise
    };
    // Each zone keeps its own state, and it has to survive from pass to pass: it carries the blink
    // phase and the wheel position. The colours, in contrast, are filled anew with the effect on
    // each pass.
    std::vector<ZoneState> states(zones.size());
    const KeyColour effect{1, 2, 3, 4};
    const KeyColour own{0x70, 0x71, 0x72, 135};
    const auto wheel = [](size_t at) {
        return KeyColour{kColourWheel[at].red, kColourWheel[at].green, kColourWheel[at].blue, 135};
    };
    // The threshold times 200 ms is rounded up to ticks: 12.8 becomes 13 and 102.4 becomes 103.
    // Zone 0 goes dark at 13 and lights at 26. The long gap up to 102 switches it once, not once
    // per missed period, and 103 is too early for the next switch. Zone 2 comes back 28 wheel
    // entries on. Zone 3 counts passes, not ticks, so it moves on the fourth.
    struct Pass {
        uint64_t ticks;
        std::array<KeyColour, 4> expected;  // zones 0-3
    };
    for (const Pass& p : {
             Pass{0, {own, own, wheel(0), wheel(0)}},
             Pass{12, {own, own, wheel(0), wheel(0)}},
             Pass{13, {KeyColour{}, own, KeyColour{}, wheel(0)}},
             Pass{25, {KeyColour{}, own, KeyColour{}, wheel(1)}},  // the fourth pass
             Pass{26, {own, own, wheel(28), wheel(1)}},
             Pass{102, {KeyColour{}, own, KeyColour{}, wheel(1)}},
             Pass{103, {KeyColour{}, KeyColour{}, KeyColour{}, wheel(1)}},
         }) {
        SCOPED_TRACE("tick " + std::to_string(p.ticks));
        std::vector<KeyColour> colours(zones.size(), effect);
        EXPECT_TRUE(RenderZones(zones, states, p.ticks, colours));
        for (size_t i = 0; i < p.expected.size(); ++i) {
            EXPECT_EQ(colours[i], p.expected[i]) << "zone " << i;
        }
        EXPECT_EQ(colours[4], effect);
        EXPECT_EQ(colours[5], effect);
    }
    // Without zone effects nothing changes by itself.
    std::vector<KeyColour> colours(2, effect);
    // Zeroed records are not enabled, so the result is false: the zones need no further passes to
    // keep them moving.
    EXPECT_FALSE(RenderZones(std::vector<ZoneRecord>(2), states, 0, colours));
}

}  // namespace
}  // namespace halvex::lighting
