/*
 * Turns the audio levels held in the animation state into lit keys and LEDs. A bar or ring
 * rendering fades the intensities of the last pass, raises those it reaches to 255, empties the
 * levels and then paints from the intensities, so light trails off when no new levels arrive. The
 * beat renderings read no levels here: ripple planes or intensities were marked before the step.
 * The keyboard's wheel colours rest on places its init must have set before the first step. Both
 * steps return true while light remains, and false with nothing touched for a music mode they
 * don't know.
 */
#include "lighting/music_effects.h"

#include <algorithm>
#include <array>

#include "lighting/keyboard_geometry.h"
#include "lighting/paint.h"
#include "lighting/reactive.h"
#include "lighting/ripple.h"

namespace halvex::lighting {
namespace {

using paint::Colours;
using paint::Level;
using paint::Scale;
using paint::Wheel;

constexpr size_t kKeys = paint::kLitKeys;
constexpr int kKeyboardFade = 29;
constexpr uint8_t kKeyboardShowAbove = 9;
constexpr uint8_t kBeatWheelStep = 9;
constexpr unsigned kColumnWheelStep = 8;
// Sub-effects 5 and 6 sum the values in consecutive groups of these sizes (24 values).
constexpr std::array<uint8_t, 6> kRowGroups = {2, 3, 3, 4, 5, 7};

constexpr size_t kMouseLeds = 16;
constexpr size_t kMouseBar = 8;
constexpr size_t kMouseValues = 9;
constexpr int kMouseFade = 11;
constexpr uint8_t kMouseShowAbove = 2;
constexpr unsigned kMouseWheelStep = 12;

// Callers pass grid entries unchecked, so an index at or past count is dropped here rather than
// written.
void Light(AnimationState& anim, size_t key, size_t count) {
    if (key < count) {
        anim.reactive.intensity[key] = 255;
    }
}

// The effect number goes straight to DecayKey; keyboard and mouse renderings differ in fade only
// through it.
void Fade(AnimationState& anim, size_t count, int effect) {
    for (size_t key = 0; key < count; ++key) {
        DecayKey(anim.reactive, static_cast<int>(key), effect);
    }
}

// The mean music level of values [first, first + count).
int MeanLevel(const AnimationState& anim, size_t first, size_t count) {
    // Levels are averaged, not raw values, so one value past the range adds 500 to the sum. The
    // count must not be zero, and the range must lie inside the stored values.
    int sum = 0;
    for (size_t i = first; i < first + count; ++i) {
        sum += MusicLevel(anim.audio[i]);
    }
    return sum / static_cast<int>(count);
}

// Bars on the grid's columns: column c lights 6 - h keys, h = (L + 100) x 6 / 600, from the
// bottom row up (or from the top row down).
void LightColumnBars(AnimationState& anim, bool fromTop) {
    for (size_t column = 0; column < kGridColumns; ++column) {
        // Silence gives level 600 and h = 7, so no key lights; the loudest level, 0, gives h = 1
        // and five of six rows. A value past the range has level 500, hence h = 6 and no key.
        const int h = (MusicLevel(anim.audio[column]) + 100) * 6 / 600;
        for (int row = 0; row < static_cast<int>(kGridRows); ++row) {
            // The row count is cast to int because h can exceed it: 6 - 7 must be -1, not a huge
            // unsigned number.
            if (fromTop ? row < static_cast<int>(kGridRows) - h : row >= h) {
                Light(anim, kColumnGrid[static_cast<size_t>(row)][column], kKeys);
            }
        }
    }
}

// Bars on the grid's rows: row r takes group 5 - r of the values (its sum / 3) and lights
// columns 0 .. b, b = 23 - (L x 23 + 2300) / 600, from the left (or from the right).
void LightRowBars(AnimationState& anim, bool fromRight) {
    std::array<int, kRowGroups.size()> groups{};
    size_t next = 0;
    for (size_t g = 0; g < kRowGroups.size(); ++g) {
        int sum = 0;
        for (size_t i = 0; i < kRowGroups[g]; ++i) {
            sum += anim.audio[next++];
        }
        // The divisor is 3 whatever the group's size, so larger groups reach a loud level with
        // smaller values.
        groups[g] = sum / 3;
    }
    for (size_t row = 0; row < kGridRows; ++row) {
        // Row 0 takes the last group, of seven values, and the bottom row the first, of two. The
        // index would wrap below zero if the grid had more rows than there are groups.
        const int level = MusicLevel(groups[kRowGroups.size() - 1 - row]);
        // Three values of 1000 give 3000 / 3 = 1000, level 300 and b = 23 - 9200 / 600 = 8, so
        // nine columns light. Silence gives b = -3 and the loop doesn't run.
        const int b = 23 - (level * 23 + 2300) / 600;
        for (int column = 0; column <= b && column < static_cast<int>(kGridColumns); ++column) {
            const size_t at = fromRight ? kGridColumns - 1 - static_cast<size_t>(column)
                                        : static_cast<size_t>(column);
            Light(anim, kColumnGrid[row][at], kKeys);
        }
    }
}

// Rings around key 51: 12 - (L + 100) x 12 / 600 of them for the mean level L.
void LightRings(AnimationState& anim) {
    // Silence gives 12 - 14 = -2, so no ring; level 0 gives ten.
    const int rings = 12 - (MeanLevel(anim, 0, kAudioValues) + 100) * 12 / 600;
    for (int ring = 0; ring < rings && ring < static_cast<int>(kRings); ++ring) {
        for (const uint8_t key : kRingGrid[static_cast<size_t>(ring)]) {
            Light(anim, key, kKeys);
        }
    }
}

void PaintKeyboard(const LightingState& state, const AnimationState& anim, Colours lit) {
    const uint8_t level = Level(state);
    const AudioLight& light = anim.audioLight;
    const KeyColour background{light.background[0], light.background[1], light.background[2],
                               level};
    for (size_t key = 0; key < lit.size(); ++key) {
        const uint8_t v = anim.reactive.intensity[key];
        // The background is shown at the full level factor, not scaled by the leftover intensity,
        // so a fading key switches to it instead of dimming to black.
        if (v <= kKeyboardShowAbove) {
            lit[key] = background;
        } else if (light.sevenColour != 0) {
            lit[key] = Wheel(anim.wheel[key], Scale(v, level));
        } else {
            lit[key] = {light.foreground[0], light.foreground[1], light.foreground[2],
                        Scale(v, level)};
        }
    }
}

// Sub-effect 3: the keys' own wheel colours only.
void PaintKeyboardWheel(const LightingState& state, const AnimationState& anim, Colours lit) {
    // There is no background or threshold here: a key at intensity 0 gets factor 0.
    const uint8_t level = Level(state);
    for (size_t key = 0; key < lit.size(); ++key) {
        lit[key] = Wheel(anim.wheel[key], Scale(anim.reactive.intensity[key], level));
    }
}

void PaintMouse(const LightingState& state, const AnimationState& anim, Colours colours,
                uint8_t showAbove) {
    const uint8_t level = Level(state);
    const AudioLight& light = anim.audioLight;
    const KeyColour background{light.background[0], light.background[1], light.background[2],
                               level};
    for (size_t led = 0; led < kMouseLeds && led < colours.size(); ++led) {
        const uint8_t v = anim.reactive.intensity[led];
        if (v <= showAbove) {
            colours[led] = background;
        } else if (light.sevenColour != 0) {
            colours[led] = Wheel(static_cast<unsigned>(kMouseWheelStep * led), Scale(v, level));
        } else {
            colours[led] = {light.foreground[0], light.foreground[1], light.foreground[2],
                            Scale(v, level)};
        }
    }
}

}  // namespace

int MusicLevel(int32_t value) {
    // The product is taken in 64 bits because a large value times 600 would overflow an int.
    const int64_t p = int64_t{value} * 600 / 2000;
    // A value of 1000 gives p = 300 and level 300. Negative values give levels above 600, which
    // the bar formulas treat as silence.
    return p > 600 ? 500 : static_cast<int>(600 - p);
}

void KeyboardMusicInit(const LightingState&, AnimationState& anim) {
    for (size_t key = 0; key < kKeys; ++key) {
        const auto cell = KeyGridCell(static_cast<int>(key));
        // Column 3 starts at entry 24; a key without a grid cell starts at 0.
        anim.wheel[key] = static_cast<uint8_t>(cell ? cell->column * kColumnWheelStep : 0);
    }
}

bool KeyboardMusicStep(const LightingState& state, AnimationState& anim, Colours colours) {
    const Colours lit = paint::LitKeys(colours);
    const uint8_t music = anim.audioLight.mode;
    if (music == 2) {
        // A beat pressed key 51 on the planes: the keys under them light, then the waves
        // move on, so the pressed key itself shows first.
        RippleRelight(anim, false);
        // Unlike in the other modes, the fade follows the lighting, so newly lit keys have decayed
        // once before they are painted.
        Fade(anim, kKeys, kKeyboardFade);
        for (size_t key = 0; key < kKeys; ++key) {
            // All keys move by the same amount, so the spacing between columns set by the init is
            // kept.
            anim.wheel[key] = static_cast<uint8_t>((anim.wheel[key] + kBeatWheelStep) % kWheelSize);
        }
        PaintKeyboard(state, anim, lit);
        RippleSpread(anim.ripple);
        // Waves still under way keep the step running even when no key is lit, and the
        // seven-colour flag does so without end.
        return paint::AnyLit(anim, kKeys) || !RippleEmpty(anim.ripple) ||
               anim.audioLight.sevenColour != 0;
    }
    if (music > 6) {
        return false;
    }
    // Fading comes before the bars are drawn, so keys reached in this pass are painted at full
    // intensity.
    Fade(anim, kKeys, kKeyboardFade);
    switch (music) {
        case 0:
        case 3:
            LightColumnBars(anim, false);
            break;
        case 1:
            LightColumnBars(anim, true);
            break;
        case 4:
            LightRings(anim);
            break;
        default:  // 5, 6
            LightRowBars(anim, music == 6);
            break;
    }
    // Emptied levels read as silence on the next pass, so a bar is not lit again from old data.
    // This has to follow the drawing above.
    anim.audio.fill(0);  // taken
    if (music == 3) {
        PaintKeyboardWheel(state, anim, lit);
    } else {
        PaintKeyboard(state, anim, lit);
    }
    return paint::AnyLit(anim, kKeys);
}

bool MouseMusicStep(const LightingState& state, AnimationState& anim, Colours colours) {
    const uint8_t music = anim.audioLight.mode;
    switch (music) {
        case 0: {
            Fade(anim, kMouseLeds, kKeyboardFade);
            for (size_t bar = 0; bar < 2; ++bar) {
                // The two bars share value 4. Level 300 gives h = 400 x 8 / 600 = 5, so three LEDs
                // light in that bar: 0-2 or 8-10.
                const int h =
                    (MeanLevel(anim, 4 * bar, 5) + 100) * static_cast<int>(kMouseBar) / 600;
                for (int i = 0; i < static_cast<int>(kMouseBar) - h; ++i) {
                    Light(anim, kMouseBar * bar + static_cast<size_t>(i), kMouseLeds);
                }
            }
            anim.audio.fill(0);
            PaintMouse(state, anim, colours, kKeyboardShowAbove);
            break;
        }
        case 1:
        case 3: {
            Fade(anim, kMouseLeds, kMouseFade);
            // Level 325 gives h = 425 x 16 / 600 = 11 and a count of 5. Silence gives h = 18 and a
            // negative count, which skips the loop.
            const int h =
                (MeanLevel(anim, 0, kMouseValues) + 100) * static_cast<int>(kMouseLeds) / 600;
            const int count = static_cast<int>(kMouseLeds) - h;
            for (int i = 0; i < count; ++i) {
                if (music == 1) {
                    Light(anim, static_cast<size_t>(i), kMouseLeds);
                } else if (i < count / 2) {
                    Light(anim, static_cast<size_t>(i), kMouseLeds);
                    Light(anim, kMouseLeds - 1 - static_cast<size_t>(i), kMouseLeds);
                }
            }
            anim.audio.fill(0);
            PaintMouse(state, anim, colours, kMouseShowAbove);
            break;
        }
        // The stored levels are neither read nor emptied in this mode; this step only fades and
        // paints.
        case 5:
            // The beats were lit by the audio levels as they came.
            Fade(anim, kMouseLeds, kMouseFade);
            PaintMouse(state, anim, colours, kMouseShowAbove);
            break;
        default:
            return false;
    }
    // All sixteen intensities count, including those past the end of a shorter colour span.
    return paint::AnyLit(anim, kMouseLeds);
}

}  // namespace halvex::lighting
