/*
 * Turns the program's key records into the three-byte-per-key table a keyboard stores, and numbers
 * the macros those keys use. Built-in default codes are matched against the factory table to find
 * each key's position, and the resulting maps steer every later write. NumberMacros and
 * BuildKeyTable share one walk, so the macro numbers in the table agree with the order of the
 * returned list, provided both get the same keys, maps and macro count.
 */
#include "devices/keyboard_keys.h"

#include <algorithm>

namespace halvex::devices {

namespace {

using profile::KeyAssignment;

// A stretch of consecutive key ids, both ends included, whose codes share their first two bytes.
struct CodeRun {
    int first;
    int last;
    KeyAssignment code;  // the third byte counts up along the run unless it is zero
};

// clang-format off
constexpr CodeRun kRuns[] = {
    {0, 0, {0x20, 0x00, 0x29}},     {1, 15, {0x20, 0x00, 0x3A}},    {16, 16, {0xA0, 0x1B, 0x00}},
    {17, 17, {0x30, 0xE2, 0x00}},   {18, 18, {0x30, 0xEA, 0x00}},   {19, 19, {0x30, 0xE9, 0x00}},
    {20, 20, {0x30, 0x92, 0x01}},   {21, 21, {0x20, 0x00, 0x35}},   {22, 31, {0x20, 0x00, 0x1E}},
    {32, 33, {0x20, 0x00, 0x2D}},   {34, 34, {0x20, 0x00, 0x2A}},   {35, 37, {0x20, 0x00, 0x49}},
    {38, 41, {0x20, 0x00, 0x53}},   {42, 42, {0x20, 0x00, 0x2B}},   {43, 43, {0x20, 0x00, 0x14}},
    {44, 44, {0x20, 0x00, 0x1A}},   {45, 45, {0x20, 0x00, 0x08}},   {46, 46, {0x20, 0x00, 0x15}},
    {47, 47, {0x20, 0x00, 0x17}},   {48, 48, {0x20, 0x00, 0x1C}},   {49, 49, {0x20, 0x00, 0x18}},
    {50, 50, {0x20, 0x00, 0x0C}},   {51, 52, {0x20, 0x00, 0x12}},   {53, 55, {0x20, 0x00, 0x2F}},
    {56, 58, {0x20, 0x00, 0x4C}},   {59, 61, {0x20, 0x00, 0x5F}},   {62, 62, {0x20, 0x00, 0x32}},
    {63, 63, {0x20, 0x00, 0x39}},   {64, 64, {0x20, 0x00, 0x04}},   {65, 65, {0x20, 0x00, 0x16}},
    {66, 66, {0x20, 0x00, 0x07}},   {67, 69, {0x20, 0x00, 0x09}},   {70, 72, {0x20, 0x00, 0x0D}},
    {73, 74, {0x20, 0x00, 0x33}},   {75, 75, {0x20, 0x00, 0x28}},   {76, 78, {0x20, 0x00, 0x5C}},
    {79, 80, {0x20, 0x00, 0x8A}},   {81, 82, {0x20, 0x00, 0x90}},   {83, 83, {0x20, 0x00, 0x88}},
    {84, 84, {0x20, 0x02, 0x00}},   {85, 85, {0x20, 0x00, 0x1D}},   {86, 86, {0x20, 0x00, 0x1B}},
    {87, 87, {0x20, 0x00, 0x06}},   {88, 88, {0x20, 0x00, 0x19}},   {89, 89, {0x20, 0x00, 0x05}},
    {90, 90, {0x20, 0x00, 0x11}},   {91, 91, {0x20, 0x00, 0x10}},   {92, 94, {0x20, 0x00, 0x36}},
    {95, 95, {0x20, 0x20, 0x00}},   {96, 96, {0x20, 0x00, 0x52}},   {97, 99, {0x20, 0x00, 0x59}},
    {100, 100, {0x20, 0x00, 0x87}}, {101, 101, {0x20, 0x00, 0x89}}, {102, 102, {0x20, 0x00, 0x64}},
    {103, 103, {0x20, 0x00, 0x85}}, {104, 104, {0x20, 0x00, 0x00}}, {105, 105, {0x20, 0x01, 0x00}},
    {106, 106, {0x20, 0x08, 0x00}}, {107, 107, {0x20, 0x04, 0x00}}, {108, 108, {0x20, 0x00, 0x2C}},
    {109, 109, {0x20, 0x40, 0x00}}, {110, 110, {0xA0, 0x01, 0x00}}, {111, 111, {0x20, 0x00, 0x65}},
    {112, 112, {0x20, 0x10, 0x00}}, {113, 114, {0x20, 0x00, 0x50}}, {115, 115, {0x20, 0x00, 0x4F}},
    {116, 117, {0x20, 0x00, 0x62}}, {118, 118, {0x20, 0x00, 0x58}}, {119, 119, {0x20, 0x00, 0x57}},
    {120, 124, {0xD0, 0xA2, 0x01}}, {125, 125, {0x20, 0x80, 0x00}}, {126, 169, {0x20, 0x00, 0x00}},
};
// clang-format on

constexpr std::array<KeyAssignment, kKeyboardKeyIds> makeDefaults() {
    std::array<KeyAssignment, kKeyboardKeyIds> codes{};
    for (const auto& run : kRuns) {
        for (int id = run.first; id <= run.last; ++id) {
            KeyAssignment code = run.code;
            // Id 3 lies in the run 1-15 starting at 0x3A, so its third byte becomes 0x3A + 2 =
            // 0x3C. A zero third byte stays zero for the whole run, as for ids 126-169.
            if (code.param2 != 0) {
                code.param2 = static_cast<uint8_t>(code.param2 + (id - run.first));
            }
            codes[static_cast<size_t>(id)] = code;
        }
    }
    return codes;
}

// Evaluated at compile time, so a run reaching past the last key id stops the build instead of
// writing outside the array.
constexpr std::array<KeyAssignment, kKeyboardKeyIds> kDefaults = makeDefaults();

// The caller keeps `position` below table.size() / 3; there is no check here.
KeyAssignment codeAt(std::span<const uint8_t> table, size_t position) {
    return {table[3 * position], table[3 * position + 1], table[3 * position + 2]};
}

}  // namespace

std::span<const KeyAssignment, kKeyboardKeyIds> KeyboardDefaultCodes() {
    return kDefaults;
}

// Reverse lookup by linear search; when several ids share a position, the lowest id is returned.
// kNoPosition is refused up front because it marks ids without a place and would otherwise match
// the first of those.
int KeyMaps::idAtPosition(int wanted) const {
    if (wanted < 0 || wanted >= kNoPosition) {
        return -1;
    }
    const auto it = std::find(position.begin(), position.end(), static_cast<uint8_t>(wanted));
    return it == position.end() ? -1 : static_cast<int>(it - position.begin());
}

// Finds each id's position by comparing its default code with the factory entries, so this needs
// the factory table, not one holding the user's assignments.
KeyMaps BuildKeyMaps(std::span<const uint8_t> factoryTable, std::span<const uint8_t> ledMap,
                     int positions) {
    KeyMaps maps;
    // Position 255 would read as "none"; a table never has that many keys.
    const size_t count = std::min({static_cast<size_t>(std::max(positions, 0)),
                                   factoryTable.size() / 3, size_t{kNoPosition}});
    for (size_t id = 0; id < kKeyboardKeyIds; ++id) {
        for (size_t k = 0; k < count; ++k) {
            // The first match wins. Ids with equal default codes, such as 104 and 126-169,
            // therefore land on the same position.
            if (codeAt(factoryTable, k) == kDefaults[id]) {
                maps.position[id] = static_cast<uint8_t>(k);
                break;
            }
        }
        const uint8_t p = maps.position[id];
        // An id that was not found, or whose position lies past the end of the LED map, keeps the
        // LED value it started with.
        if (p != kNoPosition && p < ledMap.size()) {
            maps.led[id] = ledMap[p];
        }
    }
    return maps;
}

// For these two types the first parameter is an index into the macro list.
bool IsMacroCode(const KeyAssignment& code) {
    return code.type == 0x70 || code.type == 0x71;
}

namespace {

// Walks the written keys as both the numbering and the table build do; `visit` gets the
// key id, its record and, for a listed macro, its new number (else -1).
template <typename Visit>
void walkMacros(std::span<const profile::KeyRecord> keys, const KeyMaps& maps, int macroCount,
                std::vector<int>& used, Visit visit) {
    // Stopping at kKeyboardWrittenIds matters for the table: higher ids share the code of id 104,
    // so they could overwrite that key's entry.
    const size_t last = std::min(keys.size(), size_t{kKeyboardWrittenIds});
    for (size_t id = 0; id < last; ++id) {
        if (maps.position[id] == kNoPosition) {
            continue;
        }
        const auto& code = keys[id].current.code;
        int number = -1;
        // Numbers follow first use in id order and repeats reuse theirs: keys with macros 5, 2, 5
        // get 0, 1, 0 and leave `used` as {5, 2}. An index at or past macroCount is not added and
        // keeps -1.
        if (IsMacroCode(code) && code.param1 < macroCount) {
            auto it = std::find(used.begin(), used.end(), int{code.param1});
            if (it == used.end()) {
                it = used.insert(used.end(), int{code.param1});
            }
            number = static_cast<int>(it - used.begin());
        }
        visit(id, keys[id], number);
    }
}

}  // namespace

MacroNumbering NumberMacros(std::span<const profile::KeyRecord> keys, const KeyMaps& maps,
                            int macroCount) {
    MacroNumbering numbering;
    // The visitor has nothing to do, since the walk itself fills `used`.
    walkMacros(keys, maps, macroCount, numbering.used, [](size_t, const auto&, int) {});
    return numbering;
}

std::vector<uint8_t> BuildKeyTable(std::span<const uint8_t> factoryTable, int positions,
                                   std::span<const profile::KeyRecord> keys, const KeyMaps& maps,
                                   int macroCount) {
    // Cuts to whole entries: 100 positions with a 200-byte factory table give min(300, 198) = 198
    // bytes.
    const size_t length =
        std::min(static_cast<size_t>(std::max(positions, 0)) * 3, factoryTable.size() / 3 * 3);
    // Starting from the factory bytes keeps the entries of positions that no walked key maps to.
    std::vector<uint8_t> table(factoryTable.begin(),
                               factoryTable.begin() + static_cast<ptrdiff_t>(length));
    std::vector<int> used;
    walkMacros(
        keys, maps, macroCount, used, [&](size_t id, const profile::KeyRecord& record, int number) {
            KeyAssignment code = record.current.code;
            // The key's index into the program's macro list is replaced by its number in the
            // uploaded order; the cast loses nothing, as at most 126 keys are walked. A macro no
            // longer listed falls back to the key's default code, without altering the record.
            if (IsMacroCode(code)) {
                code = number >= 0
                           ? KeyAssignment{code.type, static_cast<uint8_t>(number), code.param2}
                           : record.defaults.code;
            }
            const size_t at = size_t{maps.position[id]} * 3;
            // Maps from an earlier read may name positions the keyboard no longer has.
            if (at + 3 <= table.size()) {
                table[at] = code.type;
                table[at + 1] = code.param1;
                table[at + 2] = code.param2;
            }
        });
    return table;
}

// Unlike the fallback in BuildKeyTable, this edits the records themselves and covers every id,
// including those never written. The result is true when at least one key was reset.
bool ResetMissingMacros(std::vector<profile::KeyRecord>& keys, int macroCount) {
    bool changed = false;
    for (auto& key : keys) {
        if (IsMacroCode(key.current.code) && key.current.code.param1 >= macroCount) {
            // Restores the whole current record, not just its code.
            key.current = key.defaults;
            changed = true;
        }
    }
    return changed;
}

}  // namespace halvex::devices
