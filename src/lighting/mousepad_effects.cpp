#include "lighting/mousepad_effects.h"

#include <algorithm>
#include <array>

#include "lighting/basic_effects.h"
#include "lighting/custom_effect.h"
#include "lighting/reactive.h"
#include "lighting/tables.h"

namespace halvex::lighting {
namespace {

constexpr int kModeCount = 9;
constexpr unsigned kWaveSpacing = 7;    // wheel or wave entries between two LEDs
constexpr unsigned kChaseSpacing = 12;  // wheel entries between two LEDs of a chase
constexpr size_t kMirroredRing = 8;     // ring entries the mirrored chase turns

uint8_t Scale(uint8_t factor, uint8_t level) {
    return static_cast<uint8_t>(factor * level >> 8);
}

KeyColour WheelColour(unsigned index, uint8_t factor) {
    const Rgb& rgb = kColourWheel[index % kWheelSize];
    return {rgb.red, rgb.green, rgb.blue, factor};
}

// Mode 0: a wave along the LEDs. With multicolour LED i shows the wheel entry
// position + 1 + 7i; otherwise the colour at the wave table's brightness there, the
// position then running over the wave table.
bool StepWave(const LightingState& state, AnimationState& anim, std::span<KeyColour> colours) {
    auto& position = anim.counters.position;
    const uint8_t level = BrightnessFactor(state.brightness);
    const bool multi = state.multiColour != 0;
    for (size_t i = 0; i < colours.size(); ++i) {
        const unsigned at = position + 1 + kWaveSpacing * static_cast<unsigned>(i);
        colours[i] = multi ? WheelColour(at, level)
                           : KeyColour{state.red, state.green, state.blue,
                                       Scale(level, kWaveTable[at % kWaveSize])};
    }
    position = StepCounter(state.direction != 0, multi ? kWheelSize : kWaveSize, position, 1);
    return true;
}

// Every second step the lit ring places light their LEDs; then the ring turns.
bool ChaseTurn(AnimationState& anim) {
    return (anim.counters.step++ & 1) == 0;
}

// The custom effect plays along the LEDs without a threshold.
constexpr ModeRow kCustomAlongLeds{.step = PlayCustomEffectAlongLeds, .unpaced = true};

constexpr auto kModes = std::to_array<ModeRow>({
    {.step = StepWave},
    {.step = EffectSpectrum},
    {.step = EffectBreath},
    {.step = StepStatic},
    {.step = StepFlash<MousePadThresholds, 4>},
    kCustomAlongLeds,
    {.step = StepRunningChase, .init = InitChase},
    {.step = StepMirroredChase, .init = InitChase},
    {.step = StepOff},
});
static_assert(kModes.size() == kModeCount && kModes[kMousePadWaveMode].step == StepWave &&
              kModes[kMousePadRunningMode].step == StepRunningChase &&
              kModes[kMousePadMirroredMode].step == StepMirroredChase &&
              kModes[kMousePadOffMode].step == StepOff);

EffectMode MakeMode(int mode) {
    return ModeFromTable(kModes, kCustomAlongLeds, MousePadThresholds, mode);
}

}  // namespace

// Modes 6 and 7 start with one light on the ring.
void InitChase(const LightingState&, AnimationState& anim) {
    anim.reactive.ring[0] = 1;
}

// Mode 6: lights running round the pad. Ring place i lights LED i; LEDs fade behind the
// light.
bool StepRunningChase(const LightingState& state, AnimationState& anim,
                      std::span<KeyColour> colours) {
    auto& reactive = anim.reactive;
    const size_t leds = std::min({colours.size(), kRingSize, kReactiveKeys});
    if (ChaseTurn(anim)) {
        for (size_t i = 0; i < leds; ++i) {
            if (reactive.ring[i] != 0) {
                reactive.intensity[i] = 255;
            }
        }
        RotateRing(reactive, state.direction != 0);
    }
    const uint8_t level = BrightnessFactor(state.brightness);
    const unsigned position = anim.counters.position;
    for (size_t i = 0; i < colours.size(); ++i) {
        const int led = static_cast<int>(i);
        DecayKey(reactive, led, kMousePadRunningMode);
        const uint8_t intensity = i < kReactiveKeys ? reactive.intensity[i] : 0;
        colours[i] = EffectColour(state, position + kChaseSpacing * static_cast<unsigned>(i),
                                  Scale(level, intensity));
    }
    anim.counters.position = static_cast<uint8_t>((position + 1) % kWheelSize);
    return true;
}

// Mode 7: the same chase mirrored: ring place k lights the pair of LEDs k + 1 and 14 - k,
// the first eight places turning the other way round.
bool StepMirroredChase(const LightingState& state, AnimationState& anim,
                       std::span<KeyColour> colours) {
    auto& reactive = anim.reactive;
    if (ChaseTurn(anim)) {
        for (size_t k = 0; k < kMousePadPairs; ++k) {
            if (reactive.ring[k] != 0) {
                reactive.intensity[k] = 255;
            }
        }
        const auto first = reactive.ring.begin();
        const auto last = first + static_cast<ptrdiff_t>(kMirroredRing);
        if (state.direction == 0) {
            std::rotate(first, last - 1, last);  // towards higher places
        } else {
            std::rotate(first, first + 1, last);
        }
    }
    const uint8_t level = BrightnessFactor(state.brightness);
    const unsigned position = anim.counters.position;
    std::fill(colours.begin(), colours.end(), KeyColour{});
    for (size_t k = 0; k < kMousePadPairs; ++k) {
        DecayKey(reactive, static_cast<int>(k), kMousePadMirroredMode);
        const KeyColour colour =
            EffectColour(state, position + kChaseSpacing * static_cast<unsigned>(k),
                         Scale(level, reactive.intensity[k]));
        for (const size_t led : {k + 1, kMousePadLeds - 1 - k}) {
            if (led < colours.size()) {
                colours[led] = colour;
            }
        }
    }
    anim.counters.position = static_cast<uint8_t>((position + 1) % kWheelSize);
    return true;
}

const EffectMode& MousePadMode(int mode) {
    return ModeOf<kModeCount, MakeMode>(mode);
}

bool RenderZones(std::span<const ZoneRecord> zones, std::span<ZoneState> states, uint64_t ticks,
                 std::span<KeyColour> colours) {
    using namespace zonerec;
    bool moving = false;
    const size_t count = std::min({zones.size(), states.size(), colours.size()});
    for (size_t i = 0; i < count; ++i) {
        const ZoneRecord& zone = zones[i];
        ZoneState& s = states[i];
        if (zone[kEnabled] == 0 || (zone[kMode] != kZoneBlink && zone[kMode] != kZoneCycle)) {
            continue;
        }
        moving = true;
        const uint8_t threshold =
            MousePadThresholds(zone[kMode])[std::min<uint8_t>(zone[kSpeed], 4)];
        const uint8_t factor = BrightnessFactor(zone[kBrightness]);
        if (zone[kMode] == kZoneBlink) {
            if (s.lastTick > ticks) {
                s.lastTick = ticks;  // the effect started over
            }
            // threshold x 200 ms are threshold x 12.8 ticks.
            if ((ticks - s.lastTick) * 5 >= uint64_t{threshold} * 64) {
                s.lastTick = ticks;
                s.dark = !s.dark;
                const unsigned next = s.wheel + kZoneBlinkWheelStep;
                s.wheel = next >= kWheelSize ? 0 : static_cast<uint8_t>(next);
            }
            if (s.dark) {
                colours[i] = KeyColour{};
            } else if (zone[kMultiColour] != 0) {
                colours[i] = WheelColour(s.wheel, factor);
            } else {
                colours[i] = {zone[kRed], zone[kGreen], zone[kBlue], factor};
            }
        } else {
            if (++s.counter >= threshold) {
                s.counter = 0;
                s.wheel = s.wheel + 1u >= kWheelSize ? 0 : static_cast<uint8_t>(s.wheel + 1);
            }
            colours[i] = WheelColour(s.wheel, factor);
        }
    }
    return moving;
}

}  // namespace halvex::lighting
