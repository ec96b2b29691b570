// The keyboard's keys as the program knows them: the built-in default code of every key
// of the on-screen keyboard (key_table.h works out where each sits on a keyboard).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "devices/key_table.h"
#include "profile/profile_records.h"

namespace halvex::devices {

// Ids from here on carry no key and are never written to a keyboard.
inline constexpr int kKeyboardWrittenIds = 126;

// The code the keyboard's firmware gives key `id` when it leaves the factory.
std::span<const profile::KeyAssignment, kKeyboardKeyIds> KeyboardDefaultCodes();
const KeySet& KeyboardKeySet();

// The shared operations over the keyboard's keys.
inline KeyMaps BuildKeyMaps(std::span<const uint8_t> factoryTable, std::span<const uint8_t> ledMap,
                            int positions) {
    return BuildKeyMaps(KeyboardKeySet(), factoryTable, ledMap, positions);
}
inline MacroNumbering NumberMacros(std::span<const profile::KeyRecord> keys, const KeyMaps& maps,
                                   int macroCount) {
    return NumberMacros(KeyboardKeySet(), keys, maps, macroCount);
}
inline std::vector<uint8_t> BuildKeyTable(std::span<const uint8_t> factoryTable, int positions,
                                          std::span<const profile::KeyRecord> keys,
                                          const KeyMaps& maps, int macroCount) {
    return BuildKeyTable(KeyboardKeySet(), factoryTable, positions, keys, maps, macroCount);
}

}  // namespace halvex::devices
