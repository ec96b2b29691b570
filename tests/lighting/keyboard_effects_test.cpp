// The keyboard's modes: golden frames from a fixed state and seed, the described edge
// cases, the ripple planes, hold-to-light and the beat found in the audio levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "lighting/effect_test_colours.h"
#include "lighting/keyboard_effects.h"
#include "lighting/keyboard_geometry.h"
#include "lighting/ripple.h"
#include "lighting/tables.h"

namespace halvex::lighting {
namespace {

constexpr uint32_t kSeed = 12345;
// A key event handed to the mode's trigger during a run. Phase 1 is a press and 2 a release; the
// hold tests below show 3 being ignored.
struct Press {
    int beforeStep;  // 1 = before the first step
    int key;
    int phase;
};

// One sampled entry of the final frame. The key is used as an unchecked index into 170 entries, so
// it must lie in 0 to 169.
struct KeyExpect {
    int key;
    KeyColour colour;
};

// One mode run from a restart: level 3 (factor 195), colour (200, 100, 50), lamp byte,
// audio foreground (10, 220, 30), screen means (40, 50, 60), random seed kSeed, every
// entry starting at kUntouched; step n runs at tick n x the mode's threshold (at least 1).
struct ModeRun {
    // RunMode's callers fill this struct by position, so moving or inserting a field silently
    // shifts the values in the golden tables.
    int mode;
    // Index into the mode's five thresholds, so it must be 0 to 4. A higher index gives a smaller
    // or equal threshold: in the common row 10, 8, 5, 3, 1, speed 4 steps on every tick.
    int speed;
    int multiColour;
    int steps;
    int direction = 1;
    // Passed on in the state's reserved byte. Mode 16 takes its colour from it: 2 gives (0, 255,
    // 18) and 7 gives (255, 0, 85) in the golden rows.
    int lamp = 2;
    std::vector<Press> presses;

    // Builds the settings handed to init, trigger and step. The narrowing casts wrap anything
    // outside 0 to 255, so runs must use small non-negative numbers.
    LightingState state() const {
        LightingState s;
        s.mode = static_cast<uint8_t>(mode);
        s.brightness = 3;
        s.speed = static_cast<uint8_t>(speed);
        s.direction = static_cast<uint8_t>(direction);
        s.multiColour = static_cast<uint8_t>(multiColour);
        s.red = 200;
        s.green = 100;
        s.blue = 50;
        s.reserved = static_cast<uint8_t>(lamp);
        return s;
    }
};

// What a run leaves behind: the colours after the last step, the animation state, and what that
// last step returned. With no steps, moving stays false and the colours stay kUntouched.
struct Frame {
    std::array<KeyColour, 170> colours;
    AnimationState anim;
    bool moving = false;
};

// Drives a mode through restart, optional init, then the steps, with key events slotted in
// between. Each call builds its own state, so runs can't influence one another.
Frame RunMode(const ModeRun& run) {
    Frame frame;
    frame.colours.fill(kUntouched);
    AnimationState& anim = frame.anim;
    anim.random.reseed(kSeed);
    anim.audioLight.foreground[0] = 10;
    anim.audioLight.foreground[1] = 220;
    anim.audioLight.foreground[2] = 30;
    // The first three values are the means a mode shows; 1, 2, 3 differ from them so that reading
    // the wrong half would be visible in the mode 30 row.
    anim.screen = {40, 50, 60, 1, 2, 3};
    const LightingState state = run.state();
    const EffectMode& mode = KeyboardMode(run.mode);
    anim.restart();
    // Many modes have no init, so the pointer must be tested before the call.
    if (mode.init) {
        mode.init(state, anim);
    }
    // Mode 30 has threshold 0 at speeds 1 to 4; without the floor of 1 its steps would all run at
    // tick 0. For mode 1 at speed 0 the threshold is 10, so three steps run at ticks 10, 20 and
    // 30.
    const uint64_t tick = std::max<uint8_t>(mode.thresholds[static_cast<size_t>(run.speed)], 1);
    for (int step = 1; step <= run.steps; ++step) {
        for (const Press& p : run.presses) {
            // Events due before this step are delivered in list order, so the step already sees
            // them. For a mode without a trigger they are dropped, and a beforeStep outside 1 to
            // steps is not reached.
            if (p.beforeStep == step && mode.trigger) {
                mode.trigger(state, anim, p.key, p.phase);
            }
        }
        // The clock is set before the step so the step sees its own tick. It starts at one
        // threshold, not at zero.
        anim.ticks = static_cast<uint64_t>(step) * tick;
        // The same colour array is passed to each step without clearing, so an entry the mode
        // skips keeps what it held before. The return value is overwritten each time and the last
        // one counts.
        frame.moving = mode.step(state, anim, frame.colours);
    }
    return frame;
}

// One row of the golden tables, filled by position: the run's settings first, then its key events,
// the expected return of the last step, and the sampled keys. Entries not listed in keys are not
// checked.
struct Golden {
    int mode, speed, multiColour, steps, direction, lamp;
    std::vector<Press> presses;
    bool moving;
    std::vector<KeyExpect> keys;
};

// Runs each row from scratch and compares the sampled keys. EXPECT rather than ASSERT lets one run
// report every wrong key, and the trace names the row that failed.
void ExpectGolden(const std::vector<Golden>& cases) {
    for (const Golden& g : cases) {
        const Frame frame =
            RunMode({g.mode, g.speed, g.multiColour, g.steps, g.direction, g.lamp, g.presses});
        SCOPED_TRACE("mode " + std::to_string(g.mode) + " speed " + std::to_string(g.speed) +
                     " multicolour " + std::to_string(g.multiColour) + " steps " +
                     std::to_string(g.steps) + " direction " + std::to_string(g.direction));
        EXPECT_EQ(frame.moving, g.moving);
        for (const KeyExpect& k : g.keys) {
            EXPECT_EQ(frame.colours[static_cast<size_t>(k.key)], k.colour)
                << "key " << k.key << ": " << Show(frame.colours[static_cast<size_t>(k.key)]);
        }
    }
}

// Sampling key 130 shows which modes write unlit entries: 2, 23 and 30 do, 1, 3 and 4 don't. In
// the key-driven modes the factor is 195 x intensity >> 8. Mode 6 fades 255, 215, 175, so step 3
// shows 195 x 175 >> 8 = 133. In the 30-step mode 7 row, key 0 reaches 255, is released before
// step 20 and loses 5 in each of 11 steps: 195 x 200 >> 8 = 152.
TEST(KeyboardModes, GoldenFrames) {
    // Keys 0, 51, 16, 120, 125 are lit; 130 is not.
    // Worked from the effects' arithmetic outside this program (see each mode's step).
    // clang-format off
    const std::vector<Golden> cases = {
        {1, 4, 1, 1, 1, 2, {}, true,
            {{0, {255, 73, 0, 195}}, {51, {0, 255, 22, 195}}, {16, {200, 0, 255, 195}},
             {120, {255, 3, 0, 195}}, {125, {0, 255, 65, 195}}, {130, {9, 8, 7, 6}}}},
        {1, 4, 1, 200, 1, 2, {}, true,
            {{0, {255, 140, 0, 195}}, {51, {0, 255, 65, 195}}, {16, {255, 0, 220, 195}},
             {120, {255, 26, 0, 195}}, {125, {0, 255, 129, 195}}, {130, {9, 8, 7, 6}}}},
        {1, 0, 0, 3, 1, 2, {}, true,
            {{0, {200, 100, 50, 61}}, {51, {200, 100, 50, 79}}, {16, {200, 100, 50, 129}},
             {120, {200, 100, 50, 22}}, {125, {200, 100, 50, 55}}, {130, {9, 8, 7, 6}}}},
        {1, 2, 0, 100, 0, 2, {}, true,
            {{0, {200, 100, 50, 46}}, {51, {200, 100, 50, 98}}, {16, {200, 100, 50, 152}},
             {120, {200, 100, 50, 18}}, {125, {200, 100, 50, 71}}, {130, {9, 8, 7, 6}}}},
        {2, 4, 0, 100, 1, 2, {}, true,
            {{0, {0, 206, 255, 195}}, {51, {0, 206, 255, 195}}, {16, {0, 206, 255, 195}},
             {120, {0, 206, 255, 195}}, {125, {0, 206, 255, 195}}, {130, {0, 206, 255, 195}}}},
        {2, 4, 1, 3, 0, 2, {}, true,
            {{0, {255, 0, 2, 195}}, {51, {255, 0, 2, 195}}, {16, {255, 0, 2, 195}},
             {120, {255, 0, 2, 195}}, {125, {255, 0, 2, 195}}, {130, {255, 0, 2, 195}}}},
        {3, 1, 1, 40, 1, 2, {}, true,
            {{0, {255, 65, 0, 83}}, {51, {0, 255, 18, 83}}, {16, {188, 0, 255, 83}},
             {120, {255, 1, 0, 83}}, {125, {0, 255, 57, 83}}, {130, {9, 8, 7, 6}}}},
        {3, 1, 0, 100, 1, 2, {}, true,
            {{0, {200, 100, 50, 46}}, {51, {200, 100, 50, 46}}, {16, {200, 100, 50, 46}},
             {120, {200, 100, 50, 46}}, {125, {200, 100, 50, 46}}, {130, {9, 8, 7, 6}}}},
        {4, 4, 0, 1, 1, 2, {}, true,
            {{0, {200, 100, 50, 106}}, {51, {200, 100, 50, 18}}, {16, {200, 100, 50, 183}},
             {120, {200, 100, 50, 0}}, {125, {200, 100, 50, 7}}, {130, {9, 8, 7, 6}}}},
        {4, 4, 0, 130, 0, 2, {}, true,
            {{0, {200, 100, 50, 99}}, {51, {200, 100, 50, 20}}, {16, {200, 100, 50, 188}},
             {120, {200, 100, 50, 0}}, {125, {200, 100, 50, 9}}, {130, {9, 8, 7, 6}}}},
        {4, 4, 1, 10, 1, 2, {}, true,
            {{0, {255, 57, 0, 195}}, {51, {255, 227, 0, 195}}, {16, {35, 255, 0, 195}},
             {120, {255, 32, 0, 195}}, {125, {255, 255, 0, 195}}, {130, {9, 8, 7, 6}}}},
        {6, 4, 0, 1, 1, 2, {{1, 51, 1}}, true,
            {{0, {200, 100, 50, 0}}, {51, {200, 100, 50, 194}}, {16, {200, 100, 50, 0}},
             {120, {200, 100, 50, 0}}, {125, {200, 100, 50, 0}}, {130, {9, 8, 7, 6}}}},
        {6, 4, 0, 3, 1, 2, {{1, 51, 1}}, true,
            {{0, {200, 100, 50, 0}}, {51, {200, 100, 50, 133}}, {16, {200, 100, 50, 0}},
             {120, {200, 100, 50, 0}}, {125, {200, 100, 50, 0}}, {130, {9, 8, 7, 6}}}},
        {6, 4, 1, 12, 1, 2, {{1, 51, 1}, {3, 16, 1}}, true,
            {{0, {255, 1, 0, 0}}, {51, {0, 12, 255, 5}}, {16, {0, 255, 50, 6}},
             {120, {255, 1, 0, 0}}, {125, {255, 1, 0, 0}}, {130, {9, 8, 7, 6}}}},
        {7, 4, 0, 5, 1, 2, {{1, 51, 1}}, true,
            {{0, {200, 100, 50, 0}}, {51, {200, 100, 50, 57}}, {16, {200, 100, 50, 0}},
             {120, {200, 100, 50, 0}}, {125, {200, 100, 50, 0}}, {130, {9, 8, 7, 6}}}},
        {7, 4, 1, 30, 1, 2, {{1, 51, 1}, {1, 0, 1}, {20, 0, 2}}, true,
            {{0, {0, 12, 255, 152}}, {51, {0, 35, 255, 194}}, {16, {0, 255, 227, 0}},
             {120, {255, 0, 220, 0}}, {125, {0, 255, 213, 0}}, {130, {9, 8, 7, 6}}}},
        {8, 4, 0, 10, 1, 2, {{1, 0, 1}, {2, 125, 1}}, true,
            {{0, {0, 12, 255, 6}}, {51, {255, 1, 0, 0}}, {16, {248, 255, 0, 194}},
             {120, {255, 1, 0, 0}}, {125, {255, 0, 124, 12}}, {130, {9, 8, 7, 6}}}},
        {16, 0, 0, 1, 1, 2, {}, false,
            {{0, {0, 255, 18, 195}}, {51, {0, 255, 18, 195}}, {16, {0, 255, 18, 195}},
             {120, {0, 255, 18, 195}}, {125, {0, 255, 18, 195}}, {130, {0, 255, 18, 195}}}},
        {16, 0, 0, 1, 1, 7, {}, false,
            {{0, {255, 0, 85, 195}}, {51, {255, 0, 85, 195}}, {16, {255, 0, 85, 195}},
             {120, {255, 0, 85, 195}}, {125, {255, 0, 85, 195}}, {130, {255, 0, 85, 195}}}},
        {17, 3, 0, 30, 1, 2, {}, true,
            {{0, {0, 124, 255, 195}}, {51, {194, 255, 0, 195}}, {16, {0, 0, 0, 0}},
             {120, {0, 0, 0, 0}}, {125, {0, 255, 22, 195}}, {130, {9, 8, 7, 6}}}},
        {17, 3, 0, 2, 0, 2, {}, true,
            {{0, {0, 255, 50, 195}}, {51, {255, 18, 0, 195}}, {16, {0, 0, 0, 0}},
             {120, {0, 0, 0, 0}}, {125, {134, 255, 0, 195}}, {130, {9, 8, 7, 6}}}},
        {18, 0, 0, 1, 1, 2, {}, false,
            {{0, {200, 100, 50, 195}}, {51, {200, 100, 50, 195}}, {16, {200, 100, 50, 195}},
             {120, {200, 100, 50, 195}}, {125, {200, 100, 50, 195}}, {130, {200, 100, 50, 195}}}},
        {18, 0, 1, 1, 1, 2, {}, false,
            {{0, {255, 99, 0, 195}}, {51, {38, 0, 255, 195}}, {16, {0, 0, 0, 0}},
             {120, {0, 0, 0, 0}}, {125, {0, 255, 65, 195}}, {130, {9, 8, 7, 6}}}},
        {19, 0, 0, 1, 1, 2, {}, false,
            {{0, {9, 8, 7, 195}}, {51, {9, 8, 7, 195}}, {16, {9, 8, 7, 195}},
             {120, {9, 8, 7, 195}}, {125, {9, 8, 7, 195}}, {130, {9, 8, 7, 6}}}},
        {20, 0, 1, 1, 1, 2, {}, false,
            {{0, {0, 0, 0, 0}}, {51, {0, 0, 0, 0}}, {16, {0, 0, 0, 0}},
             {120, {0, 0, 0, 0}}, {125, {0, 0, 0, 0}}, {130, {0, 0, 0, 0}}}},
        {21, 4, 0, 60, 1, 2, {}, true,
            {{0, {200, 100, 50, 0}}, {51, {200, 100, 50, 25}}, {16, {200, 100, 50, 0}},
             {120, {200, 100, 50, 5}}, {125, {200, 100, 50, 0}}, {130, {9, 8, 7, 6}}}},
        {21, 4, 1, 75, 0, 2, {}, true,
            {{0, {255, 1, 0, 0}}, {51, {0, 255, 73, 132}}, {16, {0, 234, 255, 7}},
             {120, {255, 1, 0, 0}}, {125, {255, 0, 53, 0}}, {130, {9, 8, 7, 6}}}},
        {23, 0, 1, 13, 1, 2, {}, true,
            {{0, {0, 0, 0, 0}}, {51, {0, 0, 0, 0}}, {16, {0, 0, 0, 0}},
             {120, {0, 0, 0, 0}}, {125, {0, 0, 0, 0}}, {130, {0, 0, 0, 0}}}},
        {23, 0, 1, 26, 1, 2, {}, true,
            {{0, {248, 255, 0, 195}}, {51, {248, 255, 0, 195}}, {16, {248, 255, 0, 195}},
             {120, {248, 255, 0, 195}}, {125, {248, 255, 0, 195}}, {130, {248, 255, 0, 195}}}},
        {23, 4, 0, 14, 1, 2, {}, true,
            {{0, {0, 0, 0, 0}}, {51, {0, 0, 0, 0}}, {16, {0, 0, 0, 0}},
             {120, {0, 0, 0, 0}}, {125, {0, 0, 0, 0}}, {130, {0, 0, 0, 0}}}},
        {25, 4, 1, 18, 1, 2, {{1, 120, 1}, {3, 51, 1}, {5, 51, 2}}, false,
            {{0, {0, 12, 255, 0}}, {51, {0, 35, 255, 0}}, {16, {0, 255, 227, 0}},
             {120, {255, 0, 220, 194}}, {125, {0, 255, 213, 0}}, {130, {9, 8, 7, 6}}}},
        {26, 4, 0, 40, 1, 2, {}, true,
            {{0, {255, 0, 0, 83}}, {51, {255, 0, 0, 83}}, {16, {255, 0, 0, 83}},
             {120, {255, 0, 0, 83}}, {125, {255, 0, 0, 83}}, {130, {255, 0, 0, 83}}}},
        {26, 4, 0, 129, 1, 2, {}, true,
            {{0, {0, 255, 0, 0}}, {51, {0, 255, 0, 0}}, {16, {0, 255, 0, 0}},
             {120, {0, 255, 0, 0}}, {125, {0, 255, 0, 0}}, {130, {0, 255, 0, 0}}}},
        {27, 4, 0, 26, 1, 2, {}, true,
            {{0, {0, 255, 0, 195}}, {51, {0, 255, 0, 195}}, {16, {0, 255, 0, 195}},
             {120, {0, 255, 0, 195}}, {125, {0, 255, 0, 195}}, {130, {0, 255, 0, 195}}}},
        {27, 4, 0, 39, 1, 2, {}, true,
            {{0, {0, 0, 0, 0}}, {51, {0, 0, 0, 0}}, {16, {0, 0, 0, 0}},
             {120, {0, 0, 0, 0}}, {125, {0, 0, 0, 0}}, {130, {0, 0, 0, 0}}}},
        // Music without any levels: every lit key in the background colour (black here).
        {29, 0, 1, 1, 1, 2, {}, false,
            {{0, {0, 0, 0, 195}}, {51, {0, 0, 0, 195}}, {16, {0, 0, 0, 195}},
             {120, {0, 0, 0, 195}}, {125, {0, 0, 0, 195}}, {130, {9, 8, 7, 6}}}},
        {30, 4, 0, 1, 1, 2, {}, false,
            {{0, {40, 50, 60, 195}}, {51, {40, 50, 60, 195}}, {16, {40, 50, 60, 195}},
             {120, {40, 50, 60, 195}}, {125, {40, 50, 60, 195}}, {130, {40, 50, 60, 195}}}},
        // The custom effect player with no steps: the lit keys dark.
        {28, 4, 0, 1, 1, 2, {}, false,
            {{0, {0, 0, 0, 0}}, {51, {0, 0, 0, 0}}, {16, {0, 0, 0, 0}},
             {120, {0, 0, 0, 0}}, {125, {0, 0, 0, 0}}, {130, {9, 8, 7, 6}}}},
        {31, 4, 0, 1, 1, 2, {}, false,
            {{0, {0, 0, 0, 0}}, {51, {0, 0, 0, 0}}, {16, {0, 0, 0, 0}},
             {120, {0, 0, 0, 0}}, {125, {0, 0, 0, 0}}, {130, {9, 8, 7, 6}}}},
    };
    // clang-format on
    ExpectGolden(cases);
}

// Rows sample different keys, picked to catch each effect's moving parts. The random modes depend
// on the number and order of draws, so one extra draw changes their later results. Factor 194 is
// intensity 255 scaled by the level (195 x 255 >> 8), while 195 is the unscaled level. In mode 15,
// key 0 lit at step 1 has faded to 17 by step 9: 195 x 17 >> 8 = 12.
TEST(KeyboardModes, GoldenFramesOfTheCatalogue) {
    // Worked from the modes' descriptions and the key tables of catalogue_tables.cpp in a
    // separate model (random keys and colours from the same xorshift seed).
    // clang-format off
    const std::vector<Golden> cases = {
        {5, 4, 1, 1, 1, 2, {}, true,
            {{20, {255, 1, 0, 195}}, {0, {0, 255, 255, 195}}, {51, {4, 255, 0, 195}}, {125, {89, 0, 255, 195}}, {16, {0, 0, 0, 0}}, {120, {0, 0, 0, 0}}}},
        {5, 4, 1, 40, 0, 2, {}, true,
            {{20, {176, 0, 255, 195}}, {0, {20, 255, 0, 195}}, {51, {255, 140, 0, 195}}, {125, {0, 124, 255, 195}}, {77, {0, 0, 255, 195}}, {101, {0, 0, 0, 0}}}},
        {5, 2, 0, 7, 1, 2, {}, true,
            {{20, {200, 100, 50, 29}}, {0, {200, 100, 50, 27}}, {51, {200, 100, 50, 102}}, {125, {200, 100, 50, 156}}, {77, {200, 100, 50, 67}}, {16, {0, 0, 0, 0}}}},
        {5, 2, 0, 100, 0, 2, {}, true,
            {{20, {200, 100, 50, 20}}, {0, {200, 100, 50, 22}}, {51, {200, 100, 50, 143}}, {125, {200, 100, 50, 188}}, {77, {200, 100, 50, 102}}, {16, {0, 0, 0, 0}}}},
        {9, 4, 1, 1, 1, 2, {}, true,
            {{0, {255, 1, 0, 195}}, {1, {234, 255, 0, 195}}, {51, {109, 0, 255, 195}}, {16, {81, 0, 255, 195}}, {120, {0, 20, 255, 195}}, {125, {0, 255, 227, 195}}}},
        {9, 1, 0, 77, 1, 2, {}, true,
            {{0, {0, 255, 50, 195}}, {1, {0, 94, 255, 195}}, {51, {255, 255, 0, 195}}, {16, {255, 213, 0, 195}}, {120, {255, 10, 0, 195}}, {125, {255, 0, 134, 195}}}},
        {10, 4, 0, 5, 1, 2, {}, true,
            {{51, {200, 100, 50, 133}}, {120, {200, 100, 50, 194}}, {30, {200, 100, 50, 194}}, {44, {200, 100, 50, 194}}, {0, {200, 100, 50, 0}}, {16, {200, 100, 50, 0}}}},
        {10, 3, 1, 30, 1, 2, {}, true,
            {{5, {0, 255, 38, 194}}, {15, {0, 255, 140, 194}}, {120, {140, 0, 255, 6}}, {18, {0, 124, 255, 163}}, {51, {0, 85, 255, 0}}, {16, {255, 1, 0, 0}}}},
        {11, 4, 1, 1, 1, 2, {}, true,
            {{0, {255, 3, 0, 195}}, {21, {255, 176, 0, 195}}, {51, {61, 255, 0, 195}}, {63, {0, 255, 32, 195}}, {84, {0, 234, 255, 195}}, {105, {0, 16, 255, 195}}}},
        {11, 4, 0, 50, 0, 2, {}, true,
            {{0, {81, 0, 255, 195}}, {21, {255, 0, 146, 195}}, {51, {255, 1, 0, 195}}, {63, {255, 164, 0, 195}}, {84, {69, 255, 0, 195}}, {16, {0, 255, 26, 195}}}},
        {12, 4, 1, 1, 1, 2, {}, true,
            {{51, {0, 35, 255, 194}}, {50, {6, 255, 0, 0}}, {0, {0, 12, 255, 0}}, {16, {0, 255, 227, 0}}, {120, {255, 0, 220, 0}}, {125, {0, 255, 213, 0}}}},
        {12, 4, 0, 40, 1, 2, {}, true,
            {{24, {200, 100, 50, 194}}, {30, {200, 100, 50, 194}}, {89, {200, 100, 50, 194}}, {16, {200, 100, 50, 3}}, {61, {200, 100, 50, 1}}, {51, {200, 100, 50, 0}}}},
        {12, 4, 1, 70, 1, 2, {}, true,
            {{34, {0, 182, 255, 194}}, {74, {255, 119, 0, 194}}, {82, {255, 65, 0, 194}}, {41, {255, 81, 0, 26}}, {36, {99, 0, 255, 1}}, {51, {0, 35, 255, 0}}}},
        {13, 4, 0, 21, 1, 2, {}, true,
            {{16, {200, 100, 50, 194}}, {15, {200, 100, 50, 102}}, {14, {200, 100, 50, 72}}, {3, {200, 100, 50, 1}}, {21, {200, 100, 50, 194}}, {125, {200, 100, 50, 6}}}},
        {13, 4, 1, 45, 1, 2, {}, true,
            {{27, {140, 0, 255, 194}}, {31, {255, 200, 0, 72}}, {35, {255, 0, 29, 6}}, {52, {0, 255, 44, 49}}, {48, {255, 0, 158, 6}}, {51, {255, 0, 158, 26}}}},
        {13, 4, 0, 60, 1, 2, {}, true,
            {{17, {200, 100, 50, 194}}, {29, {200, 100, 50, 19}}, {50, {200, 100, 50, 12}}, {6, {200, 100, 50, 26}}, {23, {200, 100, 50, 5}}, {71, {200, 100, 50, 6}}}},
        {13, 4, 1, 90, 1, 2, {}, true,
            {{16, {61, 255, 0, 49}}, {22, {255, 0, 104, 72}}, {21, {200, 0, 255, 49}}, {15, {44, 0, 255, 12}}, {7, {10, 0, 255, 1}}, {51, {0, 114, 255, 1}}}},
        {14, 4, 0, 1, 1, 2, {}, true,
            {{0, {200, 100, 50, 120}}, {51, {200, 100, 50, 0}}, {16, {200, 100, 50, 83}}, {120, {200, 100, 50, 152}}, {125, {200, 100, 50, 55}}, {104, {200, 100, 50, 0}}}},
        {14, 4, 1, 100, 1, 2, {}, true,
            {{0, {255, 164, 0, 167}}, {51, {255, 0, 61, 0}}, {16, {164, 0, 255, 61}}, {120, {81, 0, 255, 124}}, {125, {200, 0, 255, 37}}, {104, {0, 77, 255, 0}}}},
        {15, 4, 0, 1, 1, 2, {}, true,
            {{0, {200, 100, 50, 194}}, {1, {200, 100, 50, 0}}, {22, {200, 100, 50, 0}}, {51, {200, 100, 50, 0}}, {120, {200, 100, 50, 0}}, {16, {200, 100, 50, 0}}}},
        {15, 4, 1, 9, 1, 2, {}, true,
            {{0, {0, 12, 255, 12}}, {3, {255, 164, 0, 49}}, {7, {0, 255, 5, 194}}, {22, {0, 77, 255, 19}}, {106, {0, 255, 50, 102}}, {51, {255, 1, 0, 0}}}},
        {15, 4, 0, 30, 1, 2, {}, true,
            {{0, {200, 100, 50, 12}}, {7, {200, 100, 50, 194}}, {12, {200, 100, 50, 1}}, {18, {200, 100, 50, 5}}, {51, {200, 100, 50, 0}}, {106, {200, 100, 50, 102}}}},
        {22, 4, 0, 1, 1, 2, {}, true,
            {{0, {200, 100, 50, 15}}, {51, {200, 100, 50, 0}}, {16, {200, 100, 50, 83}}, {120, {200, 100, 50, 43}}, {125, {200, 100, 50, 0}}, {104, {200, 100, 50, 134}}}},
        {22, 4, 1, 200, 1, 2, {}, true,
            {{0, {0, 248, 255, 6}}, {51, {0, 114, 255, 46}}, {16, {0, 255, 119, 58}}, {120, {81, 0, 255, 25}}, {125, {114, 255, 0, 0}}, {104, {29, 255, 0, 102}}}},
        {24, 4, 0, 1, 1, 2, {}, true,
            {{51, {200, 100, 50, 194}}, {30, {200, 100, 50, 194}}, {8, {200, 100, 50, 194}}, {5, {200, 100, 50, 194}}, {31, {200, 100, 50, 0}}, {0, {200, 100, 50, 0}}}},
        {24, 4, 1, 1, 1, 2, {}, true,
            {{51, {255, 1, 0, 195}}, {30, {255, 1, 0, 195}}, {8, {255, 1, 0, 195}}, {0, {255, 1, 0, 195}}, {16, {255, 1, 0, 195}}, {125, {255, 1, 0, 195}}}},
        {24, 4, 0, 20, 1, 2, {}, true,
            {{51, {200, 100, 50, 194}}, {5, {200, 100, 50, 121}}, {15, {200, 100, 50, 152}}, {19, {200, 100, 50, 156}}, {62, {200, 100, 50, 194}}, {0, {200, 100, 50, 0}}}},
        {24, 4, 1, 30, 0, 2, {}, true,
            {{51, {255, 1, 0, 195}}, {0, {0, 255, 0, 195}}, {16, {0, 255, 152, 195}}, {120, {0, 255, 152, 195}}, {125, {255, 18, 0, 195}}, {69, {255, 129, 0, 195}}}},
    };
    // clang-format on
    ExpectGolden(cases);
}

// Checks the curve directly, without RunMode, at level 4 where the factor is 255. The colour stays
// whole and the pulse goes into the factor alone.
TEST(KeyboardModes, Mode4WithoutMulticolourStartsOnThePulseCurve) {
    LightingState state;
    state.mode = 4;
    state.brightness = 4;
    state.red = 255;
    AnimationState anim;  // position 0
    std::array<KeyColour, 170> colours{};
    // The step draws from the current position and moves it afterwards: the colours below belong
    // to position 0, while the counter already holds the next one.
    KeyboardMode(4).step(state, anim, colours);
    // Column 0 at pulse entry 0; column 1 at entry 7 (61): 255 x 61 >> 8 = 60; column 2 at
    // entry 14 (140): 139.
    for (const int key : {120, 121, 122, 123, 124}) {
        EXPECT_EQ(colours[static_cast<size_t>(key)], (KeyColour{255, 0, 0, 0})) << key;
    }
    for (const int key : {21, 42, 63, 84, 105}) {
        EXPECT_EQ(colours[static_cast<size_t>(key)], (KeyColour{255, 0, 0, 60})) << key;
    }
    EXPECT_EQ(colours[0], (KeyColour{255, 0, 0, 139}));
    EXPECT_EQ(anim.counters.position, 127);  // direction 0 walks down, past 0 to 127
}

// Unlike the modes that paint lit keys, this one must fill all 170 entries, including those that
// have no light.
TEST(KeyboardModes, Mode30ShowsTheScreenMeansInEveryEntry) {
    LightingState state;
    state.mode = 30;
    state.brightness = 4;
    AnimationState anim;
    // The last three values must not reach the keys; they are unlike the first three so a mix-up
    // would show.
    anim.screen = {10, 20, 30, 99, 98, 97};
    std::array<KeyColour, 170> colours{};
    colours.fill(kUntouched);
    // The colours change only when the screen values do, so the step reports that nothing moves by
    // itself.
    EXPECT_FALSE(KeyboardMode(30).step(state, anim, colours));
    for (const KeyColour& c : colours) {
        // ASSERT stops at the first wrong entry, which avoids up to 170 copies of the same
        // failure.
        ASSERT_EQ(c, (KeyColour{10, 20, 30, 255}));
    }
    anim.screen = {-5, 300, 255, 0, 0, 0};  // out of range values are held to a byte
    // No restart or init comes in between: the step reads the screen values afresh on each call.
    // Here -5 becomes 0 and 300 becomes 255.
    KeyboardMode(30).step(state, anim, colours);
    EXPECT_EQ(colours[169], (KeyColour{0, 255, 255, 255}));
}

// Pins the mode table's optional callbacks, pace and flags. A mode that gains a trigger, an init
// or its own thresholds must be added to the lists here.
TEST(KeyboardModes, TableOfPaceTriggersAndHostDrivenModes) {
    // Starting at -1 and running past the last listed mode checks that the lookup also returns a
    // usable entry for numbers outside the table.
    for (int mode = -1; mode <= 33; ++mode) {
        const EffectMode& m = KeyboardMode(mode);
        SCOPED_TRACE(mode);
        ASSERT_NE(m.step, nullptr);
        // The modes that react to keys. The others must leave trigger null, which is why RunMode
        // tests it before calling.
        const bool reactive = mode == 6 || mode == 7 || mode == 8 || mode == 25;
        EXPECT_EQ(m.trigger != nullptr, reactive);
        EXPECT_EQ(m.init != nullptr, mode == 7 || mode == 25 || mode == 21 || mode == 12 ||
                                         mode == 14 || mode == 22 || mode == 29);
        EXPECT_EQ(m.hostDriven, mode == 29 || mode == 30);
        // One threshold per speed, slowest first. Modes 16, 18 and 29 have flat rows, so speed
        // makes no difference to their pace.
        const SpeedThresholds row = mode == 16 || mode == 18 ? SpeedThresholds{3, 3, 3, 3, 3}
                                    : mode == 29             ? SpeedThresholds{2, 2, 2, 2, 2}
                                    : mode == 30             ? SpeedThresholds{1, 0, 0, 0, 0}
                                                             : SpeedThresholds{10, 8, 5, 3, 1};
        EXPECT_EQ(m.thresholds, row);
    }
    // Modes without a step of their own share the custom effect player; every listed mode
    // has its own.
    for (const int mode : {-1, 0, 28, 31, 200}) {
        // Comparing the step pointers proves the fallback is the same function, not merely one
        // with similar output. Numbers below, between and far beyond the listed modes all end up
        // there.
        EXPECT_EQ(KeyboardMode(mode).step, KeyboardMode(0).step) << mode;
    }
    // Guards against a listed mode dropping to the fallback unnoticed; 28 is left out because it
    // uses the fallback on purpose.
    for (int mode = 1; mode <= 30; ++mode) {
        if (mode != 28) {
            EXPECT_NE(KeyboardMode(mode).step, KeyboardMode(0).step) << mode;
        }
    }
}

// Checks the step's return value after a single step. The key-driven modes 6, 7, 8 and 25 report
// false here because nothing was pressed; with a press, their steps report true while light is
// still changing.
TEST(KeyboardModes, StillModesLetTheEngineSleep) {
    // One step from a restart with no key pressed: does the effect change by itself?
    struct Case {
        int mode;
        bool moving;
    };
    // Modes 0 and 31 run the shared custom effect player, the same step that mode 28 uses.
    for (const Case c :
         {Case{0, false},  Case{1, true},   Case{2, true},  Case{3, true},   Case{4, true},
          Case{5, true},   Case{6, false},  Case{7, false}, Case{8, false},  Case{9, true},
          Case{10, true},  Case{11, true},  Case{12, true}, Case{13, true},  Case{14, true},
          Case{15, true},  Case{16, false}, Case{17, true}, Case{18, false}, Case{19, false},
          Case{20, false}, Case{21, true},  Case{22, true}, Case{23, true},  Case{24, true},
          Case{25, false}, Case{26, true},  Case{27, true}, Case{29, false}, Case{30, false},
          Case{31, false}}) {
        // The answer must not depend on multicolour, so each mode is run with it off and on.
        for (const int multiColour : {0, 1}) {
            EXPECT_EQ(RunMode({c.mode, 2, multiColour, 1, 1, 2, {}}).moving, c.moving)
                << "mode " << c.mode << " multicolour " << multiColour;
        }
    }
}

// A press puts the same bit into each plane; the planes differ only once they spread.
TEST(KeyboardRipple, TriggerSetsTheKeysPlaceInEveryPlane) {
    struct Case {
        int key;
        int column;  // -1: nothing set
        // Bit r stands for grid row r. Key 51 is in row 2, so 1 << 2 = 0x04; key 131 is in row 5,
        // so 0x20.
        uint8_t bits;
    };
    // Key 169 is a valid colour entry but has no place on the grid, and -3 is no key at all. Both
    // must leave the planes empty instead of writing out of bounds.
    for (const Case c : {Case{51, 10, 0x04}, Case{0, 2, 0x01}, Case{131, 22, 0x20},
                         Case{16, 22, 0x04}, Case{169, -1, 0}, Case{-3, -1, 0}}) {
        RipplePlanes planes{};
        RippleTrigger(planes, c.key);
        for (size_t plane = 0; plane < planes.size(); ++plane) {
            for (size_t column = 0; column < kGridColumns; ++column) {
                // Comparing every column, not just the key's own, also catches stray bits.
                const uint8_t expected = static_cast<int>(column) == c.column ? c.bits : uint8_t{0};
                EXPECT_EQ(planes[plane][column], expected)
                    << "key " << c.key << " plane " << plane << " column " << column;
            }
        }
    }
}

// A spread moves each plane by one cell: left and right change the column, up and down shift the
// row bits. From 0x04, up gives 0x02 and down gives 0x08.
TEST(KeyboardRipple, PlanesSpreadEachItsOwnWayAndLeaveTheGrid) {
    RipplePlanes planes{};
    RippleTrigger(planes, 51);  // column 10, row 2
    RippleSpread(planes);
    EXPECT_EQ(planes[0][9], 0x04);   // left
    EXPECT_EQ(planes[1][11], 0x04);  // right
    EXPECT_EQ(planes[2][10], 0x02);  // up
    EXPECT_EQ(planes[3][10], 0x08);  // down
    // The bit moves rather than being copied, so the starting column is empty afterwards.
    EXPECT_EQ(planes[0][10] | planes[1][10], 0);

    RipplePlanes edges{};
    // These two keys sit at opposite edges, so one spread tests leaving the grid on each side.
    RippleTrigger(edges, 120);  // column 0, row 1
    RippleTrigger(edges, 131);  // column 22, row 5
    RippleSpread(edges);
    EXPECT_EQ(edges[0][21], 0x20);  // 131 moved left; 120 fell off the left edge
    EXPECT_EQ(edges[0][0], 0);
    EXPECT_EQ(edges[1][1], 0x02);  // 120 moved right; 131 fell off the right edge
    // Column 0 must be empty too: a wave leaving on the right must not wrap round to the left.
    EXPECT_EQ(edges[1][22] | edges[1][0], 0);
    EXPECT_EQ(edges[2][0], 0x01);  // 120 up into row 0
    // Key 131 goes from row 5 to row 4, so 0x20 becomes 0x10.
    EXPECT_EQ(edges[2][22], 0x10);
    EXPECT_EQ(edges[3][0], 0x04);
    // Shifting 0x20 down gives 0x40, which still fits in a byte, so the row below the grid has to
    // be masked away or the plane would not become empty here.
    EXPECT_EQ(edges[3][22], 0);  // 131 below the bottom row: gone
    RippleSpread(edges);
    EXPECT_EQ(edges[2][0], 0);  // up past the top row
    // Key 120's upward wave is gone, but others are still crossing, such as its right-going one,
    // now in column 2.
    EXPECT_FALSE(RippleEmpty(edges));
    // The longest way is from column 0 to 22 and one step off the edge, 23 spreads in all.
    // Together with the two above, this is more than enough to empty the planes.
    for (int i = 0; i < 23; ++i) {
        RippleSpread(edges);
    }
    EXPECT_TRUE(RippleEmpty(edges));
}

// Follows one press through drawing, spreading and fading until the effect reports it is still.
TEST(KeyboardRipple, APressLightsTheKeyThenItsNeighboursAndFadesToStill) {
    // Level 4: a key at intensity v shows 255 x v >> 8.
    LightingState state;
    state.mode = 6;
    state.brightness = 4;
    state.red = 200;
    const EffectMode& mode = KeyboardMode(6);
    AnimationState anim;
    std::array<KeyColour, 170> colours{};
    mode.trigger(state, anim, 51, 1);
    // Key 30 is chosen because the wave reaches it on step 2: if the release started anything, key
    // 30 would already show in step 1.
    mode.trigger(state, anim, 30, 2);  // a release starts nothing

    // Collects key and factor in ascending key order, so a whole frame can be compared with a
    // short list. Intensity 1 counts as dark here, since 255 x 1 >> 8 = 0.
    const auto litKeys = [&] {
        std::vector<std::pair<int, int>> lit;
        for (int key = 0; key < 170; ++key) {
            if (colours[static_cast<size_t>(key)].factor != 0) {
                lit.emplace_back(key, colours[static_cast<size_t>(key)].factor);
            }
        }
        return lit;
    };
    EXPECT_TRUE(mode.step(state, anim, colours));
    // The pressed key is drawn at full intensity first: 255 x 255 >> 8 = 254. Its neighbours
    // follow only after the planes have spread.
    EXPECT_EQ(litKeys(), (std::vector<std::pair<int, int>>{{51, 254}}));
    EXPECT_TRUE(mode.step(state, anim, colours));
    EXPECT_EQ(litKeys(), (std::vector<std::pair<int, int>>{
                             {30, 254}, {50, 254}, {51, 214}, {52, 254}, {72, 254}}));

    // The pressed key fades by the shared steps: 255 -> 215 -> 175 -> 135 -> 95 -> 65 ->
    // 35 -> 25 -> 17 -> 9 -> 8 ...
    EXPECT_EQ(anim.reactive.intensity[51], 175);
    const std::vector<int> fade = {135, 95, 65, 35, 25, 17, 9, 8};
    for (const int v : fade) {
        EXPECT_TRUE(mode.step(state, anim, colours));
        EXPECT_EQ(anim.reactive.intensity[51], v);
    }
    // The right-going wave lights key 16 (column 22) on step 13 and leaves the grid; key 16
    // then needs 18 fades: the effect is still after step 30, and dark.
    int steps = 2 + static_cast<int>(fade.size());
    while (mode.step(state, anim, colours)) {
        ++steps;
        // Stops the loop if the effect were never to report itself still.
        ASSERT_LT(steps, 100);
    }
    // The step that returned false ended the loop uncounted, hence the + 1. Key 16 is reached
    // after 12 spreads, on step 13, and fades 18 times from that step on: 13 + 17 = 30.
    EXPECT_EQ(steps + 1, 30);
    // The last step draws intensity 1, which scales to 0, and then fades it away.
    EXPECT_TRUE(litKeys().empty());
    EXPECT_TRUE(RippleEmpty(anim.ripple));
}

TEST(KeyboardRipple, AWaveFromAKeyWithoutLightStillSpreads) {
    // Key 130 is in the grid's bottom row (column 14) but has no light: the first step shows
    // nothing, yet the wave is under way and reaches 111 and 112 on the next.
    LightingState state;
    state.mode = 8;
    state.brightness = 4;
    const EffectMode& mode = KeyboardMode(8);
    AnimationState anim;
    std::array<KeyColour, 170> colours{};
    mode.trigger(state, anim, 130, 1);
    // The return value has to take the planes into account, not just lit keys. If a dark frame
    // alone counted as still, the wave would be abandoned before it reached a light.
    EXPECT_TRUE(mode.step(state, anim, colours));
    EXPECT_TRUE(std::all_of(colours.begin(), colours.end(),
                            [](const KeyColour& c) { return c.factor == 0; }));
    EXPECT_TRUE(mode.step(state, anim, colours));
    EXPECT_EQ(colours[111].factor, 254);
    EXPECT_EQ(colours[112].factor, 254);
}

// A held key gains 15 a step, 17 x 15 = 255; a released one loses 5 a step, 51 x 5 = 255. Both
// divide 255 exactly, so the ends are hit without clamping.
TEST(KeyboardHold, HeldKeysRiseToFullAndReleasedOnesFadeOut) {
    for (const int mode : {7, 25}) {
        LightingState state;
        state.mode = static_cast<uint8_t>(mode);
        state.brightness = 4;
        state.green = 255;
        const EffectMode& m = KeyboardMode(mode);
        AnimationState anim;
        std::array<KeyColour, 170> colours{};
        m.trigger(state, anim, 40, 1);
        m.trigger(state, anim, 126, 1);  // not a lit key: ignored
        m.trigger(state, anim, 41, 3);   // not a press or release: ignored
        for (int step = 1; step <= 17; ++step) {
            // The step that arrives at full already returns false, because no further change is
            // due.
            EXPECT_EQ(m.step(state, anim, colours), step < 17) << step;
            EXPECT_EQ(anim.reactive.intensity[40], 15 * step);
        }
        // Here the intensity rises before the key is drawn, so the frame after step 17 already
        // shows full: 255 x 255 >> 8 = 254. The ripple modes draw first.
        EXPECT_EQ(colours[40], (KeyColour{0, 255, 0, 254}));
        EXPECT_FALSE(m.step(state, anim, colours));  // held at full: nothing changes
        // OR-ing the two intensities checks in one go that neither ignored event left a trace.
        EXPECT_EQ(anim.reactive.intensity[41] | anim.reactive.intensity[126], 0);

        // The release starts from full and reuses the same state; the key fades from the intensity
        // it has reached.
        m.trigger(state, anim, 40, 2);
        for (int step = 1; step <= 51; ++step) {
            EXPECT_EQ(m.step(state, anim, colours), step < 51) << step;
            EXPECT_EQ(anim.reactive.intensity[40], 255 - 5 * step);
        }
        EXPECT_EQ(colours[40], (KeyColour{0, 255, 0, 0}));
    }
}

// Each call adds b to the caller's counter. A sum of 70 is no beat yet, 72 is: at b 25 the third
// call gives 75, at b 13 the sixth gives 78, at b 5 the fifteenth gives 75.
TEST(KeyboardAudio, BeatsFollowTheLevels) {
    struct Case {
        int level;
        std::vector<int> beats;  // calls (from 1) that find a beat within 45 calls
    };
    // s = 600 - level x 600 / 2000, or 500 once that product passes 600; b = 25 - s x 25 / 600.
    for (const Case& c : {
             // The divisions drop their fractions, which decides the edge cases. Level 1999 gives
             // 599, so s is 1 and 25 / 600 is 0, leaving b at 25. Level 2003 still gives 600, but
             // 2004 gives 601 and takes the loud branch. Level 1000 gives 300 x 25 / 600 = 12, so
             // b is 13.
             Case{0, {}},                                                            // s 600, b 0
             Case{2000, {3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45}},  // s 0, b 25
             Case{1999, {3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45}},  // s 1, b 25
             Case{2003, {3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45}},  // p still 600
             Case{2004, {15, 30, 45}},  // p 601: s 500, b 5
             Case{8192, {15, 30, 45}}, Case{1000, {6, 12, 18, 24, 30, 36, 42}},  // s 300, b 13
         }) {
        LightingState state;
        state.mode = 29;
        AnimationState anim;
        // The beat tests use keyboard mode 29 with audio mode 2. With audio mode 0, or in keyboard
        // mode 1, levels are stored but not counted, as the last test checks.
        anim.audioLight.mode = 2;
        // More levels than the store holds; the surplus must be ignored.
        const std::vector<int> levels(500, c.level);
        int beat = 0;
        std::vector<int> beats;
        for (int call = 1; call <= 45; ++call) {
            if (KeyboardAudioLevels(state, anim, levels.data(), 500, beat)) {
                beats.push_back(call);
                // A beat resets the counter to zero and drops the excess, which keeps the beats
                // evenly spaced.
                EXPECT_EQ(beat, 0);
            }
        }
        EXPECT_EQ(beats, c.beats) << "level " << c.level;
    }
}

TEST(KeyboardAudio, MixedLevelsAverageTheirS) {
    // 13 silent bands (s 600) and 12 loud ones (s 500): A = 13800 / 25 = 552,
    // b = 25 - 13800 / 600 = 2, so 36 calls reach 72.
    std::vector<int> levels(25, 0);
    // The first 13 of the 25 stay silent and the remaining 12 get 3000, whose product 900 passes
    // 600 and so gives s 500.
    std::fill(levels.begin() + 13, levels.end(), 3000);
    LightingState state;
    state.mode = 29;
    AnimationState anim;
    anim.audioLight.mode = 2;
    int beat = 0;
    for (int call = 1; call <= 35; ++call) {
        // ASSERT, because an early beat would reset the counter and make each later comparison
        // fail as well.
        ASSERT_FALSE(KeyboardAudioLevels(state, anim, levels.data(), 25, beat)) << call;
        // With a steady b of 2 the counter reaches 70 on call 35, the highest sum that is still no
        // beat.
        EXPECT_EQ(beat, 2 * call);
    }
    EXPECT_TRUE(KeyboardAudioLevels(state, anim, levels.data(), 25, beat));
}

// A beat acts like a press of key 51, so the music mode shares the ripple planes and their
// spreading with the key-driven modes.
TEST(KeyboardAudio, ABeatPressesKey51ThroughTheRipplePlanes) {
    LightingState state;
    state.mode = 29;
    AnimationState anim;
    anim.audioLight.mode = 2;
    const std::vector<int> loud(25, 2000);
    // Starting at 50 lets one loud call suffice: 50 + 25 = 75.
    int beat = 50;
    EXPECT_TRUE(KeyboardAudioLevels(state, anim, loud.data(), 25, beat));
    RipplePlanes expected{};
    RippleTrigger(expected, 51);
    // Comparing with a fresh trigger shows the planes hold exactly one press and have not spread
    // yet.
    EXPECT_EQ(anim.ripple, expected);
    EXPECT_EQ(expected[0][10], 0x04);
    // The beat also zeroes the stored levels.
    EXPECT_EQ(anim.audio, (std::array<int32_t, kAudioValues>{}));  // consumed
}

// Storing the levels and counting towards a beat are separate: the store is filled even where the
// modes rule out a beat.
TEST(KeyboardAudio, LevelsAreStoredWhateverTheMode) {
    struct Case {
        int mode;
        int audioMode;
        int count;
        int stored;  // how many of the values land in the store
    };
    std::vector<int> values(30);
    for (size_t i = 0; i < values.size(); ++i) {
        // Rising values make each one unique, so a shifted or repeated copy would be noticed.
        values[i] = 3000 + static_cast<int>(i);
    }
    // Counts above 25 are cut to the size of the store, a short count fills only the front, and
    // zero or a negative count stores nothing.
    for (const Case c : {Case{29, 0, 500, 25}, Case{1, 2, 30, 25}, Case{29, 3, 3, 3},
                         Case{29, 1, 0, 0}, Case{30, 2, -4, 0}}) {
        LightingState state;
        state.mode = static_cast<uint8_t>(c.mode);
        AnimationState anim;
        anim.audioLight.mode = static_cast<uint8_t>(c.audioMode);
        // No level here is -1, so it marks the slots the call must leave untouched.
        anim.audio.fill(-1);
        int beat = 70;  // any counted call would reach 71
        EXPECT_FALSE(KeyboardAudioLevels(state, anim, values.data(), c.count, beat));
        EXPECT_EQ(beat, 70);
        for (size_t i = 0; i < kAudioValues; ++i) {
            // Slots past the stored count must still hold the marker: a short delivery does not
            // clear what was there.
            EXPECT_EQ(anim.audio[i], static_cast<int>(i) < c.stored ? values[i] : -1)
                << "mode " << c.mode << " count " << c.count << " value " << i;
        }
        EXPECT_TRUE(RippleEmpty(anim.ripple));
    }
}

}  // namespace
}  // namespace halvex::lighting
