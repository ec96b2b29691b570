#include "lighting/keyboard_effects.h"

#include <algorithm>
#include <array>
#include <span>

#include "lighting/basic_effects.h"
#include "lighting/catalogue_tables.h"
#include "lighting/custom_effect.h"
#include "lighting/keyboard_geometry.h"
#include "lighting/music_effects.h"
#include "lighting/paint.h"
#include "lighting/reactive.h"
#include "lighting/ripple.h"
#include "lighting/tables.h"

namespace halvex::lighting {
namespace {

static_assert(kKeyboardLitKeys == paint::kLitKeys);

constexpr int kModeCount = 32;
constexpr int kRunMode = 21;
constexpr uint8_t kBeatMusic = 2;  // the audio-light music mode that beats light key 51
constexpr int kBeatKey = 51;
constexpr int kBeatThreshold = 71;
constexpr uint8_t kHoldRise = 15;
constexpr uint8_t kHoldFall = 5;
constexpr uint8_t kRunLit = 254;

using paint::Colours;
using paint::FromRgb;
using paint::Level;
using paint::LitKeys;
using paint::Scale;
using paint::Up;
using paint::Wheel;

void PaintColumn(size_t column, Colours lit, const KeyColour& colour) {
    paint::PaintColumn(lit, column, colour);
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
    return paint::AnyLit(anim, kKeyboardLitKeys);
}

// One fade step of every lit key that is not dark yet.
void FadeLitKeys(AnimationState& anim, int effect) {
    for (int key = 0; key < kKeyboardLitKeys; ++key) {
        if (anim.reactive.intensity[static_cast<size_t>(key)] != 0) {
            DecayKey(anim.reactive, key, effect);
        }
    }
}

// Lights a key at full intensity; with multicolour it also draws a random wheel colour.
void LightKey(const LightingState& state, AnimationState& anim, uint8_t key) {
    if (key >= kKeyboardLitKeys) {
        return;
    }
    anim.reactive.intensity[key] = 255;
    if (state.multiColour != 0) {
        anim.wheel[key] = static_cast<uint8_t>(anim.random.below(kWheelSize));
    }
}

// Every lit key takes its own random wheel colour.
void RandomWheels(AnimationState& anim) {
    for (size_t key = 0; key < kKeyboardLitKeys; ++key) {
        anim.wheel[key] = static_cast<uint8_t>(anim.random.below(kWheelSize));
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
    RandomWheels(anim);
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

// Mode 5: wheel colours 5 entries apart along the snake order (or the stored colour under
// a brightness wave 5 wave-table entries apart), the pattern moving one place per step in
// the set direction. Keys off the snake stay dark.
bool StepSnake(const LightingState& state, AnimationState& anim, Colours colours) {
    const Colours lit = LitKeys(colours);
    auto& position = anim.counters.position;
    const uint8_t level = Level(state);
    const bool wheel = state.multiColour != 0;
    std::fill(lit.begin(), lit.end(), KeyColour{});
    for (size_t k = 0; k < kSnakeLength; ++k) {
        const uint8_t key = kSnakeOrder[k];
        if (key >= lit.size()) {
            continue;
        }
        const size_t index = position + 5 * k;
        lit[key] = wheel ? Wheel(static_cast<unsigned>(index), level)
                         : KeyColour{state.red, state.green, state.blue,
                                     Scale(kWaveTable[index % kWaveSize], level)};
    }
    position = StepCounter(Up(state), wheel ? kWheelSize : kWaveSize, position, 1);
    return true;
}

// Mode 9: every key walks the wheel, key k starting 33 entries after key k - 1.
bool StepKeyCycle(const LightingState& state, AnimationState& anim, Colours colours) {
    const Colours lit = LitKeys(colours);
    auto& position = anim.counters.position;
    for (size_t key = 0; key < lit.size(); ++key) {
        lit[key] = Wheel(static_cast<unsigned>(position + 33 * key), Level(state));
    }
    position = StepCounter(true, kWheelSize, position, 1);
    return true;
}

// Mode 10: six random keys light up on every step, each with a random wheel colour (shown
// with multicolour, else the stored colour), and everything fades.
bool StepRandomKeys(const LightingState& state, AnimationState& anim, Colours colours) {
    constexpr int kMode = 10;
    for (int i = 0; i < 6; ++i) {
        const auto key = static_cast<uint8_t>(anim.random.below(kKeyboardLitKeys));
        anim.reactive.intensity[key] = 255;
        anim.wheel[key] = static_cast<uint8_t>(anim.random.below(kWheelSize));
    }
    PaintReactive(state, anim, LitKeys(colours), false);
    FadeLitKeys(anim, kMode);
    return true;
}

// Mode 11: wheel colours 24 entries apart row by row, moving in the set direction.
bool StepRowWave(const LightingState& state, AnimationState& anim, Colours colours) {
    const Colours lit = LitKeys(colours);
    auto& position = anim.counters.position;
    for (size_t row = 0; row < kGridRows; ++row) {
        const KeyColour colour =
            Wheel(static_cast<unsigned>(position + 1 + 24 * row), Level(state));
        for (size_t column = 0; column < kGridColumns; ++column) {
            const uint8_t key = kColumnGrid[row][column];
            if (key < lit.size()) {
                lit[key] = colour;
            }
        }
    }
    position = StepCounter(Up(state), kWheelSize, position, 1);
    return true;
}

// Mode 12: a new wave starts from the next seed key every 32 steps; the planes spread
// every second step. Keys show as in mode 7 (own random wheel colours from the restart).
constexpr uint8_t kSeedInterval = 32;

bool StepRunningWaves(const LightingState& state, AnimationState& anim, Colours colours) {
    constexpr int kMode = 12;
    auto& counters = anim.counters;  // position: steps in the interval; step: next seed
    if (counters.position % kSeedInterval == 0) {
        RippleTrigger(anim.ripple, kWaveSeeds[counters.step % kWaveSeedCount]);
        counters.step = static_cast<uint8_t>((counters.step + 1) % kWaveSeedCount);
    }
    RippleRelight(anim, false);
    PaintReactive(state, anim, LitKeys(colours), false);
    FadeLitKeys(anim, kMode);
    if (counters.position % 2 == 1) {
        RippleSpread(anim.ripple);
    }
    counters.position = static_cast<uint8_t>((counters.position + 1) % (2 * kSeedInterval));
    return true;
}

// Mode 13: the show. counters.step is the phase, counters.position the step in it.
enum ShowPhase : uint8_t { kShowColumnsPhase, kShowPairsPhase, kShowWaitPhase, kShowWavePhase };

bool StepShow(const LightingState& state, AnimationState& anim, Colours colours) {
    constexpr int kMode = 13;
    auto& phase = anim.counters.step;
    auto& at = anim.counters.position;
    switch (phase) {
        case kShowColumnsPhase:
            for (const uint8_t key : kShowColumns[at % kShowColumnSteps]) {
                LightKey(state, anim, key);
            }
            if (++at == kShowColumnSteps) {
                phase = kShowPairsPhase;
                at = 0;
            }
            break;
        case kShowPairsPhase: {
            // There and back: 16 places, 31 steps.
            const size_t place = at < kShowPairSteps ? at : 2 * (kShowPairSteps - 1) - at;
            for (const uint8_t key : kShowPairs[place % kShowPairSteps]) {
                LightKey(state, anim, key);
            }
            if (++at == 2 * kShowPairSteps - 1) {
                phase = kShowWaitPhase;
                at = 0;
            }
            break;
        }
        default:
            break;
    }
    if (phase == kShowWaitPhase && anim.reactive.intensity[kShowWaveKey] == 0) {
        anim.ripple = {};
        RippleTrigger(anim.ripple, kShowWaveKey);
        phase = kShowWavePhase;
    }
    if (phase == kShowWavePhase) {
        RippleRelight(anim, state.multiColour != 0);
    }
    PaintReactive(state, anim, LitKeys(colours), false);
    FadeLitKeys(anim, kMode);
    if (phase == kShowWavePhase) {
        RippleSpread(anim.ripple);
        // The wave from key 71 runs along its row and column; the show starts over once it
        // has left the keyboard and the end key is dark.
        if (RippleEmpty(anim.ripple) && anim.reactive.intensity[kShowEndKey] == 0) {
            phase = kShowColumnsPhase;
            at = 0;
        }
    }
    return true;
}

// Modes 14 and 22: every key pulses on its own phase; at the end of each pulse it takes a
// new random wheel colour (shown with multicolour, else the stored colour).
void InitBreathPhases(const LightingState&, AnimationState& anim) {
    for (size_t key = 0; key < kKeyboardLitKeys; ++key) {
        const auto cell = KeyGridCell(static_cast<int>(key));
        anim.phase[key] = cell ? static_cast<uint8_t>((kBreathColumnPhase[cell->column] +
                                                       kBreathRowPhase[cell->row]) %
                                                      kKeyPulseSize)
                               : 0;
    }
    RandomWheels(anim);
}

void InitPulsePhases(const LightingState&, AnimationState& anim) {
    for (size_t key = 0; key < kKeyboardLitKeys; ++key) {
        const auto cell = KeyGridCell(static_cast<int>(key));
        anim.phase[key] =
            cell ? static_cast<uint8_t>(kPulsePhases[cell->row][cell->column] % kKeyPulseSize) : 0;
    }
    RandomWheels(anim);
}

template <uint8_t kAdvance>
bool StepKeyPulse(const LightingState& state, AnimationState& anim, Colours colours) {
    const Colours lit = LitKeys(colours);
    const uint8_t level = Level(state);
    for (size_t key = 0; key < kKeyboardLitKeys; ++key) {
        uint8_t& phase = anim.phase[key];
        if (key < lit.size()) {
            lit[key] = EffectColour(state, anim.wheel[key],
                                    Scale(kKeyPulse[phase % kKeyPulseSize], level));
        }
        const unsigned next = phase + kAdvance;
        if (next >= kKeyPulseSize) {
            anim.wheel[key] = static_cast<uint8_t>(anim.random.below(kWheelSize));
        }
        phase = static_cast<uint8_t>(next % kKeyPulseSize);
    }
    return true;
}

// Mode 15: a wave from the corner key, started again whenever the last one has gone.
bool StepCornerWaves(const LightingState& state, AnimationState& anim, Colours colours) {
    constexpr int kMode = 15;
    if (RippleEmpty(anim.ripple)) {
        RippleTrigger(anim.ripple, kCornerWaveKey);
    }
    RippleRelight(anim, state.multiColour != 0);
    PaintReactive(state, anim, LitKeys(colours), false);
    FadeLitKeys(anim, kMode);
    RippleSpread(anim.ripple);
    return true;
}

// Mode 24: a hand sweeps round key 51 (clockwise with the first direction), lighting the
// keys of its row of the sweep table; every key fades by 5 and moves 3 on along the wheel
// on every step.
bool StepSweep(const LightingState& state, AnimationState& anim, Colours colours) {
    constexpr uint8_t kFade = 5;
    constexpr uint8_t kWheelMove = 3;
    const Colours lit = LitKeys(colours);
    auto& position = anim.counters.position;
    for (const uint8_t key : kSweepTable[position % kSweepRows]) {
        if (key < kKeyboardLitKeys) {
            anim.reactive.intensity[key] = 255;
            anim.wheel[key] = 0;
        }
    }
    const uint8_t level = Level(state);
    for (size_t key = 0; key < lit.size(); ++key) {
        lit[key] = state.multiColour != 0 ? Wheel(anim.wheel[key], level)
                                          : KeyColour{state.red, state.green, state.blue,
                                                      Scale(anim.reactive.intensity[key], level)};
    }
    for (size_t key = 0; key < kKeyboardLitKeys; ++key) {
        uint8_t& v = anim.reactive.intensity[key];
        v = static_cast<uint8_t>(v > kFade ? v - kFade : 0);
        anim.wheel[key] = static_cast<uint8_t>((anim.wheel[key] + kWheelMove) % kWheelSize);
    }
    position = StepCounter(Up(state), kSweepRows, position, 1);
    return true;
}

// Any mode without a step of its own plays the profile's custom effect, its wave over the
// grid's columns.
void PaintColumnOfCustom(Colours colours, size_t column, const KeyColour& colour) {
    paint::PaintColumn(colours, column, colour);
}

bool StepCustomEffect(const LightingState& state, AnimationState& anim, Colours colours) {
    static constexpr CustomEffectShape kShape{kGridColumns, PaintColumnOfCustom,
                                              SpeedThresholds{10, 8, 5, 3, 1}};
    return PlayCustomEffect(state, anim, LitKeys(colours), kShape);
}

// Every mode of the keyboard's list, in one place; 0, 28 and any past the list play the
// custom effect.
constexpr ModeRow kCustom{.step = StepCustomEffect};
constexpr ModeRow kHold{.step = StepHold, .init = InitHold, .trigger = TriggerHold};

constexpr auto kModes = std::to_array<ModeRow>({
    kCustom,
    {.step = StepColumnWave},
    {.step = EffectSpectrum},
    {.step = StepColumnBreath},
    {.step = StepColumnPulse},
    {.step = StepSnake},
    {.step = StepRipple<6>, .trigger = TriggerRipple},
    kHold,
    {.step = StepRipple<8>, .trigger = TriggerRipple},
    {.step = StepKeyCycle},
    {.step = StepRandomKeys},
    {.step = StepRowWave},
    {.step = StepRunningWaves, .init = InitHold},
    {.step = StepShow},
    {.step = StepKeyPulse<2>, .init = InitBreathPhases},
    {.step = StepCornerWaves},
    {.step = StepLampColour},
    {.step = StepRingRainbow},
    {.step = StepRingStatic},
    {.step = StepCustomPage},
    {.step = StepOff},
    {.step = StepRun, .init = InitRun},
    {.step = StepKeyPulse<1>, .init = InitPulsePhases},
    {.step = StepFlash<KeyboardThresholds, 23>},
    {.step = StepSweep},
    kHold,
    {.step = EffectBreathFourColour},
    {.step = StepFlashFourColour<KeyboardThresholds, 27>},
    kCustom,
    {.step = KeyboardMusicStep, .init = KeyboardMusicInit, .hostDriven = true},
    {.step = StepScreen, .hostDriven = true},
    kCustom,
});
static_assert(kModes.size() == kModeCount && kModes[kRunMode].step == StepRun &&
              kModes[kKeyboardCustomPageMode].step == StepCustomPage &&
              kModes[kKeyboardMusicMode].step == KeyboardMusicStep &&
              kModes[kKeyboardScreenMode].step == StepScreen);

EffectMode MakeMode(int mode) {
    return ModeFromTable(kModes, kCustom, KeyboardThresholds, mode);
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
