// The numbers of the OpenRGB SDK protocol (a binary protocol over TCP: a 16-byte header
// "ORGB", device index, packet id and body size, every integer little-endian) as far as
// versions 0 to 5 use them, and the limits this server holds clients to.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace halvex::sdk {

inline constexpr std::array<uint8_t, 4> kMagic = {'O', 'R', 'G', 'B'};
inline constexpr size_t kHeaderSize = 16;
// The highest version this server speaks; a client gets the lower of its own and this.
inline constexpr uint32_t kServerVersion = 5;
inline constexpr uint16_t kDefaultPort = 6742;  // "ORGB" on a telephone keypad
inline constexpr size_t kMaxClients = 16;

namespace packet {
inline constexpr uint32_t kRequestControllerCount = 0;
inline constexpr uint32_t kRequestControllerData = 1;
inline constexpr uint32_t kRequestProtocolVersion = 40;
inline constexpr uint32_t kSetClientName = 50;
inline constexpr uint32_t kDeviceListUpdated = 100;  // server to client
inline constexpr uint32_t kRequestRescanDevices = 140;
inline constexpr uint32_t kGetProfileList = 150;
inline constexpr uint32_t kSaveProfile = 151;
inline constexpr uint32_t kLoadProfile = 152;
inline constexpr uint32_t kDeleteProfile = 153;
inline constexpr uint32_t kGetPluginList = 200;
inline constexpr uint32_t kPluginSpecific = 201;
inline constexpr uint32_t kResizeZone = 1000;
inline constexpr uint32_t kClearSegments = 1001;
inline constexpr uint32_t kAddSegment = 1002;
inline constexpr uint32_t kUpdateLeds = 1050;
inline constexpr uint32_t kUpdateZoneLeds = 1051;
inline constexpr uint32_t kUpdateSingleLed = 1052;
inline constexpr uint32_t kSetCustomMode = 1100;
inline constexpr uint32_t kUpdateMode = 1101;
inline constexpr uint32_t kSaveMode = 1102;
}  // namespace packet

// Bits of a mode's flags.
namespace mode_flag {
inline constexpr uint32_t kHasSpeed = 1u << 0;
inline constexpr uint32_t kHasDirectionLR = 1u << 1;
inline constexpr uint32_t kHasDirectionUD = 1u << 2;
inline constexpr uint32_t kHasDirectionHV = 1u << 3;
inline constexpr uint32_t kHasBrightness = 1u << 4;
inline constexpr uint32_t kHasPerLedColour = 1u << 5;
inline constexpr uint32_t kHasModeSpecificColour = 1u << 6;
inline constexpr uint32_t kHasRandomColour = 1u << 7;
inline constexpr uint32_t kManualSave = 1u << 8;
inline constexpr uint32_t kAutomaticSave = 1u << 9;
}  // namespace mode_flag

namespace colour_mode {
inline constexpr uint32_t kNone = 0;
inline constexpr uint32_t kPerLed = 1;
inline constexpr uint32_t kModeSpecific = 2;
inline constexpr uint32_t kRandom = 3;
}  // namespace colour_mode

namespace direction {
inline constexpr uint32_t kLeft = 0;
inline constexpr uint32_t kRight = 1;
inline constexpr uint32_t kUp = 2;
inline constexpr uint32_t kDown = 3;
inline constexpr uint32_t kHorizontal = 4;
inline constexpr uint32_t kVertical = 5;
}  // namespace direction

namespace device_type {
inline constexpr int32_t kKeyboard = 5;
inline constexpr int32_t kMouse = 6;
inline constexpr int32_t kMousemat = 7;
inline constexpr int32_t kHeadset = 8;
}  // namespace device_type

namespace zone_type {
inline constexpr int32_t kSingle = 0;
inline constexpr int32_t kLinear = 1;
inline constexpr int32_t kMatrix = 2;
}  // namespace zone_type

// A controller's flags (version 5): its devices are attached to this computer.
inline constexpr uint32_t kControllerLocal = 1u << 0;
// A matrix place without an LED.
inline constexpr uint32_t kNoLed = 0xFFFFFFFFu;

}  // namespace halvex::sdk
