// The effects every device shares, as steps over a colour span: each writes the next
// frame of its effect into the span from the lighting state. The stepping ones return
// whether they keep changing (they always do) and follow the step function's shape.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "lighting/animation_state.h"
#include "lighting/key_colour.h"
#include "lighting/lighting_state.h"
#include "lighting/tables.h"

namespace halvex::lighting {

// The four colours the four-colour effects cycle through.
inline constexpr std::array<Rgb, 4> kFourColours = {Rgb{255, 0, 0}, Rgb{0, 255, 0}, Rgb{0, 0, 255},
                                                    Rgb{255, 255, 255}};

// The wheel entry `wheelIndex` (modulo the wheel) with multicolour, else the stored colour.
KeyColour EffectColour(const LightingState& state, unsigned wheelIndex, uint8_t factor);

// Every LED in the state's colour at its brightness.
void EffectStatic(const LightingState& state, std::span<KeyColour> colours);
// Every LED dark.
void EffectOff(std::span<KeyColour> colours);

// Every LED shows wheel[position]; the position walks the wheel in the set direction.
bool EffectSpectrum(const LightingState& state, AnimationState& anim, std::span<KeyColour> colours);
// The colour at the breath curve's brightness; after each breath the wheel colour moves on
// by 16 entries (the wheel index is kept in the step counter).
bool EffectBreath(const LightingState& state, AnimationState& anim, std::span<KeyColour> colours);
// As breath, the colour moving on through the four colours after each breath.
bool EffectBreathFourColour(const LightingState& state, AnimationState& anim,
                            std::span<KeyColour> colours);
// On and off in turn, switching after `speedValue` x 200 ms measured in the animation's
// ticks; each switch moves the wheel colour on by 16. The first frame after a restart is on.
bool EffectFlash(const LightingState& state, AnimationState& anim, std::span<KeyColour> colours,
                 uint8_t speedValue);
// As flash; each time it comes on it shows the next of the four colours.
bool EffectFlashFourColour(const LightingState& state, AnimationState& anim,
                           std::span<KeyColour> colours, uint8_t speedValue);

// The same effects in the shape of a mode's step (effect_mode.h), for the device kinds'
// mode tables. The still ones say they do not change by themselves.
bool StepStatic(const LightingState& state, AnimationState& anim, std::span<KeyColour> colours);
bool StepOff(const LightingState& state, AnimationState& anim, std::span<KeyColour> colours);
// Every entry in the audio-light record's foreground colour at the level's brightness.
bool StepForeground(const LightingState& state, AnimationState& anim, std::span<KeyColour> colours);
// Flash and four-colour flash at the pace a kind's speed row gives mode `kMode`.
template <SpeedThresholds (*kRow)(int), int kMode>
bool StepFlash(const LightingState& state, AnimationState& anim, std::span<KeyColour> colours) {
    return EffectFlash(state, anim, colours, kRow(kMode)[state.speed < 4 ? state.speed : 4]);
}
template <SpeedThresholds (*kRow)(int), int kMode>
bool StepFlashFourColour(const LightingState& state, AnimationState& anim,
                         std::span<KeyColour> colours) {
    return EffectFlashFourColour(state, anim, colours,
                                 kRow(kMode)[state.speed < 4 ? state.speed : 4]);
}

// Audio levels for a music effect: the first `keep` values (at most the store's size)
// replace the newest levels.
void StoreAudioLevels(AnimationState& anim, const int* values, int count, size_t keep);
// How much the levels add towards a beat, consuming them (they are set to 0). Louder is
// smaller: each level v gives s = 600 - v x 600 / 2000, or 500 past full scale; the result
// is n - average(s) x n / 600 for the n levels.
int AudioBeatStep(std::span<int32_t> levels);

}  // namespace halvex::lighting
