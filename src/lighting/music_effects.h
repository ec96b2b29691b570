// The music effects: the keyboard's mode 29 and the mouse's mode 11 draw the audio levels
// the device last received, in the rendering the audio-light record's music mode picks.
// Their frames are sent to the device.
#pragma once

#include <cstdint>
#include <span>

#include "lighting/animation_state.h"
#include "lighting/key_colour.h"
#include "lighting/lighting_state.h"

namespace halvex::lighting {

// An audio value as a music level: 600 - a x 600 / 2000, or 500 once a x 600 / 2000
// passes 600. Louder is smaller.
int MusicLevel(int32_t value);

// Keyboard music modes (the audio-light record's mode):
//   0 a bar per grid column rising from the bottom row, column c driven by value c
//   1 the same bars hanging from the top row
//   2 beats (found by the audio levels) send waves from key 51 over the ripple planes
//   3 the bars of 0 in the keys' own wheel colours, whatever the colour settings
//   4 rings around key 51, as many as the loudness of all 25 values says
//   5 a bar per row growing from the left, row r driven by group 5 - r of the values
//   6 the bars of 5 growing from the right
// Lit keys are at intensity 255 and fade with effect 29; a key above intensity 9 shows
// the foreground colour (its wheel colour with the seven-colour flag) at level x
// intensity >> 8, a darker one the background colour at the level's factor. Other music
// modes leave the frame as it is.
bool KeyboardMusicStep(const LightingState& state, AnimationState& anim,
                       std::span<KeyColour> colours);
// The keys' wheel positions for the seven-colour flag: 8 entries apart by grid column.
void KeyboardMusicInit(const LightingState& state, AnimationState& anim);

// Mouse music modes, over LEDs 0-15 (those past the mouse's LEDs are not written):
//   0 two bars of eight LEDs (0-7 and 8-15), driven by values 0-4 and 4-8, faded in the
//     keyboard's manner
//   1 one bar of sixteen LEDs from LED 0, driven by all nine values
//   3 the same count of LEDs lit from both ends
//   5 the beats found by the audio levels light LEDs 7 and 13
// In 1, 3 and 5 the LEDs fade with effect 11 and show the foreground colour, or the
// background colour once their intensity is 2 or less. The seven-colour flag gives LED i
// wheel entry 12 x i. Other music modes leave the frame as it is.
bool MouseMusicStep(const LightingState& state, AnimationState& anim, std::span<KeyColour> colours);

}  // namespace halvex::lighting
