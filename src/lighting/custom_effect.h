// The player of the user-made effects: it plays the profile's custom effect steps one
// after the other, each for its time, over and over. Every kind plays them alike; only
// the columns their wave runs over differ.
#pragma once

#include <cstddef>
#include <span>

#include "lighting/animation_state.h"
#include "lighting/key_colour.h"
#include "lighting/lighting_state.h"
#include "lighting/tables.h"

namespace halvex::lighting {

// How a device kind shows a custom effect.
struct CustomEffectShape {
    // The wave step paints column `column` (0 .. columns - 1) in `colour`.
    size_t columns = 0;
    void (*paintColumn)(std::span<KeyColour> colours, size_t column,
                        const KeyColour& colour) = nullptr;
    // The device's speed row: the flash step blinks every row[speed] x 200 ms.
    SpeedThresholds blinkRow{};
};

// Hands a new list of steps to the player (at most kMaxCustomSteps are kept) and starts
// it at its first step.
void SetCustomEffect(AnimationState& anim, std::span<const CustomStep> steps);

// One pass of the player over `colours`. Each step's kind moves at its own pace (its
// speed's entry of 8, 6, 4, 2, 1 passes; 10, 8, 5, 3, 1 for the spectrum): 0 breathes,
// 1 holds the colour, 2 flashes, 4 runs a wave over the columns, 5 walks the wheel; any
// other kind leaves the colours as they are. A step gives way to the next once more than
// its time has passed (anim.ticks, 1/64 s each). Without steps every entry is dark.
// Returns whether the frame keeps changing by itself (there are steps).
bool PlayCustomEffect(const LightingState& state, AnimationState& anim,
                      std::span<KeyColour> colours, const CustomEffectShape& shape);

// The player over a strip of LEDs (the mouse pad's and the headset's): the wave runs along
// the LEDs, one column each, and the flash blinks every 8, 6, 4, 2 or 1 x 200 ms by the
// device's speed. A step function of the preview, for the modes that play the effect.
bool PlayCustomEffectAlongLeds(const LightingState& state, AnimationState& anim,
                               std::span<KeyColour> colours);

}  // namespace halvex::lighting
