// The effects every device shares, as steps over a colour span: each writes the next
// frame of its effect into the span from the lighting state.
#pragma once

#include <span>

#include "lighting/key_colour.h"
#include "lighting/lighting_state.h"

namespace halvex::lighting {

// Every LED in the state's colour at its brightness.
void EffectStatic(const LightingState& state, std::span<KeyColour> colours);
// Every LED dark.
void EffectOff(std::span<KeyColour> colours);

}  // namespace halvex::lighting
