// Placeholder until the keyboard's effect catalogue lands: every mode shows the static
// colour.
#include "lighting/keyboard_effects.h"

#include "lighting/basic_effects.h"

namespace halvex::lighting {

namespace {

bool stepStatic(const LightingState& state, AnimationState&, std::span<KeyColour> colours) {
    EffectStatic(state, colours);
    return false;
}

}  // namespace

const EffectMode& KeyboardMode(int mode) {
    static const EffectMode kStatic{stepStatic, nullptr, nullptr, {10, 8, 5, 3, 1}, false};
    static const EffectMode kHost{stepStatic, nullptr, nullptr, {2, 2, 2, 2, 2}, true};
    return mode == 29 || mode == 30 ? kHost : kStatic;
}

bool KeyboardAudioLevels(const LightingState&, AnimationState& anim, const int* values, int count,
                         int&) {
    for (int i = 0; i < count && i < static_cast<int>(kAudioValues); ++i) {
        anim.audio[static_cast<size_t>(i)] = values[i];
    }
    return false;
}

}  // namespace halvex::lighting
