#include "lighting/keyboard_effects.h"

#include <algorithm>
#include <array>
#include <span>

#include "lighting/basic_effects.h"
#include "lighting/keyboard_geometry.h"
#include "lighting/reactive.h"
#include "lighting/ripple.h"
#include "lighting/tables.h"

namespace halvex::lighting {
namespace {

constexpr int kModeCount = 32;
constexpr int kRunMode = 21;
constexpr uint8_t kBeatMusic = 2;  // the audio-light music mode that beats light key 51
constexpr int kBeatKey = 51;
constexpr int kBeatThreshold = 71;
constexpr uint8_t kHoldRise = 15;
constexpr uint8_t kHoldFall = 5;
constexpr uint8_t kRunLit = 254;

using Colours = std::span<KeyColour>;

// The lit keys' part of the span (it may be shorter than the keyboard's list).
Colours LitKeys(Colours colours) {
    return colours.first(std::min<size_t>(colours.size(), kKeyboardLitKeys));
}

uint8_t Level(const LightingState& state) {
    return BrightnessFactor(state.brightness);
}

uint8_t Scale(uint8_t value, uint8_t level) {
    return static_cast<uint8_t>(value * level >> 8);
}

KeyColour FromRgb(const Rgb& rgb, uint8_t factor) {
    return {rgb.red, rgb.green, rgb.blue, factor};
}

bool Up(const LightingState& state) {
    return state.direction != 0;
}

// Calls f(key) for every lit key of grid column `column`, from the top row.
template <typename F>
void ForColumn(size_t column, Colours lit, F&& f) {
    for (size_t row = 0; row < kGridRows; ++row) {
        const uint8_t key = kColumnGrid[row][column];
        if (key < lit.size()) {
            f(key);
        }
    }
}

void PaintColumn(size_t column, Colours lit, const KeyColour& colour) {
    ForColumn(column, lit, [&](uint8_t key) { lit[key] = colour; });
}

// Each lit key at its reactive intensity: the stored colour, or its own wheel entry with
// multicolour (`wheelColours` forces the wheel).
void PaintReactive(const LightingState& state, const AnimationState& anim, Colours lit,
                   bool wheelColours) {
    const uint8_t level = Level(state);
    for (size_t key = 0; key < lit.size(); ++key) {
        const uint8_t factor = Scale(anim.reactive.intensity[key], level);
        lit[key] = wheelColours ? FromRgb(kColourWheel[anim.wheel[key] % kWheelSize], factor)
                                : EffectColour(state, anim.wheel[key], factor);
    }
}

bool AnyLit(const AnimationState& anim) {
    const auto& v = anim.reactive.intensity;
    return std::any_of(v.begin(), v.begin() + kKeyboardLitKeys, [](uint8_t i) { return i != 0; });
}

// One fade step of every lit key that is not dark yet.
void FadeLitKeys(AnimationState& anim, int effect) {
    for (int key = 0; key < kKeyboardLitKeys; ++key) {
        if (anim.reactive.intensity[static_cast<size_t>(key)] != 0) {
            DecayKey(anim.reactive, key, effect);
        }
    }
}

// Still modes.

// Mode 16: one wheel colour picked by the lamp-mode byte.
bool StepLampColour(const LightingState& state, AnimationState&, Colours colours) {
    const unsigned entry = state.reserved == 1   ? 25
                           : state.reserved == 2 ? 70
                           : state.reserved == 3 ? 95
                                                 : 174;
    std::fill(colours.begin(), colours.end(), FromRgb(kColourWheel[entry], Level(state)));
    return false;
}

// Mode 18: static, or with multicolour fixed wheel colours ring by ring (keys outside the
// rings stay dark).
bool StepRingStatic(const LightingState& state, AnimationState& anim, Colours colours) {
    if (state.multiColour == 0) {
        return StepStatic(state, anim, colours);
    }
    const Colours lit = LitKeys(colours);
    std::fill(lit.begin(), lit.end(), KeyColour{});
    for (size_t ring = 0; ring < kRings; ++ring) {
        const KeyColour colour = FromRgb(kColourWheel[150 - 12 * (ring + 1)], Level(state));
        for (const uint8_t key : kRingGrid[ring]) {
            if (key < lit.size()) {
                lit[key] = colour;
            }
        }
    }
    return false;
}

// Mode 19: the colours are the custom page's; only the brightness follows the level.
bool StepCustomPage(const LightingState& state, AnimationState&, Colours colours) {
    for (KeyColour& colour : LitKeys(colours)) {
        colour.factor = Level(state);
    }
    return false;
}

// Mode 29 until the music effects come: the foreground colour on every lit key.
bool StepMusic(const LightingState& state, AnimationState& anim, Colours colours) {
    return StepForeground(state, anim, LitKeys(colours));
}

// Mode 30: the screen's mean colour everywhere.
bool StepScreen(const LightingState& state, AnimationState& anim, Colours colours) {
    const auto channel = [&](size_t i) {
        return static_cast<uint8_t>(std::clamp<int32_t>(anim.screen[i], 0, 255));
    };
    std::fill(colours.begin(), colours.end(),
              KeyColour{channel(0), channel(1), channel(2), Level(state)});
    return false;
}

// Moving modes that follow a position. A step shows the current position, then moves it
// on, so the first frame after a restart shows position 0.

// Mode 1: wheel colours 7 entries apart along the columns, or the stored colour under a
// brightness wave.
bool StepColumnWave(const LightingState& state, AnimationState& anim, Colours colours) {
    const Colours lit = LitKeys(colours);
    auto& position = anim.counters.position;
    const uint8_t level = Level(state);
    const bool wheel = state.multiColour != 0;
    for (size_t column = 0; column < kGridColumns; ++column) {
        const size_t index = position + 1 + 7 * column;
        const KeyColour colour = wheel ? FromRgb(kColourWheel[index % kWheelSize], level)
                                       : KeyColour{state.red, state.green, state.blue,
                                                   Scale(kWaveTable[index % kWaveSize], level)};
        PaintColumn(column, lit, colour);
    }
    position = StepCounter(Up(state), wheel ? kWheelSize : kWaveSize, position, 1);
    return true;
}

// Mode 3: the whole keyboard breathes, each column in its own wheel colour.
bool StepColumnBreath(const LightingState& state, AnimationState& anim, Colours colours) {
    const Colours lit = LitKeys(colours);
    auto& position = anim.counters.position;
    const uint8_t factor = Scale(kBreathCurve[position % kBreathSize], Level(state));
    for (size_t column = 0; column < kGridColumns; ++column) {
        PaintColumn(column, lit, EffectColour(state, static_cast<unsigned>(7 * column), factor));
    }
    position = StepCounter(true, kBreathSize, position, 1);
    return true;
}

// Mode 4: wheel colours 2 entries apart along the columns, or pulses 7 entries apart.
bool StepColumnPulse(const LightingState& state, AnimationState& anim, Colours colours) {
    const Colours lit = LitKeys(colours);
    auto& position = anim.counters.position;
    const uint8_t level = Level(state);
    const bool wheel = state.multiColour != 0;
    for (size_t column = 0; column < kGridColumns; ++column) {
        const KeyColour colour =
            wheel ? FromRgb(kColourWheel[(position + 2 * column) % kWheelSize], level)
                  : KeyColour{state.red, state.green, state.blue,
                              Scale(kPulseCurve[(position + 7 * column) % kPulseSize], level)};
        PaintColumn(column, lit, colour);
    }
    position = StepCounter(Up(state), wheel ? kWheelSize : kPulseSize, position, 1);
    return true;
}

// Mode 17: wheel colours 7 entries apart ring by ring (keys outside the rings stay dark).
bool StepRingRainbow(const LightingState& state, AnimationState& anim, Colours colours) {
    const Colours lit = LitKeys(colours);
    auto& position = anim.counters.position;
    std::fill(lit.begin(), lit.end(), KeyColour{});
    for (size_t ring = 0; ring < kRings; ++ring) {
        const KeyColour colour =
            FromRgb(kColourWheel[(position + 7 * (ring + 1)) % kWheelSize], Level(state));
        for (const uint8_t key : kRingGrid[ring]) {
            if (key < lit.size()) {
                lit[key] = colour;
            }
        }
    }
    position = StepCounter(Up(state), kWheelSize, position, 1);
    return true;
}

// Mode 21: a point runs along the run order, leaving a fading trail; with multicolour a key
// takes the wheel colour of its place in the order.
void InitRun(const LightingState& state, AnimationState& anim) {
    anim.counters.position = Up(state) ? 0 : static_cast<uint8_t>(kRunLength - 1);
}

bool StepRun(const LightingState& state, AnimationState& anim, Colours colours) {
    FadeLitKeys(anim, kRunMode);
    auto& position = anim.counters.position;
    const uint8_t key = kRunOrder[position % kRunLength];
    anim.reactive.intensity[key] = kRunLit;
    anim.wheel[key] = static_cast<uint8_t>(position * 3 / 2);
    PaintReactive(state, anim, LitKeys(colours), false);
    position = StepCounter(Up(state), kRunLength, position, 1);
    return true;
}

// Reactive modes.

void TriggerRipple(const LightingState&, AnimationState& anim, int key, int phase) {
    if (phase == 1) {
        RippleTrigger(anim.ripple, key);
    }
}

// Modes 6 and 8: keys the waves reach light up (the pressed key itself on the first step
// after the press), show, fade, and the waves move on.
template <int kMode>
bool StepRipple(const LightingState& state, AnimationState& anim, Colours colours) {
    constexpr bool kAlwaysWheel = kMode == 8;  // per-key random colours
    RippleRelight(anim, kAlwaysWheel || state.multiColour != 0);
    PaintReactive(state, anim, LitKeys(colours), kAlwaysWheel);
    FadeLitKeys(anim, kMode);
    RippleSpread(anim.ripple);
    return AnyLit(anim) || !RippleEmpty(anim.ripple);
}

// Modes 7 and 25: held keys brighten to full and stay, released ones fade out. Each key
// keeps its own random wheel colour from the restart.
void InitHold(const LightingState&, AnimationState& anim) {
    for (size_t key = 0; key < kKeyboardLitKeys; ++key) {
        anim.wheel[key] = static_cast<uint8_t>(anim.random.below(kWheelSize));
    }
}

void TriggerHold(const LightingState&, AnimationState& anim, int key, int phase) {
    if (key < 0 || key >= kKeyboardLitKeys || (phase != 1 && phase != 2)) {
        return;
    }
    anim.held[static_cast<size_t>(key)] = phase == 1 ? 1 : 0;
}

bool StepHold(const LightingState& state, AnimationState& anim, Colours colours) {
    bool moving = false;
    for (size_t key = 0; key < kKeyboardLitKeys; ++key) {
        uint8_t& v = anim.reactive.intensity[key];
        if (anim.held[key] != 0) {
            v = static_cast<uint8_t>(std::min(255, v + kHoldRise));
            moving = moving || v < 255;
        } else {
            v = static_cast<uint8_t>(v > kHoldFall ? v - kHoldFall : 0);
            moving = moving || v > 0;
        }
    }
    PaintReactive(state, anim, LitKeys(colours), false);
    return moving;
}

// Modes whose steps come with the rest of the catalogue (0, 5, 9-15, 22, 24, 28 and every
// mode past 30) show the static colour until then.
EffectMode NotYetBuilt(int mode) {
    return {StepStatic, nullptr, nullptr, KeyboardThresholds(mode), false};
}

EffectMode MakeMode(int mode) {
    EffectMode m{nullptr, nullptr, nullptr, KeyboardThresholds(mode), false};
    switch (mode) {
        case 1:
            m.step = StepColumnWave;
            break;
        case 2:
            m.step = EffectSpectrum;
            break;
        case 3:
            m.step = StepColumnBreath;
            break;
        case 4:
            m.step = StepColumnPulse;
            break;
        case 6:
            m.step = StepRipple<6>;
            m.trigger = TriggerRipple;
            break;
        case 7:
        case 25:
            m.step = StepHold;
            m.init = InitHold;
            m.trigger = TriggerHold;
            break;
        case 8:
            m.step = StepRipple<8>;
            m.trigger = TriggerRipple;
            break;
        case 16:
            m.step = StepLampColour;
            break;
        case 17:
            m.step = StepRingRainbow;
            break;
        case 18:
            m.step = StepRingStatic;
            break;
        case kKeyboardCustomPageMode:
            m.step = StepCustomPage;
            break;
        case 20:
            m.step = StepOff;
            break;
        case kRunMode:
            m.step = StepRun;
            m.init = InitRun;
            break;
        case 23:
            m.step = StepFlash<KeyboardThresholds, 23>;
            break;
        case 26:
            m.step = EffectBreathFourColour;
            break;
        case 27:
            m.step = StepFlashFourColour<KeyboardThresholds, 27>;
            break;
        case kKeyboardMusicMode:
            m.step = StepMusic;
            m.hostDriven = true;
            break;
        case kKeyboardScreenMode:
            m.step = StepScreen;
            m.hostDriven = true;
            break;
        default:
            return NotYetBuilt(mode);
    }
    return m;
}

}  // namespace

const EffectMode& KeyboardMode(int mode) {
    return ModeOf<kModeCount, MakeMode>(mode);
}

bool KeyboardAudioLevels(const LightingState& state, AnimationState& anim, const int* values,
                         int count, int& beat) {
    StoreAudioLevels(anim, values, count, kAudioValues);
    if (state.mode != kKeyboardMusicMode || anim.audioLight.mode != kBeatMusic) {
        return false;
    }
    beat += AudioBeatStep(anim.audio);
    if (beat < kBeatThreshold) {
        return false;
    }
    beat = 0;
    RippleTrigger(anim.ripple, kBeatKey);
    return true;
}

}  // namespace halvex::lighting
