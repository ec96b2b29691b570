// The mouse pad's settings block of one on-board profile: the pad holds 64 bytes per
// profile, of which the program keeps and writes back the first 21. The kept copy holds
// the mode and the speed in the program's terms (the mode's place in the pad's mode list,
// speed 0-4 with 4 the fastest); the pad holds the mode's code and 4 - speed.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "devices/block_lighting.h"

namespace halvex::devices {

inline constexpr size_t kMousePadBlockSize = 21;
// What one read fetches: the whole block of the profile, 64 bytes at 64 x p.
inline constexpr size_t kMousePadReadSize = 64;
inline constexpr size_t kMousePadBlockStride = 64;
using MousePadBlock = std::array<uint8_t, kMousePadBlockSize>;

// Byte positions in the block; bytes 9-20 have no meaning the program knows and go back
// as read.
namespace padblock {
inline constexpr size_t kActiveProfile = 0;
using namespace blocklight;  // bytes 1-8
}  // namespace padblock

// The kept copy of a block the pad sent (its first 21 bytes): the mode code becomes its
// position in `codes`, the stored speed 0-4 again. A read too short gives all zeros.
MousePadBlock PadBlockFromWire(std::span<const uint8_t> read, std::span<const int> codes,
                               uint8_t currentMode);
// The 21 bytes to send for a kept copy: the mode's code and 4 - speed; the rest as kept.
MousePadBlock PadBlockToWire(const MousePadBlock& kept, std::span<const int> codes);
// A lighting record laid over the kept copy: mode, brightness, speed, multicolour and
// colour. The direction (byte 4) keeps what the pad sent.
void TakeBlockLighting(MousePadBlock& kept, const BlockLighting& lighting);

}  // namespace halvex::devices
