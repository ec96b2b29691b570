// The music effects driven by a recorded sequence of band levels: every rendering of the
// keyboard's music mode and of the mouse's, and the beats of the beat rendering.
#include "lighting/music_effects.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "lighting/effect_test_colours.h"
#include "lighting/keyboard_effects.h"
#include "lighting/mouse_effects.h"

namespace halvex::lighting {
namespace {

// Ten hand-overs of 25 band levels as the spectrum mapping gives them: a kick on the low
// bands every fourth hand-over, a melody in the middle bands, quiet highs. Played twice.
// clang-format off
constexpr std::array<std::array<int, 25>, 10> kRecording = {{
    {200, 200, 200, 200, 200, 200, 1198, 854, 570, 415, 428, 606, 904, 1250, 1559, 1756, 1792, 500, 200, 350, 500, 200, 350, 500, 200},
    {4100, 3980, 3860, 1140, 1020, 900, 1198, 893, 752, 779, 938, 1161, 1364, 1529, 1599, 1498, 1250, 0, 150, 300, 0, 150, 300, 0, 150},
    {1500, 1380, 1260, 1140, 1020, 900, 982, 977, 1114, 1331, 1545, 1675, 1658, 1531, 1309, 987, 643, 150, 300, 0, 150, 300, 0, 150, 300},
    {200, 200, 200, 200, 200, 200, 714, 1041, 1383, 1655, 1791, 1758, 1564, 1256, 909, 610, 430, 500, 200, 350, 500, 200, 350, 500, 200},
    {200, 200, 200, 200, 200, 200, 1318, 1610, 1777, 1778, 1614, 1323, 977, 662, 454, 403, 524, 200, 350, 500, 200, 350, 500, 200, 350},
    {4100, 3980, 3860, 1140, 1020, 900, 2336, 2252, 1998, 1608, 1147, 699, 344, 200, 287, 524, 853, 150, 300, 0, 150, 300, 0, 150, 300},
    {1500, 1380, 1260, 1140, 1020, 900, 2278, 1910, 1457, 999, 620, 383, 316, 467, 784, 1129, 1418, 300, 0, 150, 300, 0, 150, 300, 0},
    {200, 200, 200, 200, 200, 200, 1187, 843, 562, 413, 432, 614, 915, 1262, 1568, 1760, 1790, 200, 350, 500, 200, 350, 500, 200, 350},
    {200, 200, 200, 200, 200, 200, 610, 430, 414, 566, 849, 1193, 1514, 1734, 1798, 1692, 1440, 350, 500, 200, 350, 500, 200, 350, 500},
    {2800, 2800, 2800, 200, 200, 200, 403, 524, 785, 1123, 1456, 1701, 1799, 1726, 1499, 1175, 832, 500, 200, 350, 500, 200, 350, 500, 200},
}};
// clang-format on

const int* Recorded(int handOver) {
    // The remainder makes the recording repeat, so hand-over 10 plays row 0 again. The argument
    // counts from 0 and must not be negative. The pointer leads to 25 levels that live as long as
    // the program.
    return kRecording[static_cast<size_t>(handOver) % kRecording.size()].data();
}

// Level 3 (factor 195); background (5, 6, 7), foreground (10, 220, 30).
LightingState MusicState(int mode) {
    LightingState s;
    s.mode = static_cast<uint8_t>(mode);
    s.brightness = 3;
    s.speed = 4;
    return s;
}

// The background and foreground are the two colours a rendering works with, and their channels all
// differ. The music value picks the rendering, while sevenColour swaps the single foreground for
// wheel colours.
AnimationState MusicAnimation(int music, int sevenColour) {
    AnimationState anim;
    anim.audioLight.mode = static_cast<uint8_t>(music);
    anim.audioLight.background[0] = 5;
    anim.audioLight.background[1] = 6;
    anim.audioLight.background[2] = 7;
    anim.audioLight.foreground[0] = 10;
    anim.audioLight.foreground[1] = 220;
    anim.audioLight.foreground[2] = 30;
    anim.audioLight.sevenColour = static_cast<uint8_t>(sevenColour);
    return anim;
}

// Every hand-over is followed by one step, as the preview thread runs the music mode.
struct KeyboardRun {
    std::array<KeyColour, 170> colours;
    AnimationState anim;
    std::vector<int> beats;  // hand-overs (from 1) that found a beat
};

// Runs the keyboard's music mode from a restart and keeps the last frame, the animation state and
// the beats. Nothing is carried over between runs, so a test can stop at different hand-overs and
// compare the moments.
KeyboardRun RunKeyboard(int music, int sevenColour, int handOvers) {
    KeyboardRun run{{}, MusicAnimation(music, sevenColour), {}};
    run.colours.fill(kUntouched);
    const LightingState state = MusicState(kKeyboardMusicMode);
    const EffectMode& mode = KeyboardMode(kKeyboardMusicMode);
    // Restart comes before init, as for a mode that has just been chosen. It must leave the audio
    // settings made in MusicAnimation standing, since the expected colours are built from them.
    run.anim.restart();
    mode.init(state, run.anim);
    int beat = 0;
    for (int i = 0; i < handOvers; ++i) {
        // The levels go in before the step, which draws from them. A beat found here sets an
        // intensity that the step in the same round already fades once. Swapping the two calls
        // would shift every expected frame by one hand-over.
        if (KeyboardAudioLevels(state, run.anim, Recorded(i), 25, beat)) {
            run.beats.push_back(i + 1);
        }
        mode.step(state, run.anim, run.colours);
    }
    return run;
}

TEST(KeyboardMusic, EveryRenderingFollowsTheRecording) {
    struct KeyExpect {
        int key;
        KeyColour colour;
    };
    // Bars are drawn at intensity x level >> 8, so a full bar shows 255 x 195 >> 8 = 194, while
    // the background is written at the plain 195. That one point tells a lit key from a background
    // key even if the colours matched.
    struct Case {
        // For renderings other than 3, sevenColour changes the colour of the drawn keys but not
        // their factor, and background keys stay the same. Rendering 3 ignores it: it uses wheel
        // colours either way, and its quiet keys keep their colour at factor 0 instead of taking
        // the background. In rendering 2, hand-overs 12 and 20 both come four after a beat, hence
        // the same 57, but the two beats have different wheel colours.
        int music, sevenColour, handOvers;
        std::vector<KeyExpect> keys;
    };
    // Worked from the renderings' arithmetic in a separate model. Key 120 is grid column 0,
    // 0 the top row, 105 the bottom row, 99 and 41 the right-hand columns; 131 has no light.
    // clang-format off
    const std::vector<Case> cases = {
        {0, 0, 3, {{120, {5, 6, 7, 195}}, {0, {5, 6, 7, 195}}, {51, {10, 220, 30, 194}}, {105, {10, 220, 30, 194}}, {99, {5, 6, 7, 195}}, {41, {5, 6, 7, 195}}, {131, {9, 8, 7, 6}}}},
        {0, 0, 10, {{120, {5, 6, 7, 195}}, {0, {5, 6, 7, 195}}, {51, {10, 220, 30, 194}}, {105, {10, 220, 30, 102}}, {99, {5, 6, 7, 195}}, {41, {5, 6, 7, 195}}, {131, {9, 8, 7, 6}}}},
        {0, 1, 3, {{120, {5, 6, 7, 195}}, {0, {5, 6, 7, 195}}, {51, {0, 255, 81, 194}}, {105, {255, 26, 0, 194}}, {99, {5, 6, 7, 195}}, {41, {5, 6, 7, 195}}, {131, {9, 8, 7, 6}}}},
        {0, 1, 10, {{120, {5, 6, 7, 195}}, {0, {5, 6, 7, 195}}, {51, {0, 255, 81, 194}}, {105, {255, 26, 0, 102}}, {99, {5, 6, 7, 195}}, {41, {5, 6, 7, 195}}, {131, {9, 8, 7, 6}}}},
        {1, 0, 3, {{120, {10, 220, 30, 194}}, {0, {10, 220, 30, 194}}, {51, {10, 220, 30, 194}}, {105, {5, 6, 7, 195}}, {99, {5, 6, 7, 195}}, {41, {5, 6, 7, 195}}, {131, {9, 8, 7, 6}}}},
        {1, 0, 10, {{120, {10, 220, 30, 102}}, {0, {10, 220, 30, 102}}, {51, {10, 220, 30, 194}}, {105, {5, 6, 7, 195}}, {99, {5, 6, 7, 195}}, {41, {5, 6, 7, 195}}, {131, {9, 8, 7, 6}}}},
        {1, 1, 3, {{120, {255, 1, 0, 194}}, {0, {255, 81, 0, 194}}, {51, {0, 255, 81, 194}}, {105, {5, 6, 7, 195}}, {99, {5, 6, 7, 195}}, {41, {5, 6, 7, 195}}, {131, {9, 8, 7, 6}}}},
        {1, 1, 10, {{120, {255, 1, 0, 102}}, {0, {255, 81, 0, 102}}, {51, {0, 255, 81, 194}}, {105, {5, 6, 7, 195}}, {99, {5, 6, 7, 195}}, {41, {5, 6, 7, 195}}, {131, {9, 8, 7, 6}}}},
        {2, 0, 12, {{120, {5, 6, 7, 195}}, {0, {5, 6, 7, 195}}, {51, {10, 220, 30, 57}}, {105, {5, 6, 7, 195}}, {99, {5, 6, 7, 195}}, {41, {5, 6, 7, 195}}, {131, {9, 8, 7, 6}}}},
        {2, 0, 20, {{120, {5, 6, 7, 195}}, {0, {5, 6, 7, 195}}, {51, {10, 220, 30, 57}}, {105, {5, 6, 7, 195}}, {99, {5, 6, 7, 195}}, {41, {5, 6, 7, 195}}, {131, {9, 8, 7, 6}}}},
        {2, 1, 12, {{120, {5, 6, 7, 195}}, {0, {5, 6, 7, 195}}, {51, {255, 0, 6, 57}}, {105, {5, 6, 7, 195}}, {99, {5, 6, 7, 195}}, {41, {5, 6, 7, 195}}, {131, {9, 8, 7, 6}}}},
        {2, 1, 20, {{120, {5, 6, 7, 195}}, {0, {5, 6, 7, 195}}, {51, {0, 255, 10, 57}}, {105, {5, 6, 7, 195}}, {99, {5, 6, 7, 195}}, {41, {5, 6, 7, 195}}, {131, {9, 8, 7, 6}}}},
        {3, 0, 3, {{120, {255, 1, 0, 0}}, {0, {255, 81, 0, 0}}, {51, {0, 255, 81, 194}}, {105, {255, 26, 0, 194}}, {99, {255, 0, 146, 0}}, {41, {255, 0, 69, 0}}, {131, {9, 8, 7, 6}}}},
        {3, 0, 10, {{120, {255, 1, 0, 0}}, {0, {255, 81, 0, 0}}, {51, {0, 255, 81, 194}}, {105, {255, 26, 0, 102}}, {99, {255, 0, 146, 0}}, {41, {255, 0, 69, 0}}, {131, {9, 8, 7, 6}}}},
        {3, 1, 3, {{120, {255, 1, 0, 0}}, {0, {255, 81, 0, 0}}, {51, {0, 255, 81, 194}}, {105, {255, 26, 0, 194}}, {99, {255, 0, 146, 0}}, {41, {255, 0, 69, 0}}, {131, {9, 8, 7, 6}}}},
        {3, 1, 10, {{120, {255, 1, 0, 0}}, {0, {255, 81, 0, 0}}, {51, {0, 255, 81, 194}}, {105, {255, 26, 0, 102}}, {99, {255, 0, 146, 0}}, {41, {255, 0, 69, 0}}, {131, {9, 8, 7, 6}}}},
        {4, 0, 3, {{120, {5, 6, 7, 195}}, {0, {5, 6, 7, 195}}, {51, {10, 220, 30, 194}}, {105, {5, 6, 7, 195}}, {99, {5, 6, 7, 195}}, {41, {5, 6, 7, 195}}, {131, {9, 8, 7, 6}}}},
        {4, 0, 10, {{120, {5, 6, 7, 195}}, {0, {5, 6, 7, 195}}, {51, {10, 220, 30, 194}}, {105, {5, 6, 7, 195}}, {99, {5, 6, 7, 195}}, {41, {5, 6, 7, 195}}, {131, {9, 8, 7, 6}}}},
        {4, 1, 3, {{120, {5, 6, 7, 195}}, {0, {5, 6, 7, 195}}, {51, {0, 255, 81, 194}}, {105, {5, 6, 7, 195}}, {99, {5, 6, 7, 195}}, {41, {5, 6, 7, 195}}, {131, {9, 8, 7, 6}}}},
        {4, 1, 10, {{120, {5, 6, 7, 195}}, {0, {5, 6, 7, 195}}, {51, {0, 255, 81, 194}}, {105, {5, 6, 7, 195}}, {99, {5, 6, 7, 195}}, {41, {5, 6, 7, 195}}, {131, {9, 8, 7, 6}}}},
        {5, 0, 3, {{120, {10, 220, 30, 194}}, {0, {10, 220, 30, 133}}, {51, {10, 220, 30, 194}}, {105, {10, 220, 30, 194}}, {99, {5, 6, 7, 195}}, {41, {5, 6, 7, 195}}, {131, {9, 8, 7, 6}}}},
        {5, 0, 10, {{120, {10, 220, 30, 194}}, {0, {10, 220, 30, 194}}, {51, {10, 220, 30, 194}}, {105, {10, 220, 30, 194}}, {99, {5, 6, 7, 195}}, {41, {5, 6, 7, 195}}, {131, {9, 8, 7, 6}}}},
        {5, 1, 3, {{120, {255, 1, 0, 194}}, {0, {255, 81, 0, 133}}, {51, {0, 255, 81, 194}}, {105, {255, 26, 0, 194}}, {99, {5, 6, 7, 195}}, {41, {5, 6, 7, 195}}, {131, {9, 8, 7, 6}}}},
        {5, 1, 10, {{120, {255, 1, 0, 194}}, {0, {255, 81, 0, 194}}, {51, {0, 255, 81, 194}}, {105, {255, 26, 0, 194}}, {99, {5, 6, 7, 195}}, {41, {5, 6, 7, 195}}, {131, {9, 8, 7, 6}}}},
        {6, 0, 3, {{120, {5, 6, 7, 195}}, {0, {5, 6, 7, 195}}, {51, {10, 220, 30, 194}}, {105, {5, 6, 7, 195}}, {99, {10, 220, 30, 194}}, {41, {10, 220, 30, 194}}, {131, {9, 8, 7, 6}}}},
        {6, 0, 10, {{120, {5, 6, 7, 195}}, {0, {5, 6, 7, 195}}, {51, {10, 220, 30, 194}}, {105, {5, 6, 7, 195}}, {99, {10, 220, 30, 194}}, {41, {10, 220, 30, 194}}, {131, {9, 8, 7, 6}}}},
        {6, 1, 3, {{120, {5, 6, 7, 195}}, {0, {5, 6, 7, 195}}, {51, {0, 255, 81, 194}}, {105, {5, 6, 7, 195}}, {99, {255, 0, 146, 194}}, {41, {255, 0, 69, 194}}, {131, {9, 8, 7, 6}}}},
        {6, 1, 10, {{120, {5, 6, 7, 195}}, {0, {5, 6, 7, 195}}, {51, {0, 255, 81, 194}}, {105, {5, 6, 7, 195}}, {99, {255, 0, 146, 194}}, {41, {255, 0, 69, 194}}, {131, {9, 8, 7, 6}}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE("music " + std::to_string(c.music) + " seven colours " +
                     std::to_string(c.sevenColour) + " hand-overs " + std::to_string(c.handOvers));
        const KeyboardRun run = RunKeyboard(c.music, c.sevenColour, c.handOvers);
        for (const KeyExpect& k : c.keys) {
            // Keys are indexes into the 170 colours of the frame. Key 131 must still hold the
            // starting colour, so a rendering may not simply fill the whole frame.
            const KeyColour& got = run.colours[static_cast<size_t>(k.key)];
            EXPECT_EQ(got, k.colour) << "key " << k.key << ": " << Show(got);
        }
    }
}

TEST(KeyboardMusic, BeatsSendWavesFromKey51) {
    // The recording finds a beat on hand-overs 8 and 16. The beat's own step shows key 51
    // at 255 faded once (215); one step on, the wave has reached its neighbours 30 and 50.
    const KeyboardRun run = RunKeyboard(2, 0, 20);
    // The counter is carried through the second playing of the recording, so the second beat falls
    // on hand-over 16, which is row 5 of the repeat.
    EXPECT_EQ(run.beats, (std::vector<int>{8, 16}));
    struct Moment {
        int handOvers;
        uint8_t key51, key30, key50;
    };
    // Keys 30 and 50 hold what key 51 held one step earlier: 215 at hand-over 9, 175 at 10. At 16
    // the new beat puts key 51 back to 215 while its neighbours still show the 50 it had at 15, so
    // the new wave starts before the old one has faded out.
    for (const Moment m : {Moment{7, 0, 0, 0}, Moment{8, 215, 0, 0}, Moment{9, 175, 215, 215},
                           Moment{10, 135, 175, 175}, Moment{15, 50, 55, 55},
                           Moment{16, 215, 50, 50}, Moment{17, 175, 215, 215}}) {
        // Each moment is run again from the start. The recording is fixed, so the runs agree up to
        // the point where they stop.
        const KeyboardRun at = RunKeyboard(2, 0, m.handOvers);
        SCOPED_TRACE(m.handOvers);
        EXPECT_EQ(at.anim.reactive.intensity[51], m.key51);
        EXPECT_EQ(at.anim.reactive.intensity[30], m.key30);
        EXPECT_EQ(at.anim.reactive.intensity[50], m.key50);
    }
    // On the beat's step key 51 shows the foreground at level x intensity >> 8.
    EXPECT_EQ(RunKeyboard(2, 0, 8).colours[51], (KeyColour{10, 220, 30, 215 * 195 >> 8}));
}

// The counter must get past 65 but needs no more than 75: at 25 a hand-over the third makes 75,
// and at 13 the fifth makes only 65, so the beat waits for the sixth at 78.
TEST(KeyboardMusic, SteadyLoudnessBeatsAtItsCadence) {
    // Every band at full scale: 25 a hand-over, a beat on every third. Every band at 1000:
    // 13 a hand-over, a beat on every sixth.
    struct Case {
        int level;
        int every;
    };
    for (const Case c : {Case{2000, 3}, Case{1000, 6}}) {
        // The array is filled in a lambda that is called at once, so that it can stay const
        // afterwards.
        const std::array<int, 25> levels = [&] {
            std::array<int, 25> l{};
            l.fill(c.level);
            return l;
        }();
        const LightingState state = MusicState(kKeyboardMusicMode);
        AnimationState anim = MusicAnimation(2, 0);
        std::array<KeyColour, 170> colours{};
        int beat = 0;
        // Four beats in a row show that the count starts over after each one. If it kept the
        // points from before, later beats would come early and miss the multiples of the cadence.
        for (int i = 1; i <= 4 * c.every; ++i) {
            const bool found = KeyboardAudioLevels(state, anim, levels.data(), 25, beat);
            EXPECT_EQ(found, i % c.every == 0) << "level " << c.level << " hand-over " << i;
            KeyboardMode(kKeyboardMusicMode).step(state, anim, colours);
            if (found) {
                // The beat sets key 51 to 255 and the step that follows takes 40 off. The value is
                // the same on each beat, because a beat sets the intensity anew and does not add
                // to what is left.
                EXPECT_EQ(anim.reactive.intensity[51], 215) << i;
            }
        }
    }
}

TEST(KeyboardMusic, ARenderingPastTheListLeavesTheFrame) {
    std::array<KeyColour, 170> colours;
    colours.fill(kUntouched);
    const LightingState state = MusicState(kKeyboardMusicMode);
    // The renderings end at 6, so 7 is the first number past the list.
    AnimationState anim = MusicAnimation(7, 0);
    int beat = 0;
    // Levels are handed over first, so the step has something it could draw. It must still leave
    // the frame alone and return false, as nothing is moving.
    KeyboardAudioLevels(state, anim, Recorded(1), 25, beat);
    EXPECT_FALSE(KeyboardMode(kKeyboardMusicMode).step(state, anim, colours));
    for (const KeyColour& c : colours) {
        // A fatal check stops at the first changed key and spares 170 messages for one fault.
        ASSERT_EQ(c, kUntouched);
    }
}

// The mouse finds beats in rendering 5, the keyboard in rendering 2, so a number does not mean the
// same thing on both devices. The rows for the other mouse renderings expect an empty beat list.
TEST(MouseMusic, EveryRenderingFollowsTheRecording) {
    struct Case {
        int music, sevenColour, handOvers;
        std::vector<int> beats;
        // The lit LEDs of rendering 5 are 7 and 13, the two that a beat sets. After the beat on
        // hand-over 18 they show factor 125 at 19 and 91 at 20, while the rest stay on the
        // background at 195. With sevenColour the two take different colours.
        std::vector<KeyColour> leds;  // 15
    };
    // Worked in the separate model; rendering 2 is not the mouse's and leaves the frame.
    // clang-format off
    const std::vector<Case> cases = {
        {0, 0, 2, {}, {{10, 220, 30, 194}, {10, 220, 30, 194}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {10, 220, 30, 194}, {10, 220, 30, 194}, {10, 220, 30, 194}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}}},
        {0, 1, 10, {}, {{255, 1, 0, 102}, {255, 50, 0, 102}, {255, 164, 0, 102}, {194, 255, 0, 102}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {0, 248, 255, 194}, {0, 104, 255, 133}, {0, 20, 255, 102}, {10, 0, 255, 102}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}}},
        {1, 0, 10, {}, {{10, 220, 30, 194}, {10, 220, 30, 91}, {10, 220, 30, 91}, {10, 220, 30, 91}, {10, 220, 30, 91}, {10, 220, 30, 91}, {10, 220, 30, 91}, {10, 220, 30, 91}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}}},
        {1, 1, 2, {}, {{255, 1, 0, 194}, {255, 50, 0, 194}, {255, 164, 0, 194}, {194, 255, 0, 194}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}}},
        {3, 0, 10, {}, {{10, 220, 30, 91}, {10, 220, 30, 91}, {10, 220, 30, 91}, {10, 220, 30, 91}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {10, 220, 30, 91}, {10, 220, 30, 91}, {10, 220, 30, 91}}},
        {3, 1, 2, {}, {{255, 1, 0, 194}, {255, 50, 0, 194}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {255, 0, 146, 194}}},
        {2, 1, 10, {}, {{9, 8, 7, 6}, {9, 8, 7, 6}, {9, 8, 7, 6}, {9, 8, 7, 6}, {9, 8, 7, 6}, {9, 8, 7, 6}, {9, 8, 7, 6}, {9, 8, 7, 6}, {9, 8, 7, 6}, {9, 8, 7, 6}, {9, 8, 7, 6}, {9, 8, 7, 6}, {9, 8, 7, 6}, {9, 8, 7, 6}, {9, 8, 7, 6}}},
        {5, 0, 20, {18}, {{5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {10, 220, 30, 91}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {10, 220, 30, 91}, {5, 6, 7, 195}}},
        {5, 1, 19, {18}, {{5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {0, 255, 119, 125}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {5, 6, 7, 195}, {213, 0, 255, 125}, {5, 6, 7, 195}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE("music " + std::to_string(c.music) + " seven colours " +
                     std::to_string(c.sevenColour) + " hand-overs " + std::to_string(c.handOvers));
        const LightingState state = MusicState(kMouseMusicMode);
        const EffectMode& mode = MouseMode(kMouseMusicMode);
        AnimationState anim = MusicAnimation(c.music, c.sevenColour);
        std::array<KeyColour, 15> leds;
        // Rendering 2 must leave all 15 LEDs at this colour, even after ten hand-overs and with
        // sevenColour on.
        leds.fill(kUntouched);
        std::vector<int> beats;
        // One counter serves the whole run and is passed by reference. Setting it to 0 inside the
        // loop would lose the sum that leads to the beat on hand-over 18.
        int beat = 0;
        for (int i = 0; i < c.handOvers; ++i) {
            // All 25 recorded bands are offered, but the mouse takes only the first nine. The beat
            // therefore depends on the low and middle bands and comes at other hand-overs than on
            // the keyboard.
            if (MouseAudioLevels(state, anim, Recorded(i), 25, beat)) {
                beats.push_back(i + 1);
            }
            mode.step(state, anim, leds);
        }
        EXPECT_EQ(beats, c.beats);
        // The sizes are checked fatally, since the loop reads the expected list by LED index.
        ASSERT_EQ(c.leds.size(), leds.size());
        for (size_t led = 0; led < leds.size(); ++led) {
            EXPECT_EQ(leds[led], c.leds[led]) << "LED " << led << ": " << Show(leds[led]);
        }
    }
}

}  // namespace
}  // namespace halvex::lighting
