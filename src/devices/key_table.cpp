#include "devices/key_table.h"

#include <algorithm>
#include <bitset>

namespace halvex::devices {

namespace {

using profile::KeyAssignment;

// Reads three bytes without a bounds check, so `position` must stay below table.size() / 3.
KeyAssignment codeAt(std::span<const uint8_t> table, size_t position) {
    return {table[3 * position], table[3 * position + 1], table[3 * position + 2]};
}

// clang-format off
constexpr KeyAssignment kMouseCodes[kMouseButtons] = {
    {0x10, 0x01, 0x00}, {0x10, 0x02, 0x00}, {0x10, 0x04, 0x00}, {0x10, 0x10, 0x00},
    {0x10, 0x08, 0x00}, {0x13, 0x01, 0x00}, {0x13, 0x02, 0x00}, {0x13, 0x03, 0x00},
    {0xA0, 0x1B, 0x00}, {0x16, 0x90, 0x01}, {0x14, 0x78, 0x02},
};
// clang-format on

}  // namespace

// Hands out the same object on every call. KeyTablePage::keySetPanel recognises a mouse by this
// address, so a page built on a copy of the set would be taken for a keyboard.
const KeySet& MouseKeySet() {
    static const KeySet set{kMouseCodes, kMouseButtons};
    return set;
}

// 255 is refused because it marks unmapped ids and would match the first of them. When two ids
// share a position, the lower id is returned.
int KeyMaps::idAtPosition(int wanted) const {
    if (wanted < 0 || wanted >= kNoPosition) {
        return -1;
    }
    const auto it = std::find(position.begin(), position.end(), static_cast<uint8_t>(wanted));
    return it == position.end() ? -1 : static_cast<int>(it - position.begin());
}

KeyMaps BuildKeyMaps(const KeySet& set, std::span<const uint8_t> factoryTable,
                     std::span<const uint8_t> ledMap, int positions) {
    KeyMaps maps;
    // Position 255 would read as "none"; a table never has that many keys.
    const size_t count = std::min({static_cast<size_t>(std::max(positions, 0)),
                                   factoryTable.size() / 3, size_t{kNoPosition}});
    const size_t ids = std::min(set.defaults.size(), size_t{kKeyboardKeyIds});
    // Ids sharing a default code (104 and the spare ids 126-169) share its position; the
    // LED belongs to the first of them, so that the others, which have no light of their
    // own, never paint over it.
    std::bitset<kNoPosition> lit;
    for (size_t id = 0; id < ids; ++id) {
        for (size_t k = 0; k < count; ++k) {
            if (codeAt(factoryTable, k) == set.defaults[id]) {
                maps.position[id] = static_cast<uint8_t>(k);
                break;
            }
        }
        const uint8_t p = maps.position[id];
        if (p != kNoPosition && p < ledMap.size() && !lit.test(p)) {
            lit.set(p);
            maps.led[id] = ledMap[p];
        }
    }
    return maps;
}

bool IsMacroCode(const KeyAssignment& code) {
    return code.type == 0x70 || code.type == 0x71;
}

namespace {

// Walks the written keys as both the numbering and the table build do; `visit` gets the
// key id, its record and, for a listed macro, its new number (else -1).
template <typename Visit>
void walkMacros(const KeySet& set, std::span<const profile::KeyRecord> keys, const KeyMaps& maps,
                int macroCount, std::vector<int>& used, Visit visit) {
    // Keeps `id` within both the key list and the position array, which are indexed side by side
    // below.
    const size_t last = std::min({keys.size(), set.writtenIds, size_t{kKeyboardKeyIds}});
    for (size_t id = 0; id < last; ++id) {
        if (maps.position[id] == kNoPosition) {
            continue;
        }
        const auto& code = keys[id].current.code;
        int number = -1;
        if (IsMacroCode(code) && code.param1 < macroCount) {
            // References 5, 2, 5 with six macros give `used` {5, 2} and the numbers 0, 1, 0. An
            // index of 6 would take no number and so would not shift the later ones.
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

MacroNumbering NumberMacros(const KeySet& set, std::span<const profile::KeyRecord> keys,
                            const KeyMaps& maps, int macroCount) {
    MacroNumbering numbering;
    // The numbering is the walk's side effect on `used`, so the visitor has nothing to do.
    walkMacros(set, keys, maps, macroCount, numbering.used, [](size_t, const auto&, int) {});
    return numbering;
}

std::vector<uint8_t> BuildKeyTable(const KeySet& set, std::span<const uint8_t> factoryTable,
                                   int positions, std::span<const profile::KeyRecord> keys,
                                   const KeyMaps& maps, int macroCount) {
    // Cut to whole positions: 40 positions against a 100-byte table give min(120, 99) = 99 bytes.
    // The max with 0 stops a negative count from turning into a huge unsigned one.
    const size_t length =
        std::min(static_cast<size_t>(std::max(positions, 0)) * 3, factoryTable.size() / 3 * 3);
    // Starting from the factory bytes leaves positions that no written key maps to with their
    // factory code.
    std::vector<uint8_t> table(factoryTable.begin(),
                               factoryTable.begin() + static_cast<ptrdiff_t>(length));
    std::vector<int> used;
    walkMacros(set, keys, maps, macroCount, used,
               [&](size_t id, const profile::KeyRecord& record, int number) {
                   KeyAssignment code = record.current.code;
                   if (IsMacroCode(code)) {
                       // The number fits a byte, as at most 170 ids are walked. For a missing
                       // macro the default goes into the table alone; the key record keeps its
                       // reference.
                       code = number >= 0 ? KeyAssignment{code.type, static_cast<uint8_t>(number),
                                                          code.param2}
                                          : record.defaults.code;
                   }
                   const size_t at = size_t{maps.position[id]} * 3;
                   // Maps from an earlier read may name positions the device no longer has.
                   if (at + 3 <= table.size()) {
                       table[at] = code.type;
                       table[at + 1] = code.param1;
                       table[at + 2] = code.param2;
                   }
               });
    return table;
}

bool ResetMissingMacros(std::vector<profile::KeyRecord>& keys, int macroCount) {
    bool changed = false;
    for (auto& key : keys) {
        if (IsMacroCode(key.current.code) && key.current.code.param1 >= macroCount) {
            // Replaces the whole current half, not just its code.
            key.current = key.defaults;
            changed = true;
        }
    }
    return changed;
}

}  // namespace halvex::devices
