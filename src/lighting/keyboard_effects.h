// The keyboard's lighting modes: the step, trigger and pace of each mode index of the
// keyboard's effect list. The colour span is indexed by UI key id (170 entries).
#pragma once

#include <cstdint>

#include "lighting/animation_state.h"
#include "lighting/effect_mode.h"

namespace halvex::lighting {

inline constexpr int kKeyboardCustomPageMode = 19;
inline constexpr int kKeyboardMusicMode = 29;
inline constexpr int kKeyboardScreenMode = 30;
// Lit keys of the keyboard's effects: UI key ids 0-125.
inline constexpr int kKeyboardLitKeys = 126;

// The keyboard's mode `mode`; modes without a step of their own (0, 28 and past 30) play
// the custom effect handed over in the animation state.
const EffectMode& KeyboardMode(int mode);

// Stores the first 25 audio levels for the music step. In mode 29 with music mode 2 the
// levels are consumed at once for beat detection: `beat` accumulates and, on reaching 71,
// is reset and key 51 is triggered as if pressed. Returns whether a beat was found.
bool KeyboardAudioLevels(const LightingState& state, AnimationState& anim, const int* values,
                         int count, int& beat);

}  // namespace halvex::lighting
