// The mouse's lighting modes: the step and pace of each mode index of the mouse's effect
// list. The colour span is indexed by LED (15 on the mouse).
#pragma once

#include <cstdint>

#include "lighting/animation_state.h"
#include "lighting/effect_mode.h"

namespace halvex::lighting {

inline constexpr int kMouseReactiveMode = 6;
inline constexpr int kMouseMusicMode = 11;
// Audio levels the mouse keeps for its music step.
inline constexpr size_t kMouseAudioValues = 9;
// LEDs a beat lights, as if pressed.
inline constexpr int kMouseBeatLeds[] = {7, 13};

// The mouse's mode `mode`; modes past 11 play the custom effect handed over in the
// animation state.
const EffectMode& MouseMode(int mode);

// Stores the first 9 audio levels for the music step. In mode 11 with music mode 5 the
// levels are consumed at once for beat detection: `beat` accumulates and, on reaching
// 64, is reset and LEDs 7 and 13 light up as if pressed. Returns whether a beat was
// found.
bool MouseAudioLevels(const LightingState& state, AnimationState& anim, const int* values,
                      int count, int& beat);

}  // namespace halvex::lighting
