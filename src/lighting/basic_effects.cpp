#include "lighting/basic_effects.h"

#include <algorithm>

namespace halvex::lighting {

void EffectStatic(const LightingState& state, std::span<KeyColour> colours) {
    const KeyColour colour{state.red, state.green, state.blue, BrightnessFactor(state.brightness)};
    std::fill(colours.begin(), colours.end(), colour);
}

void EffectOff(std::span<KeyColour> colours) {
    std::fill(colours.begin(), colours.end(), KeyColour{});
}

}  // namespace halvex::lighting
