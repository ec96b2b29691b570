#include "devices/keyboard_keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "emulator/factory_data.h"

namespace halvex::devices {
namespace {

using profile::KeyAssignment;
using profile::KeyRecord;

// Packs the codes from byte 0, three bytes each, and leaves the rest zero. The 512 bytes hold at
// most 170 codes and nothing checks the bound.
std::vector<uint8_t> tableOf(std::initializer_list<KeyAssignment> codes) {
    std::vector<uint8_t> table(512, 0);
    size_t at = 0;
    for (const auto& code : codes) {
        table[at++] = code.type;
        table[at++] = code.param1;
        table[at++] = code.param2;
    }
    return table;
}

// Type 0x70 marks a macro key and param1 carries the macro's number in the profile, which has to
// fit one byte.
KeyRecord macroKey(int macro, KeyAssignment defaults = {0x20, 0x00, 0x04}) {
    KeyRecord record;
    record.current = {7, {0x70, static_cast<uint8_t>(macro), 0x01}};
    record.defaults = {3, defaults};
    return record;
}

// Key list of 170 records that all keep their default codes.
std::vector<KeyRecord> defaultKeys() {
    std::vector<KeyRecord> keys(kKeyboardKeyIds);
    for (int id = 0; id < kKeyboardKeyIds; ++id) {
        const auto code = KeyboardDefaultCodes()[static_cast<size_t>(id)];
        keys[static_cast<size_t>(id)] = {{static_cast<uint16_t>(id), code},
                                         {static_cast<uint16_t>(id), code}};
    }
    return keys;
}

TEST(KeyboardKeys, DefaultCodesFollowTheirRuns) {
    const auto codes = KeyboardDefaultCodes();
    struct Case {
        int id;
        KeyAssignment code;
    };
    // The ids sit at both ends of some runs: 120 to 124 raises param2 from 1 to 5, and 125 to 126
    // steps from a real code to the empty one.
    for (const Case c :
         {Case{0, {0x20, 0x00, 0x29}}, Case{1, {0x20, 0x00, 0x3A}}, Case{15, {0x20, 0x00, 0x48}},
          Case{16, {0xA0, 0x1B, 0x00}}, Case{20, {0x30, 0x92, 0x01}}, Case{31, {0x20, 0x00, 0x27}},
          Case{84, {0x20, 0x02, 0x00}}, Case{110, {0xA0, 0x01, 0x00}},
          Case{120, {0xD0, 0xA2, 0x01}}, Case{124, {0xD0, 0xA2, 0x05}},
          Case{125, {0x20, 0x80, 0x00}}, Case{126, {0x20, 0x00, 0x00}},
          Case{169, {0x20, 0x00, 0x00}}}) {
        EXPECT_EQ(codes[static_cast<size_t>(c.id)], c.code) << "id " << c.id;
    }
}

// The emulated keyboard keeps its own copy of the factory codes, so a wrong default in
// the program's table fails here instead of agreeing with itself on the emulated wire.
TEST(KeyboardKeys, DefaultCodesAreTheEmulatedKeyboardsFactoryCodes) {
    const auto table = emulator::factoryKeyTable(emulator::PeripheralKind::Keyboard);
    const int positions = emulator::layoutOf(emulator::PeripheralKind::Keyboard).keyPositions;
    for (int id = 0; id < kKeyboardKeyIds; ++id) {
        const int position = emulator::keyboardKeyPosition(id);
        // Ids from here on must have no position at all, so there is no code to compare.
        if (id >= kKeyboardWrittenIds) {
            EXPECT_EQ(position, -1) << "id " << id << " has a key on the emulated keyboard";
            continue;
        }
        // Recorded without leaving the loop, so one run names every bad id; the continue also
        // keeps a bad position from indexing the table.
        if (position < 0 || position >= positions) {
            ADD_FAILURE() << "id " << id << " has no key on the emulated keyboard";
            continue;
        }
        const auto at = 3 * static_cast<size_t>(position);
        const KeyAssignment factory{table[at], table[at + 1], table[at + 2]};
        EXPECT_EQ(factory, KeyboardDefaultCodes()[static_cast<size_t>(id)]) << "id " << id;
    }
}

TEST(KeyboardKeys, MapsTakeTheFirstPositionOfEachDefaultCode) {
    // Esc twice (positions 0 and 2), F1 at 1, the empty code at 3.
    const auto table =
        tableOf({{0x20, 0x00, 0x29}, {0x20, 0x00, 0x3A}, {0x20, 0x00, 0x29}, {0x20, 0x00, 0x00}});
    std::vector<uint8_t> leds(512, 0xFF);
    leds[0] = 40;
    leds[1] = 41;
    leds[2] = 42;
    leds[3] = 43;
    const KeyMaps maps = BuildKeyMaps(table, leds, 4);
    EXPECT_EQ(maps.position[0], 0);
    EXPECT_EQ(maps.led[0], 40);
    EXPECT_EQ(maps.position[1], 1);
    EXPECT_EQ(maps.led[1], 41);
    // Every id without a key shares the first empty position; its LED is key 104's alone.
    EXPECT_EQ(maps.position[104], 3);
    EXPECT_EQ(maps.led[104], 43);
    for (const size_t spare : {126, 140, 169}) {
        EXPECT_EQ(maps.position[spare], 3) << spare;
        EXPECT_EQ(maps.led[spare], kNoPosition) << spare;
    }
    // A code found nowhere leaves the key unmapped.
    EXPECT_EQ(maps.position[2], kNoPosition);
    EXPECT_EQ(maps.led[2], kNoPosition);
    EXPECT_EQ(maps.idAtPosition(1), 1);
    EXPECT_EQ(maps.idAtPosition(2), -1);
}

// With a count of 1 only bytes 0 to 2 are searched. The Esc code is in the table at position 1,
// yet id 0 stays unmapped.
TEST(KeyboardKeys, PositionsPastTheKeyCountAreNotSearched) {
    const auto table = tableOf({{0x20, 0x00, 0x3A}, {0x20, 0x00, 0x29}});
    const std::vector<uint8_t> leds(512, 7);
    const KeyMaps maps = BuildKeyMaps(table, leds, 1);
    EXPECT_EQ(maps.position[1], 0);
    EXPECT_EQ(maps.position[0], kNoPosition);
}

// A keyboard whose position k holds key id k's default code.
struct IdentityBoard {
    std::vector<uint8_t> table;
    KeyMaps maps;
    int positions;

    // n may be at most 170, or the last codes would run past the 512 bytes. The maps are built
    // last because they are searched from the filled table.
    explicit IdentityBoard(int n) : table(512, 0), positions(n) {
        for (int k = 0; k < n; ++k) {
            const auto code = KeyboardDefaultCodes()[static_cast<size_t>(k)];
            table[3 * k] = code.type;
            table[3 * k + 1] = code.param1;
            table[3 * k + 2] = code.param2;
        }
        maps = BuildKeyMaps(table, std::vector<uint8_t>(512, 0), n);
    }
    KeyAssignment written(const std::vector<uint8_t>& out, int position) const {
        return {out[3 * position], out[3 * position + 1], out[3 * position + 2]};
    }
};

// Keys are walked by id: key 10 brings macro 5 as number 0, key 20 brings macro 2 as number 1, and
// key 30 reuses number 0. The used list gives the way back from new number to old.
TEST(KeyboardKeys, MacrosAreRenumberedInFirstUseOrder) {
    const IdentityBoard board(126);
    auto keys = defaultKeys();
    keys[10] = macroKey(5);
    keys[20] = macroKey(2);
    keys[30] = macroKey(5);
    EXPECT_EQ(NumberMacros(keys, board.maps, 7).used, (std::vector<int>{5, 2}));
    const auto table = BuildKeyTable(board.table, board.positions, keys, board.maps, 7);
    // The result is cut to three bytes per position, 378 here, although the source table has 512.
    ASSERT_EQ(table.size(), 3u * 126);
    EXPECT_EQ(board.written(table, 10), (KeyAssignment{0x70, 0, 0x01}));
    EXPECT_EQ(board.written(table, 20), (KeyAssignment{0x70, 1, 0x01}));
    EXPECT_EQ(board.written(table, 30), (KeyAssignment{0x70, 0, 0x01}));
    // Unchanged keys carry their factory codes.
    EXPECT_EQ(board.written(table, 0), (KeyAssignment{0x20, 0x00, 0x29}));
}

// Macro 9 does not exist in a list of 7, so it gets no number and the key's own default code goes
// into the table.
TEST(KeyboardKeys, MissingMacroIsWrittenAsTheKeysDefault) {
    const IdentityBoard board(126);
    auto keys = defaultKeys();
    keys[12] = macroKey(9, {0x20, 0x00, 0x45});
    EXPECT_TRUE(NumberMacros(keys, board.maps, 7).used.empty());
    const auto table = BuildKeyTable(board.table, board.positions, keys, board.maps, 7);
    EXPECT_EQ(board.written(table, 12), (KeyAssignment{0x20, 0x00, 0x45}));
    // The list itself is only changed by the reconciliation.
    EXPECT_EQ(keys[12].current.code.type, 0x70);
    EXPECT_TRUE(ResetMissingMacros(keys, 7));
    EXPECT_EQ(keys[12].current, keys[12].defaults);
    // The result tells whether a key was changed; after the first call none is left to reset.
    EXPECT_FALSE(ResetMissingMacros(keys, 7));
}

// Id 126 maps to position 104, so writing its new code would overwrite key 104. The table must
// come out equal to the board's in all 396 bytes.
TEST(KeyboardKeys, IdsFrom126AndUnmappedKeysAreNeverWritten) {
    IdentityBoard board(132);
    // Positions 126-131 hold other codes; id 126's code (20 00 00) sits at position 104.
    auto keys = defaultKeys();
    for (int id = 126; id < kKeyboardKeyIds; ++id) {
        keys[static_cast<size_t>(id)].current.code = {0x30, 0xE2, 0x00};
    }
    // Key 5 loses its position: its new code must not land anywhere.
    board.maps.position[5] = kNoPosition;
    keys[5].current.code = {0x20, 0x00, 0x04};
    const auto table = BuildKeyTable(board.table, board.positions, keys, board.maps, 0);
    EXPECT_EQ(std::vector<uint8_t>(table.begin(), table.end()),
              std::vector<uint8_t>(board.table.begin(), board.table.begin() + 3 * 132));
}

// Numbering has to skip the same keys as the table does, otherwise macros 4 and 1 would take
// numbers that no written key refers to.
TEST(KeyboardKeys, MacroListOnlyCountsMappedKeysBelow126) {
    IdentityBoard board(126);
    auto keys = defaultKeys();
    keys[3] = macroKey(4);
    board.maps.position[3] = kNoPosition;
    keys[140] = macroKey(1);
    keys[50] = macroKey(6);
    EXPECT_EQ(NumberMacros(keys, board.maps, 7).used, (std::vector<int>{6}));
}

TEST(KeyboardKeys, StalePositionsBeyondAShorterTableAreSkipped) {
    const IdentityBoard board(126);
    auto keys = defaultKeys();
    keys[100].current.code = {0x20, 0x00, 0x04};
    // The keyboard now reports 50 positions; maps from the earlier read still say 100.
    const auto table = BuildKeyTable(board.table, 50, keys, board.maps, 0);
    // Key 100 would land at bytes 300 to 302, far past the 150 bytes of 50 positions.
    EXPECT_EQ(table.size(), 150u);
}

}  // namespace
}  // namespace halvex::devices
