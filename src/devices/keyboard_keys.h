// The keyboard's keys as the program knows them: the built-in default code of every key
// of the on-screen keyboard, and where each of them sits on a particular keyboard (its
// key position and LED), worked out from the keyboard's factory table and LED map.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "profile/profile_records.h"

namespace halvex::devices {

// Keys of the on-screen keyboard ("key_" + id).
inline constexpr int kKeyboardKeyIds = 170;
// Ids from here on carry no key and are never written to a keyboard.
inline constexpr int kKeyboardWrittenIds = 126;
inline constexpr uint8_t kNoPosition = 0xFF;

// The code the keyboard's firmware gives key `id` when it leaves the factory.
std::span<const profile::KeyAssignment, kKeyboardKeyIds> KeyboardDefaultCodes();

struct KeyMaps {
    std::array<uint8_t, kKeyboardKeyIds> position;  // key id -> key position (0xFF: none)
    std::array<uint8_t, kKeyboardKeyIds> led;       // key id -> LED index (0xFF: none)

    KeyMaps() {
        position.fill(kNoPosition);
        led.fill(kNoPosition);
    }
    // The key id whose key position is `position`; -1 when none.
    int idAtPosition(int position) const;
};

// Each key id takes the first of the `positions` key positions whose factory code is the
// id's default code; a code found nowhere leaves the key unmapped. `factoryTable` holds
// 3 bytes per position and `ledMap` one byte per position; positions beyond either
// buffer are not looked at.
KeyMaps BuildKeyMaps(std::span<const uint8_t> factoryTable, std::span<const uint8_t> ledMap,
                     int positions);

// Macro references of a key list, renumbered to match the macro image: macros are listed
// in the order keys 0-125 (mapped ones only) first use them, and each reference becomes
// its position in that list. A reference to a macro the list file does not have (index
// `macroCount` or more) is not listed.
struct MacroNumbering {
    std::vector<int> used;  // macro indexes in first-use order
};
bool IsMacroCode(const profile::KeyAssignment& code);
MacroNumbering NumberMacros(std::span<const profile::KeyRecord> keys, const KeyMaps& maps,
                            int macroCount);

// The key table to write: the first 3 x `positions` bytes of the factory table with the
// current code of every mapped key 0-125 at its position, macro references renumbered
// and references to missing macros replaced by the key's default.
std::vector<uint8_t> BuildKeyTable(std::span<const uint8_t> factoryTable, int positions,
                                   std::span<const profile::KeyRecord> keys, const KeyMaps& maps,
                                   int macroCount);

// Keys whose current code refers to a macro the list does not have get their default
// half back. Returns whether any key changed.
bool ResetMissingMacros(std::vector<profile::KeyRecord>& keys, int macroCount);

}  // namespace halvex::devices
