// The tables only the device kinds' own effect steps use: the keyboard's key tables of the
// modes whose firmware tables are not known to us (our own choices, written down here
// once), the per-key pulse, and the mouse's LED groups.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "lighting/animation_state.h"

namespace halvex::lighting {

// Keyboard mode 24: 52 directions of a hand turning clockwise around key 51 (direction 0
// straight up), each the key of every ring of the ring grid nearest to that direction
// (none where a ring has no key within 16 degrees; the grid scaled to a square).
inline constexpr size_t kSweepRows = 52;
inline constexpr size_t kSweepKeys = 12;
extern const std::array<std::array<uint8_t, kSweepKeys>, kSweepRows> kSweepTable;

// Keyboard mode 13: the show's first phase lights the grid's columns 1-20 one by one
// (six keys each, top row first); its second phase runs two points through the 16
// pairs, there and back (31 steps): one along the number row from the left, one along
// the row below it from the right. Its third phase starts a wave at kShowWaveKey once
// that key is dark and runs it until kShowEndKey is dark again.
inline constexpr size_t kShowColumnSteps = 20;
inline constexpr size_t kShowPairSteps = 16;
extern const std::array<std::array<uint8_t, 6>, kShowColumnSteps> kShowColumns;
extern const std::array<std::array<uint8_t, 2>, kShowPairSteps> kShowPairs;
inline constexpr uint8_t kShowWaveKey = 71;
inline constexpr uint8_t kShowEndKey = 15;

// Keyboard mode 12: keys the running waves start from, one after the other.
inline constexpr size_t kWaveSeedCount = 8;
extern const std::array<uint8_t, kWaveSeedCount> kWaveSeeds;
// Keyboard mode 15: the key its waves start from, again and again (Esc, the top row's
// first key).
inline constexpr uint8_t kCornerWaveKey = 0;

// Keyboard modes 14 and 22: a key's brightness along its pulse (192 entries: the pulse
// curve, then dark).
inline constexpr size_t kKeyPulseSize = 192;
extern const std::array<uint8_t, kKeyPulseSize> kKeyPulse;
// Mode 14's starting phase of the key at grid column c and row r: column phase + row
// phase (modulo 192), a diagonal.
extern const std::array<uint8_t, kGridColumns> kBreathColumnPhase;
extern const std::array<uint8_t, kGridRows> kBreathRowPhase;
// Mode 22's starting phase by grid row and column: 12 less per step away from key 51,
// so the pulses spread out from it.
extern const std::array<std::array<uint8_t, kGridColumns>, kGridRows> kPulsePhases;

// The mouse's LEDs in seven groups, the columns of its wave and running-light modes;
// kNoLed pads a group.
inline constexpr uint8_t kNoLed = 0xFF;
inline constexpr size_t kMouseGroups = 7;
extern const std::array<std::array<uint8_t, 3>, kMouseGroups> kMouseLedGroups;

}  // namespace halvex::lighting
