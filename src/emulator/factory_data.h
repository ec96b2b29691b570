// What each emulated peripheral holds when it leaves the factory: its device
// information block, key table, LED map and settings area, and the sizes of the memories
// all kinds share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "emulator/peripheral_kinds.h"

namespace halvex::emulator {

inline constexpr size_t kInfoSize = 34;
inline constexpr size_t kTableBufferSize = 512;   // key tables as the host addresses them
inline constexpr size_t kLedMapBufferSize = 170;  // 512 / 3
inline constexpr size_t kColourPageSize = 512;
inline constexpr size_t kColourPages = 8;
inline constexpr size_t kFrameBufferSize = 512;
inline constexpr size_t kStatusSize = 6;
inline constexpr size_t kRecoilSize = 4096;

// Byte positions of the device information block.
namespace info {
inline constexpr size_t kFirmwareVersion = 0;  // 16-bit; the host does not read it
inline constexpr size_t kKeyPositions = 5;
inline constexpr size_t kMacroUnits = 6;  // macro capacity in units of 128 bytes
inline constexpr size_t kLinkState = 7;
inline constexpr size_t kSensor = 9;  // 16-bit
inline constexpr size_t kDpiStep = 11;
inline constexpr size_t kHighestStep = 12;  // 16-bit
inline constexpr size_t kLowestDpi = 14;    // 16-bit
}  // namespace info

std::array<uint8_t, kInfoSize> factoryInfo(PeripheralKind kind);
// 512 bytes; the first 3 x N hold one code per key position, the rest is zero.
std::vector<uint8_t> factoryKeyTable(PeripheralKind kind);
// 170 bytes; the first N hold the LED index of each key position (0xFF: none).
std::vector<uint8_t> factoryLedMap(PeripheralKind kind);
// Every on-board profile's block; byte 0 (the active profile) is 0.
std::vector<uint8_t> factorySettings(PeripheralKind kind);

// The codes a keyboard's keys and a mouse's buttons carry from the factory, by the
// host's key id.
using KeyCode = std::array<uint8_t, 3>;
const std::vector<KeyCode>& keyboardDefaultCodes();  // 126 entries: ids 126-169 carry no key
const std::vector<KeyCode>& mouseDefaultCodes();     // 11 entries
// The keyboard's key position of the key with host key id `id`; -1 for an id that names
// no key.
int keyboardKeyPosition(int id);

}  // namespace halvex::emulator
