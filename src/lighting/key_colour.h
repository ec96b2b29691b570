// One LED's entry in a device's per-key colour list, and the lighting-zone record of
// peripherals whose LEDs light by zones.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace halvex::lighting {

struct KeyColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t factor = 0;  // brightness factor 0-255

    bool operator==(const KeyColour&) const = default;
};

// The 32-bit form the device operations exchange: red in the low byte, then green,
// blue and the factor in the high byte.
constexpr uint32_t PackColour(const KeyColour& c) {
    return uint32_t{c.red} | uint32_t{c.green} << 8 | uint32_t{c.blue} << 16 |
           uint32_t{c.factor} << 24;
}
constexpr KeyColour UnpackColour(uint32_t colour) {
    return {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
            static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 24)};
}

// Mode, brightness, speed, direction, multicolour, red, green, blue, ..., enabled.
inline constexpr size_t kZoneRecordSize = 14;
using ZoneRecord = std::array<uint8_t, kZoneRecordSize>;

}  // namespace halvex::lighting
