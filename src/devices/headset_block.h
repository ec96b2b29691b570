// The headset's own bytes: its settings block of one on-board profile (21 kept bytes of
// 64, laid out as the mouse pad's) and its colour frame, twelve 17-byte output reports
// (report id 0xFF) that carry one channel of one half of its 13 LEDs each.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "devices/block_lighting.h"
#include "lighting/key_colour.h"

namespace halvex::devices {

inline constexpr size_t kHeadsetBlockSize = 21;
inline constexpr size_t kHeadsetReadSize = 64;
inline constexpr size_t kHeadsetBlockStride = 64;
using HeadsetBlock = std::array<uint8_t, kHeadsetBlockSize>;

inline constexpr int kHeadsetLeds = 13;
inline constexpr size_t kHeadsetReportSize = 17;
inline constexpr size_t kHeadsetFrameReports = 12;
inline constexpr uint8_t kHeadsetColourReportId = 0xFF;
// A channel value never goes above this on the headset.
inline constexpr uint8_t kHeadsetChannelCap = 247;
using HeadsetReport = std::array<uint8_t, kHeadsetReportSize>;
using HeadsetFrame = std::array<HeadsetReport, kHeadsetFrameReports>;

// The kept copy of a block the headset sent: the mode code becomes its place in `codes`
// (an unknown code stays as it came, the host-driven one keeps the previous mode), the stored speed
// 0-4 again; the rest as read. A read too short gives `previous` back unchanged.
HeadsetBlock HeadsetBlockFromWire(std::span<const uint8_t> read, const HeadsetBlock& previous,
                                  std::span<const int> codes);
// The 21 bytes to send for a kept copy: the mode's code and 4 - speed.
HeadsetBlock HeadsetBlockToWire(const HeadsetBlock& kept, std::span<const int> codes);

// One channel value of an LED: (channel x factor) >> 8, capped.
uint8_t HeadsetChannel(uint8_t channel, uint8_t factor);
// The twelve reports of one frame of `leds` (missing LEDs count as dark), in the order the
// headset takes them: red, green, blue; for each, group 0x22 then 0x44, each with the
// first seven LEDs then the last six. A second-half report keeps the first half's
// seventh value in its byte 10.
// `scaled` false sends the colours as they are (capped): another program's colours.
HeadsetFrame HeadsetColourFrame(std::span<const lighting::KeyColour> leds, bool scaled = true);

}  // namespace halvex::devices
