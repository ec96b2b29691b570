// Waves spreading over the keyboard's column grid from pressed keys, kept as four
// bit-planes of column bytes (bit r = row r): plane 0 travels left, 1 right, 2 up, 3 down.
#pragma once

#include "lighting/animation_state.h"

namespace halvex::lighting {

// Sets key `key`'s row bit in its column of all four planes; keys outside the grid are
// ignored.
void RippleTrigger(RipplePlanes& planes, int key);
// Moves every plane one place in its own direction; bits leaving the grid are dropped.
void RippleSpread(RipplePlanes& planes);
bool RippleEmpty(const RipplePlanes& planes);
// Lights every lit keyboard key whose place is set in any plane at full intensity; with
// `randomColours` each such key also draws a new wheel index (columns from the left, each
// from the top row).
void RippleRelight(AnimationState& anim, bool randomColours);

}  // namespace halvex::lighting
