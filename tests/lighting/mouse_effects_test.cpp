// The mouse's mode table and its audio levels.
#include "lighting/mouse_effects.h"

#include <gtest/gtest.h>

#include <array>
#include <span>
#include <string>
#include <vector>

#include "lighting/basic_effects.h"
#include "lighting/custom_effect.h"
#include "lighting/tables.h"

namespace halvex::lighting {
namespace {

// Red, green and blue differ from each other, so a step that swaps two channels gives another
// frame. Level 3 stands for factor 195, the value in the golden frames below. Tests that need
// another brightness, direction or multicolour setting overwrite the field afterwards.
LightingState stateFor(int mode) {
    LightingState s;
    s.mode = static_cast<uint8_t>(mode);
    s.brightness = 3;
    s.speed = 2;
    s.multiColour = 1;
    s.red = 10;
    s.green = 20;
    s.blue = 30;
    return s;
}

// Three steps of `step` from a fresh animation state over 15 LEDs.
std::vector<KeyColour> run(StepFn step, const LightingState& state) {
    // The animation state is local, so two runs compared with each other start from the same
    // counters and random state, and a difference can only come from the step.
    AnimationState anim;
    anim.audioLight.foreground[0] = 200;
    std::vector<KeyColour> colours(15);
    for (int i = 0; i < 3; ++i) {
        // The clock reads 0, 20 and 40 on the three steps, so a step that watches the ticks sees
        // time pass between frames.
        anim.ticks = static_cast<uint64_t>(20 * i);
        step(state, anim, colours);
    }
    return colours;
}

// The loop indexes b by the size of a before the sizes are compared, so b must be at least as long
// as a. Both come from run, which gives 15 LEDs.
bool equal(const std::vector<KeyColour>& a, const std::vector<KeyColour>& b) {
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].red != b[i].red || a[i].green != b[i].green || a[i].blue != b[i].blue ||
            a[i].factor != b[i].factor) {
            return false;
        }
    }
    return a.size() == b.size();
}

TEST(MouseEffects, EachModeRunsItsCommonEffectOrItsOwnStep) {
    struct Case {
        int mode;
        StepFn effect;  // what the mode must do
    };
    const StepFn flash4 = StepFlash<MouseThresholds, 4>;
    const StepFn flash8 = StepFlashFourColour<MouseThresholds, 8>;
    for (const Case c : {
             Case{1, EffectSpectrum},
             Case{2, EffectBreath},
             Case{3, StepStatic},
             Case{4, flash4},
             Case{7, EffectBreathFourColour},
             Case{8, flash8},
             Case{10, StepOff},
         }) {
        const EffectMode& mode = MouseMode(c.mode);
        ASSERT_NE(mode.step, nullptr) << c.mode;
        const LightingState state = stateFor(c.mode);
        EXPECT_TRUE(equal(run(mode.step, state), run(c.effect, state))) << "mode " << c.mode;
        EXPECT_EQ(mode.hostDriven, c.mode == kMouseMusicMode) << c.mode;
    }
    // The tick counts per speed 0-4 as the mode table gives them: 8, 6, 4, 2, 1 for every
    // mode but the running light 5 and its faster twin 9, and the music frames of mode 11
    // on every second tick.
    const SpeedThresholds common{8, 6, 4, 2, 1};
    const SpeedThresholds rows[12] = {
        common, common, common, common,          common, {16, 12, 8, 4, 2},
        common, common, common, {4, 3, 2, 1, 1}, common, {2, 2, 2, 2, 2},
    };
    for (int mode = 0; mode < 12; ++mode) {
        EXPECT_EQ(MouseMode(mode).thresholds, rows[mode]) << "mode " << mode;
    }
    // The effects tell apart: spectrum is not the static colour.
    EXPECT_FALSE(equal(run(MouseMode(1).step, stateFor(1)), run(StepStatic, stateFor(1))));
    // The mouse's own steps are not the static colour.
    for (const int mode : {0, 5, 6, 9, 11}) {
        EXPECT_NE(MouseMode(mode).step, MouseMode(3).step) << mode;
    }
    EXPECT_TRUE(MouseMode(kMouseMusicMode).hostDriven);
    EXPECT_NE(MouseMode(kMouseReactiveMode).trigger, nullptr);
    // Past the list the custom effect player runs, on every pass of the thread.
    for (const int mode : {12, 13, 40, 255, -1}) {
        EXPECT_EQ(MouseMode(mode).step, MouseMode(12).step) << mode;
        EXPECT_EQ(MouseMode(mode).thresholds, (SpeedThresholds{0, 0, 0, 0, 0})) << mode;
        EXPECT_FALSE(MouseMode(mode).hostDriven) << mode;
    }
    for (int mode = 0; mode <= 11; ++mode) {
        EXPECT_NE(MouseMode(mode).step, MouseMode(12).step) << mode;
    }
}

// One of the mouse's own modes from a restart: level 3 (factor 195), colour (10, 20, 30),
// random seed 12345, 15 LEDs starting at (9, 8, 7, 6).
struct MouseGolden {
    // The start position is written after the mode's init, and direction 1 counts it up. In the
    // frames of modes 0, 5 and 9 the LEDs go in mirrored groups: 0 with 13, 1 with 12, and so on
    // to 5 with 8, while 6, 7 and 14 share the last group. Mode 6 gives each LED a colour of its
    // own when multicolour is on.
    int mode, multiColour, steps, direction, position;
    bool pressed;  // notification 0x0403 (every LED) before the first step
    // What the last step returned. In mode 6 the factor is 57 after 5 steps, 159 after 20 and 0
    // after 40, and there the step reports false because the light has died out. The LEDs keep
    // their colours even at factor 0.
    bool moving;
    std::vector<KeyColour> leds;  // 15
};

TEST(MouseEffects, GoldenFramesOfTheMousesOwnModes) {
    // Worked from the modes' descriptions and the LED groups in a separate model.
    // clang-format off
    const std::vector<MouseGolden> cases = {
        {0, 1, 1, 1, 191, false, true,
            {{255, 1, 0, 195}, {255, 22, 0, 195}, {255, 65, 0, 195}, {255, 129, 0, 195},
             {255, 213, 0, 195}, {206, 255, 0, 195}, {124, 255, 0, 195}, {124, 255, 0, 195},
             {206, 255, 0, 195}, {255, 213, 0, 195}, {255, 129, 0, 195}, {255, 65, 0, 195},
             {255, 22, 0, 195}, {255, 1, 0, 195}, {124, 255, 0, 195}}},
        {0, 1, 1, 0, 0, false, true,
            {{255, 3, 0, 195}, {255, 26, 0, 195}, {255, 73, 0, 195}, {255, 140, 0, 195},
             {255, 227, 0, 195}, {194, 255, 0, 195}, {114, 255, 0, 195}, {114, 255, 0, 195},
             {194, 255, 0, 195}, {255, 227, 0, 195}, {255, 140, 0, 195}, {255, 73, 0, 195},
             {255, 26, 0, 195}, {255, 3, 0, 195}, {114, 255, 0, 195}}},
        {0, 0, 10, 0, 0, false, true,
            {{10, 20, 30, 31}, {10, 20, 30, 16}, {10, 20, 30, 29}, {10, 20, 30, 49},
             {10, 20, 30, 71}, {10, 20, 30, 98}, {10, 20, 30, 129}, {10, 20, 30, 129},
             {10, 20, 30, 98}, {10, 20, 30, 71}, {10, 20, 30, 49}, {10, 20, 30, 29},
             {10, 20, 30, 16}, {10, 20, 30, 31}, {10, 20, 30, 129}}},
        {0, 0, 100, 1, 0, false, true,
            {{10, 20, 30, 25}, {10, 20, 30, 43}, {10, 20, 30, 64}, {10, 20, 30, 90},
             {10, 20, 30, 120}, {10, 20, 30, 152}, {10, 20, 30, 188}, {10, 20, 30, 188},
             {10, 20, 30, 152}, {10, 20, 30, 120}, {10, 20, 30, 90}, {10, 20, 30, 64},
             {10, 20, 30, 43}, {10, 20, 30, 25}, {10, 20, 30, 188}}},
        {5, 1, 3, 1, 0, false, true,
            {{255, 5, 0, 102}, {255, 65, 0, 133}, {255, 188, 0, 163}, {170, 255, 0, 0},
             {53, 255, 0, 0}, {2, 255, 0, 0}, {0, 255, 38, 0}, {0, 255, 38, 0},
             {2, 255, 0, 0}, {53, 255, 0, 0}, {170, 255, 0, 0}, {255, 188, 0, 163},
             {255, 65, 0, 133}, {255, 5, 0, 102}, {0, 255, 38, 0}}},
        {5, 0, 10, 0, 0, false, true,
            {{10, 20, 30, 133}, {10, 20, 30, 102}, {10, 20, 30, 72}, {10, 20, 30, 49},
             {10, 20, 30, 26}, {10, 20, 30, 19}, {10, 20, 30, 12}, {10, 20, 30, 12},
             {10, 20, 30, 19}, {10, 20, 30, 26}, {10, 20, 30, 49}, {10, 20, 30, 72},
             {10, 20, 30, 102}, {10, 20, 30, 133}, {10, 20, 30, 12}}},
        {9, 1, 30, 1, 0, false, true,
            {{255, 227, 0, 19}, {134, 255, 0, 26}, {35, 255, 0, 49}, {0, 255, 3, 72},
             {0, 255, 57, 102}, {0, 255, 176, 133}, {0, 182, 255, 163}, {0, 182, 255, 163},
             {0, 255, 176, 133}, {0, 255, 57, 102}, {0, 255, 3, 72}, {35, 255, 0, 49},
             {134, 255, 0, 26}, {255, 227, 0, 19}, {0, 182, 255, 163}}},
        {6, 1, 5, 1, 0, true, true,
            {{0, 12, 255, 57}, {0, 77, 255, 57}, {255, 0, 248, 57}, {255, 0, 124, 57},
             {0, 255, 109, 57}, {255, 0, 220, 57}, {255, 164, 0, 57}, {20, 255, 0, 57},
             {255, 0, 20, 57}, {0, 255, 50, 57}, {0, 2, 255, 57}, {255, 255, 0, 57},
             {0, 255, 5, 57}, {158, 255, 0, 57}, {44, 0, 255, 57}}},
        {6, 0, 20, 1, 0, true, true,
            {{10, 20, 30, 159}, {10, 20, 30, 159}, {10, 20, 30, 159}, {10, 20, 30, 159},
             {10, 20, 30, 159}, {10, 20, 30, 159}, {10, 20, 30, 159}, {10, 20, 30, 159},
             {10, 20, 30, 159}, {10, 20, 30, 159}, {10, 20, 30, 159}, {10, 20, 30, 159},
             {10, 20, 30, 159}, {10, 20, 30, 159}, {10, 20, 30, 159}}},
        {6, 1, 40, 1, 0, true, false,
            {{0, 12, 255, 0}, {0, 77, 255, 0}, {255, 0, 248, 0}, {255, 0, 124, 0},
             {0, 255, 109, 0}, {255, 0, 220, 0}, {255, 164, 0, 0}, {20, 255, 0, 0},
             {255, 0, 20, 0}, {0, 255, 50, 0}, {0, 2, 255, 0}, {255, 255, 0, 0},
             {0, 255, 5, 0}, {158, 255, 0, 0}, {44, 0, 255, 0}}},
    };
    // clang-format on
    for (const MouseGolden& g : cases) {
        SCOPED_TRACE("mode " + std::to_string(g.mode) + " multicolour " +
                     std::to_string(g.multiColour) + " steps " + std::to_string(g.steps) +
                     " direction " + std::to_string(g.direction));
        LightingState state = stateFor(g.mode);
        state.multiColour = static_cast<uint8_t>(g.multiColour);
        state.direction = static_cast<uint8_t>(g.direction);
        const EffectMode& mode = MouseMode(g.mode);
        AnimationState anim;
        // Seeding comes first, so that whatever init, trigger or step draws comes from the known
        // sequence. The multicolour frames of mode 6 depend on it: they show the same colours
        // after 5 and after 40 steps.
        anim.random.reseed(12345);
        if (mode.init) {
            mode.init(state, anim);
        }
        // Set after init, so that init cannot overwrite the start position the golden frame was
        // worked from.
        anim.counters.position = static_cast<uint8_t>(g.position);
        if (g.pressed) {
            // The trigger is called without a null check, so a row may set pressed only for a mode
            // that has one. In the table those are the rows of mode 6.
            for (int led = 0; led < 15; ++led) {
                mode.trigger(state, anim, led, 1);
            }
        }
        std::array<KeyColour, 15> leds;
        // The LEDs start at a colour found in none of the golden frames, so an LED the step
        // forgets to write fails the comparison.
        leds.fill(KeyColour{9, 8, 7, 6});
        bool moving = false;
        for (int step = 0; step < g.steps; ++step) {
            moving = mode.step(state, anim, leds);
        }
        EXPECT_EQ(moving, g.moving);
        // A fatal check, because the loop below indexes the expected frame by the LED count.
        ASSERT_EQ(g.leds.size(), leds.size());
        for (size_t led = 0; led < leds.size(); ++led) {
            EXPECT_EQ(leds[led], g.leds[led]) << "LED " << led;
        }
    }
}

// Mode 0 looks up the wheel one entry past its position, wrapped at 192, and each further group
// lies 7 entries on. From position 191 group 0 therefore reads (191 + 1) % 192 = 0 and group 1
// reads 7. Level 4 makes the factor 255.
TEST(MouseEffects, Mode0WithMulticolourAtPosition191StartsTheWheelOver) {
    LightingState state = stateFor(0);
    state.brightness = 4;
    state.direction = 1;
    AnimationState anim;
    anim.counters.position = 191;
    std::array<KeyColour, 15> leds{};
    MouseMode(0).step(state, anim, leds);
    // Group 0 (LEDs 0 and 13) takes wheel entry 0, group 1 (LEDs 1 and 12) entry 7.
    for (const size_t led : {0u, 13u}) {
        EXPECT_EQ(leds[led], (KeyColour{255, 1, 0, 255})) << led;
    }
    for (const size_t led : {1u, 12u}) {
        EXPECT_EQ(leds[led], (KeyColour{255, 22, 0, 255})) << led;
    }
    EXPECT_EQ(anim.counters.position, 0);  // direction 1 walks up, past 191 to 0
}

TEST(MouseEffects, GroupLedsPastTheLedCountAreSkipped) {
    // A mouse with 10 LEDs: groups name LEDs 10-14, which must stay as they were.
    constexpr KeyColour kBeyond{1, 2, 3, 4};
    // These are the mouse's own modes plus 12, the custom effect player. A count of 0 covers the
    // empty frame, where no LED may be written at all.
    for (const int modeIndex : {0, 5, 6, 9, 11, 12}) {
        for (const size_t count : {size_t{10}, size_t{0}}) {
            LightingState state = stateFor(modeIndex);
            const EffectMode& mode = MouseMode(modeIndex);
            AnimationState anim;
            // The music mode gets a rendering and loud levels, and the player gets one custom
            // step, so that they have something to draw. A mode with nothing to show could not
            // prove that it respects the LED count.
            anim.audioLight.mode = 1;
            anim.audio.fill(2000);
            const CustomStep wave{4, 4, 4, 1, 1, 0, 0, 0, 1000};
            SetCustomEffect(anim, std::span(&wave, 1));
            if (mode.trigger) {
                // All 15 LEDs are triggered even when the frame has 10, so the animation state
                // holds lit LEDs that the step has to leave out.
                for (int led = 0; led < 15; ++led) {
                    mode.trigger(state, anim, led, 1);
                }
            }
            std::array<KeyColour, 15> leds;
            leds.fill(kBeyond);
            for (int step = 0; step < 5; ++step) {
                anim.ticks = static_cast<uint64_t>(step);
                // The step sees a span of the first count LEDs, but the array behind it has 15. A
                // write past the span therefore lands in the LEDs checked below instead of in
                // foreign memory.
                mode.step(state, anim, std::span(leds).first(count));
            }
            for (size_t led = count; led < leds.size(); ++led) {
                EXPECT_EQ(leds[led], kBeyond) << "mode " << modeIndex << " LED " << led;
            }
            // A step that writes nothing would pass the loop above, so with 10 LEDs the first one
            // must have changed.
            if (count == 10) {
                EXPECT_NE(leds[0], kBeyond) << "mode " << modeIndex;
            }
        }
    }
}

// The beat counter grows by an amount that depends on the levels, and the beat comes when it gets
// to 64. At 9 a call, seven calls give 63 and the eighth 72. At 2 a call, 31 calls give 62 and the
// 32nd 64. Silence adds nothing, so no beat comes.
TEST(MouseEffects, AudioLevelsFindBeatsOnlyInTheBeatMusicMode) {
    struct Case {
        const char* name;
        int mode;
        uint8_t music;
        int level;     // every one of the nine levels
        int beatCall;  // the call that finds the first beat; 0: none in 100 calls
    };
    for (const Case c : {
             Case{"full scale, 9 a call", kMouseMusicMode, 5, 2000, 8},
             Case{"past full scale: s = 500, 2 a call", kMouseMusicMode, 5, 5000, 32},
             Case{"silence", kMouseMusicMode, 5, 0, 0},
             Case{"another music mode", kMouseMusicMode, 1, 2000, 0},
             Case{"another lighting mode", 3, 5, 2000, 0},
         }) {
        SCOPED_TRACE(c.name);
        const LightingState state = stateFor(c.mode);
        AnimationState anim;
        anim.audioLight.mode = c.music;
        int beat = 0;
        // The caller hands over 500 values, but only the first kMouseAudioValues belong to the
        // mouse. The odd value behind them must not reach the animation state, which is checked
        // after the loop.
        std::vector<int> levels(500, 0);
        std::fill_n(levels.begin(), kMouseAudioValues, c.level);
        levels[kMouseAudioValues] = 1234;  // the tenth is not the mouse's
        int found = 0;
        for (int call = 1; call <= 100 && found == 0; ++call) {
            if (MouseAudioLevels(state, anim, levels.data(), 500, beat)) {
                found = call;
            }
        }
        EXPECT_EQ(found, c.beatCall);
        EXPECT_EQ(anim.audio[kMouseAudioValues], 0);
        if (c.beatCall != 0) {
            // The counter belongs to the caller and is carried from call to call. Finding a beat
            // sets it back to 0, so the next beat is counted from the start.
            EXPECT_EQ(beat, 0);
            for (size_t led = 0; led < 15; ++led) {
                // A beat lights LEDs 7 and 13 at full intensity and leaves the others dark. No
                // step has run yet, so nothing has faded.
                EXPECT_EQ(anim.reactive.intensity[led], led == 7 || led == 13 ? 255 : 0) << led;
            }
            // The levels were consumed.
            EXPECT_EQ(anim.audio[0], 0);
        } else {
            EXPECT_EQ(anim.reactive.intensity[7], 0);
        }
        // Outside the beat rendering the function stores the levels and leaves them in place,
        // since the music step draws its bars from them. Clearing them here would blank those
        // renderings.
        if (c.mode != kMouseMusicMode || c.music != 5) {
            EXPECT_EQ(anim.audio[0], c.level);  // kept for the music step
        }
    }
}

}  // namespace
}  // namespace halvex::lighting
