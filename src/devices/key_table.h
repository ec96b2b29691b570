// Keys and buttons as the program knows them and where they sit on a particular
// peripheral: each on-screen key id has a built-in default code, found in the device's
// factory table to learn the key's position (and through the LED map its LED). Also the
// key table written back, with macro references renumbered to match the macro image.
// Shared by the keyboard (170 key ids) and the mouse (11 buttons).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "profile/profile_records.h"

namespace halvex::devices {

// The most on-screen key ids a device has ("key_" + id).
inline constexpr int kKeyboardKeyIds = 170;
inline constexpr uint8_t kNoPosition = 0xFF;

// A device kind's on-screen keys: the factory code of each id, and how many ids (from
// 0) are ever written to the device.
struct KeySet {
    std::span<const profile::KeyAssignment> defaults;
    size_t writtenIds = 0;
};

// The mouse's 11 buttons.
inline constexpr int kMouseButtons = 11;
const KeySet& MouseKeySet();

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
// id's default code; a code found nowhere leaves the key unmapped. A position's LED goes to
// the first id at that position only. `factoryTable` holds
// 3 bytes per position and `ledMap` one byte per position (may be empty); positions
// beyond either buffer are not looked at.
KeyMaps BuildKeyMaps(const KeySet& keys, std::span<const uint8_t> factoryTable,
                     std::span<const uint8_t> ledMap, int positions);

// Macro references of a key list, renumbered to match the macro image: macros are listed
// in the order the written keys (mapped ones only) first use them, and each reference
// becomes its position in that list. A reference to a macro the list file does not have
// (index `macroCount` or more) is not listed.
struct MacroNumbering {
    std::vector<int> used;  // macro indexes in first-use order
};
bool IsMacroCode(const profile::KeyAssignment& code);
MacroNumbering NumberMacros(const KeySet& set, std::span<const profile::KeyRecord> keys,
                            const KeyMaps& maps, int macroCount);

// The key table to write: the first 3 x `positions` bytes of the factory table with the
// current code of every mapped written key at its position, macro references renumbered
// and references to missing macros replaced by the key's default.
std::vector<uint8_t> BuildKeyTable(const KeySet& set, std::span<const uint8_t> factoryTable,
                                   int positions, std::span<const profile::KeyRecord> keys,
                                   const KeyMaps& maps, int macroCount);

// Keys whose current code refers to a macro the list does not have get their default
// half back. Returns whether any key changed.
bool ResetMissingMacros(std::vector<profile::KeyRecord>& keys, int macroCount);

}  // namespace halvex::devices
