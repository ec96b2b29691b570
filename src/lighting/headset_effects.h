// The headset's lighting modes as the preview runs them, over its 13 LEDs: 0 wave,
// 1 spectrum, 2 breathing, 3 static, 4 flash, 6 and 7 the mouse pad's running lights,
// 8 off; 5 and the modes past off play the profile's custom effect on every pass. The
// other modes step at 8, 6, 4, 2 or 1 ticks by speed 0-4.
#pragma once

#include <span>

#include "lighting/effect_mode.h"

namespace halvex::lighting {

inline constexpr int kHeadsetWaveMode = 0;

// The wave: with multicolour the wheel runs along the LEDs (16 entries apart), otherwise
// the stored colour rises and falls along them (10 wave entries apart).
bool HeadsetWave(const LightingState& state, AnimationState& anim, std::span<KeyColour> colours);

const EffectMode& HeadsetMode(int mode);

}  // namespace halvex::lighting
