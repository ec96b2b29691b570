// The mouse's mode table and its audio levels.
#include "lighting/mouse_effects.h"

#include <gtest/gtest.h>

#include <vector>

#include "lighting/basic_effects.h"
#include "lighting/tables.h"

namespace halvex::lighting {
namespace {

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
    AnimationState anim;
    anim.audioLight.foreground[0] = 200;
    std::vector<KeyColour> colours(15);
    for (int i = 0; i < 3; ++i) {
        anim.ticks = static_cast<uint64_t>(20 * i);
        step(state, anim, colours);
    }
    return colours;
}

bool equal(const std::vector<KeyColour>& a, const std::vector<KeyColour>& b) {
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].red != b[i].red || a[i].green != b[i].green || a[i].blue != b[i].blue ||
            a[i].factor != b[i].factor) {
            return false;
        }
    }
    return a.size() == b.size();
}

TEST(MouseEffects, EachModeRunsItsCommonEffectOrTheStaticColour) {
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
             Case{11, StepForeground},
             // The mouse's own steps and the custom effects come later.
             Case{0, StepStatic},
             Case{5, StepStatic},
             Case{6, StepStatic},
             Case{9, StepStatic},
             Case{12, StepStatic},
             Case{-1, StepStatic},
         }) {
        const EffectMode& mode = MouseMode(c.mode);
        ASSERT_NE(mode.step, nullptr) << c.mode;
        const LightingState state = stateFor(c.mode);
        EXPECT_TRUE(equal(run(mode.step, state), run(c.effect, state))) << "mode " << c.mode;
        EXPECT_EQ(mode.hostDriven, c.mode == kMouseMusicMode) << c.mode;
        EXPECT_EQ(mode.thresholds, MouseThresholds(c.mode)) << c.mode;
    }
    // The effects tell apart: spectrum is not the static colour.
    EXPECT_FALSE(equal(run(MouseMode(1).step, stateFor(1)), run(StepStatic, stateFor(1))));
    // Mode 11 steps every second tick whatever the speed; mode 5 at its own pace.
    EXPECT_EQ(MouseMode(kMouseMusicMode).thresholds, (SpeedThresholds{2, 2, 2, 2, 2}));
    EXPECT_EQ(MouseMode(5).thresholds, (SpeedThresholds{16, 12, 8, 4, 2}));
}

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
            EXPECT_EQ(beat, 0);
            for (size_t led = 0; led < 15; ++led) {
                EXPECT_EQ(anim.reactive.intensity[led], led == 7 || led == 13 ? 255 : 0) << led;
            }
            // The levels were consumed.
            EXPECT_EQ(anim.audio[0], 0);
        } else {
            EXPECT_EQ(anim.reactive.intensity[7], 0);
        }
        if (c.mode != kMouseMusicMode || c.music != 5) {
            EXPECT_EQ(anim.audio[0], c.level);  // kept for the music step
        }
    }
}

}  // namespace
}  // namespace halvex::lighting
