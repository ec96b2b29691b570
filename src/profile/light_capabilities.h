// Which lighting controls each effect of a device kind uses: the lighting panel enables,
// hides and labels its controls from this, and the device objects need no table of their
// own.
#pragma once

#include <cstdint>
#include <string_view>

namespace halvex::profile {

// One bit per control or panel action an effect position calls for.
namespace light_control {
inline constexpr uint16_t kColour = 1 << 0;       // a single colour
inline constexpr uint16_t kSevenColour = 1 << 1;  // the seven-colour option
inline constexpr uint16_t kBrightness = 1 << 2;
inline constexpr uint16_t kSpeed = 1 << 3;
inline constexpr uint16_t kDirection = 1 << 4;
// The whole colour area ("light_color_layout") is disabled: the effect brings its colours.
inline constexpr uint16_t kColourAreaDisabled = 1 << 5;
inline constexpr uint16_t kSpeedHidden = 1 << 6;
inline constexpr uint16_t kSubEffectList = 1 << 7;  // the keyboard's lamp-mode list
inline constexpr uint16_t kCustomColours = 1 << 8;  // the per-key colour groups
// Music: the audio mode list is shown and the colour tabs switch to the audio colours.
inline constexpr uint16_t kMusic = 1 << 9;
}  // namespace light_control

// Device type codes that have a table; the receiver codes (6, 9) and any other have none.
namespace light_kind {
inline constexpr int kKeyboard = 1;
inline constexpr int kMouse = 2;
inline constexpr int kMousePad = 3;
inline constexpr int kHeadset = 7;
}  // namespace light_kind

struct EffectCapabilities {
    uint16_t controls = 0;  // light_control bits
    // Language keys of the two direction labels: first for Fx 1, second for Fx 0. Empty
    // without kDirection, and on kinds whose skin keeps its own labels.
    std::string_view firstDirection;
    std::string_view secondDirection;

    bool has(uint16_t control) const { return (controls & control) == control; }
    bool none() const { return controls == 0; }
    bool operator==(const EffectCapabilities&) const = default;
};

// What effect `position` of the kind with device type `deviceType` uses. A type without a
// table, a negative position and a position past the table's last row give none.
EffectCapabilities effectCapabilities(int deviceType, int position);

}  // namespace halvex::profile
