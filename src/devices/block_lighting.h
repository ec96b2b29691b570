// The lighting bytes every settings block starts with (mode, brightness, speed,
// direction, multicolour, colour at bytes 1-8), and the mapping between a mode's place in
// a device's mode list and the code the device knows it by.
#pragma once

#include <cstdint>
#include <span>

namespace halvex::devices {

// The mode byte when the host drives the lighting frame by frame.
inline constexpr uint8_t kHostDrivenCode = 0xFE;

// Byte positions shared by every kind's block.
namespace blocklight {
inline constexpr size_t kMode = 1;
inline constexpr size_t kBrightness = 2;
inline constexpr size_t kSpeed = 3;  // stored as 4 - speed
inline constexpr size_t kDirection = 4;
inline constexpr size_t kMultiColour = 5;
inline constexpr size_t kRed = 6;
inline constexpr size_t kGreen = 7;
inline constexpr size_t kBlue = 8;
}  // namespace blocklight

struct BlockLighting {
    uint8_t mode = 0;  // index into the device's mode list
    uint8_t brightness = 0;
    uint8_t speed = 0;  // 0-4, 4 the fastest
    uint8_t direction = 0;
    uint8_t multiColour = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    bool operator==(const BlockLighting&) const = default;
};

// Speed 0-4 <-> the byte the devices keep (4 - speed); either way a value outside 0-4
// becomes 0.
uint8_t InvertSpeed(uint8_t value);

// Mode list position -> device code (the "value" of the list entry); a position past
// the list is sent as it is.
uint8_t ListCode(int mode, std::span<const int> codes);
// Device code -> the first position with that code; an unknown code is kept as the
// mode, and the host-driven code keeps `current`.
uint8_t CodeToMode(uint8_t code, std::span<const int> codes, uint8_t current);

// Bytes 1-8 of `block`; a block too short reads as all zero.
BlockLighting ReadBlockLighting(std::span<const uint8_t> block, std::span<const int> codes,
                                uint8_t currentMode);
// Writes bytes 2-8 and `modeCode` at byte 1.
void WriteBlockLighting(std::span<uint8_t> block, const BlockLighting& lighting, uint8_t modeCode);

}  // namespace halvex::devices
