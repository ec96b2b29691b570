#include "lighting/mouse_effects.h"

#include <algorithm>
#include <array>

#include "lighting/basic_effects.h"
#include "lighting/catalogue_tables.h"
#include "lighting/custom_effect.h"
#include "lighting/music_effects.h"
#include "lighting/paint.h"
#include "lighting/reactive.h"
#include "lighting/tables.h"

namespace halvex::lighting {
namespace {

using paint::Colours;
using paint::Level;
using paint::PaintGroup;
using paint::Scale;
using paint::Up;
using paint::Wheel;

constexpr int kModeCount = 12;
constexpr uint8_t kBeatMusic = 5;  // the audio-light music mode whose beats light LEDs 7 and 13
constexpr int kBeatThreshold = 64;
constexpr uint8_t kPulseStep = 15;
// The running light's lights: these ring places start set.
constexpr std::array<uint8_t, 3> kRunningLights = {0, 8, 16};

// Mode 0: a wave over the seven groups, wheel colours 7 entries apart (or the stored colour
// under a brightness wave), moving one place per step in the set direction.
bool StepGroupWave(const LightingState& state, AnimationState& anim, Colours colours) {
    auto& position = anim.counters.position;
    const uint8_t level = Level(state);
    const bool wheel = state.multiColour != 0;
    for (size_t group = 0; group < kMouseGroups; ++group) {
        const size_t index = position + 1 + 7 * group;
        PaintGroup(colours, group,
                   wheel ? Wheel(static_cast<unsigned>(index), level)
                         : KeyColour{state.red, state.green, state.blue,
                                     Scale(kWaveTable[index % kWaveSize], level)});
    }
    position = StepCounter(Up(state), wheel ? kWheelSize : kWaveSize, position, 1);
    return true;
}

// Modes 5 and 9: lights run round the ring; the first seven ring places are the groups.
// A set place lights its group (the ring holds marks, not LED numbers, so the light moves
// as the ring turns); the groups fade and show 12 wheel entries apart with multicolour.
template <int kMode>
bool StepRunningLight(const LightingState& state, AnimationState& anim, Colours colours) {
    auto& ring = anim.reactive.ring;
    if (std::all_of(ring.begin(), ring.end(), [](uint8_t mark) { return mark == 0; })) {
        for (const uint8_t place : kRunningLights) {
            ring[place] = 1;
        }
    }
    for (size_t group = 0; group < kMouseGroups; ++group) {
        if (ring[group] != 0) {
            anim.reactive.intensity[group] = 255;
        }
    }
    RotateRing(anim.reactive, Up(state));
    auto& position = anim.counters.position;
    const uint8_t level = Level(state);
    for (size_t group = 0; group < kMouseGroups; ++group) {
        DecayKey(anim.reactive, static_cast<int>(group), kMode);
        const uint8_t factor = Scale(anim.reactive.intensity[group], level);
        PaintGroup(colours, group,
                   EffectColour(state, static_cast<unsigned>(position + 12 * group), factor));
    }
    position = StepCounter(true, kWheelSize, position, 1);
    return true;
}

// Mode 6: a triggered LED rises by 15 a step to full, then falls by 15 a step to dark, in
// its own random wheel colour with multicolour.
void TriggerPulse(const LightingState&, AnimationState& anim, int led, int phase) {
    if (led < 0 || static_cast<size_t>(led) >= kReactiveKeys || phase != 1) {
        return;
    }
    anim.held[static_cast<size_t>(led)] = 1;
    anim.wheel[static_cast<size_t>(led)] = static_cast<uint8_t>(anim.random.below(kWheelSize));
}

bool StepPulse(const LightingState& state, AnimationState& anim, Colours colours) {
    bool moving = false;
    const uint8_t level = Level(state);
    for (size_t led = 0; led < colours.size() && led < kReactiveKeys; ++led) {
        uint8_t& v = anim.reactive.intensity[led];
        if (anim.held[led] != 0) {
            v = static_cast<uint8_t>(std::min(255, v + kPulseStep));
            if (v == 255) {
                anim.held[led] = 0;  // at the top: fall from here
            }
        } else {
            v = static_cast<uint8_t>(v > kPulseStep ? v - kPulseStep : 0);
        }
        moving = moving || v > 0;
        colours[led] = EffectColour(state, anim.wheel[led], Scale(v, level));
    }
    return moving;
}

// Any other mode plays the profile's custom effect, its wave over the groups, on every
// pass of the thread.
void PaintGroupOfCustom(Colours colours, size_t group, const KeyColour& colour) {
    PaintGroup(colours, group, colour);
}

bool StepCustomEffect(const LightingState& state, AnimationState& anim, Colours colours) {
    static constexpr CustomEffectShape kShape{kMouseGroups, PaintGroupOfCustom,
                                              SpeedThresholds{8, 6, 4, 2, 1}};
    return PlayCustomEffect(state, anim, colours, kShape);
}

// Every mode of the mouse's list, in one place; any other plays the custom effect.
constexpr auto kModes = std::to_array<ModeRow>({
    {.step = StepGroupWave},
    {.step = EffectSpectrum},
    {.step = EffectBreath},
    {.step = StepStatic},
    {.step = StepFlash<MouseThresholds, 4>},
    {.step = StepRunningLight<5>},
    {.step = StepPulse, .trigger = TriggerPulse},
    {.step = EffectBreathFourColour},
    {.step = StepFlashFourColour<MouseThresholds, 8>},
    {.step = StepRunningLight<9>},
    {.step = StepOff},
    {.step = MouseMusicStep, .hostDriven = true},
});
static_assert(kModes.size() == kModeCount && kModes[kMouseReactiveMode].step == StepPulse &&
              kModes[kMouseMusicMode].step == MouseMusicStep);

EffectMode MakeMode(int mode) {
    return ModeFromTable(kModes, {.step = StepCustomEffect}, MouseThresholds, mode);
}

}  // namespace

const EffectMode& MouseMode(int mode) {
    return ModeOf<kModeCount, MakeMode>(mode);
}

bool MouseAudioLevels(const LightingState& state, AnimationState& anim, const int* values,
                      int count, int& beat) {
    StoreAudioLevels(anim, values, count, kMouseAudioValues);
    if (state.mode != kMouseMusicMode || anim.audioLight.mode != kBeatMusic) {
        return false;
    }
    beat += AudioBeatStep(std::span(anim.audio).first(kMouseAudioValues));
    if (beat < kBeatThreshold) {
        return false;
    }
    beat = 0;
    for (const int led : kMouseBeatLeds) {
        anim.reactive.intensity[static_cast<size_t>(led)] = 255;
    }
    return true;
}

}  // namespace halvex::lighting
