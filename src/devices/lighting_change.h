// A change of a device's lighting asked from outside the window (the session bus and
// halvexctl): which of effect, brightness, speed and colour to change, checked against
// the device's effect list before it reaches the profile's lighting record.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "devices/device_lists.h"
#include "profile/profile_records.h"

namespace halvex::devices {

// The highest brightness and speed level, as the lighting panel's sliders go.
inline constexpr int kMaxLightLevel = 4;

struct LightingChange {
    std::optional<int> mode;  // position in the device's effect list
    std::optional<int> brightness;
    std::optional<int> speed;
    std::optional<std::array<uint8_t, 3>> colour;  // red, green, blue

    bool empty() const { return !mode && !brightness && !speed && !colour; }
};

// "RRGGBB" (hex digits of either case, with or without a leading '#').
std::optional<std::array<uint8_t, 3>> ParseColour(std::string_view text);
// "rrggbb" of a colour.
std::string ColourText(const std::array<uint8_t, 3>& colour);

// Empty when `change` may be made on a device with these lists; otherwise what is wrong.
// Only the effects the window offers (visible ones) may be chosen.
std::string CheckLightingChange(const LightingChange& change, const DeviceLists& lists);

// `light` with the change laid over it.
profile::LightInfoRecord WithLightingChange(profile::LightInfoRecord light,
                                            const LightingChange& change);

}  // namespace halvex::devices
