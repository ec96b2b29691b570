// The key assignment code tables, their lookups and the display names of codes.
#include "profile/key_codes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace halvex::profile {
namespace {

// Builds a code from type, param1 and param2 in that order, so the rows below can be read as three
// bytes.
constexpr KeyAssignment C(uint8_t type, uint8_t p1, uint8_t p2) {
    return {type, p1, p2};
}

// Returns the language key itself, so the tests check which key was chosen without depending on a
// translation.
std::string Identity(std::string_view key) {
    return std::string(key);
}
std::string MacroName(int number) {
    return "macro#" + std::to_string(number);
}
// The callbacks supply the two kinds of text a name can be made of: translated keys and macro
// names.
std::string NameOf(const KeyAssignment& code) {
    return DisplayName(code, Identity, MacroName);
}

TEST(KeyCodeTables, PanelTablesHoldTheirRowsInPanelOrder) {
    struct Case {
        std::span<const NamedCode> table;
        size_t size;
        size_t index;
        KeyAssignment code;
        std::string_view name;
    };
    const Case cases[] = {
        {MouseButtonTable(), 5, 0, C(0x10, 0x01, 0), "mouse_key_left"},
        {MouseButtonTable(), 5, 1, C(0x10, 0x04, 0), "mouse_key_middle"},
        {MouseButtonTable(), 5, 2, C(0x10, 0x02, 0), "mouse_key_right"},
        {MouseButtonTable(), 5, 4, C(0x10, 0x08, 0), "mouse_key_back"},
        {ResolutionTable(), 3, 0, C(0x13, 1, 0), "mouse_key_DPI_add"},
        {ResolutionTable(), 3, 2, C(0x13, 3, 0), "mouse_key_DPI_loop"},
        {SystemTable(), 3, 1, C(0x40, 0x02, 0), "system_sleep"},
        {SystemTable(), 3, 2, C(0x40, 0x04, 0), "system_wake_up"},
        {MediaTable(), 18, 0, C(0x30, 0x83, 0x01), "media_text"},
        {MediaTable(), 18, 5, C(0x30, 0xEA, 0x00), "media_vol_sub"},
        {MediaTable(), 18, 10, C(0x30, 0x26, 0x02), "wed_stop"},
        {MediaTable(), 18, 17, C(0x30, 0x8A, 0x01), "media_mail"},
        {ShortcutTable(), 11, 0, C(0x20, 0x10, 0x12), "custem_open"},
        {ShortcutTable(), 11, 4, C(0x20, 0x10, 0x06), "custem_copy"},
        {ShortcutTable(), 11, 8, C(0x20, 0x10, 0x04), "custem_select_all"},
        {ShortcutTable(), 11, 10, C(0x20, 0x10, 0x2E), "custem_magnify"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        // Stops the test on a wrong size, before the index below could run past the end of the
        // table.
        ASSERT_EQ(c.table.size(), c.size);
        EXPECT_EQ(c.table[c.index].code, c.code);
        EXPECT_EQ(c.table[c.index].name, c.name);
    }
}

TEST(KeyCodeTables, ShortcutLookup) {
    // The result is the row in ShortcutTable: the code for "custem_copy" is row 4 there. The whole
    // code has to match, so the same usage with another modifier finds nothing.
    EXPECT_EQ(FindShortcut(C(0x20, 0x10, 0x06)), 4);
    EXPECT_EQ(FindShortcut(C(0x20, 0x10, 0x2D)), 9);
    EXPECT_EQ(FindShortcut(C(0x20, 0x01, 0x06)), std::nullopt);  // left Ctrl is no shortcut
    EXPECT_EQ(FindShortcut(C(0x20, 0x10, 0x05)), std::nullopt);
}

TEST(KeyCodeTable, ExactRows) {
    struct Case {
        int row;
        std::string_view name;
        // Wider than a byte because some rows use values above 0xFF, beyond the Windows virtual
        // key range. Num Enter has 0x101, for example, since Windows gives it the same key code as
        // Enter (0x0D).
        uint16_t vk;
        KeyAssignment code;
        uint8_t scan;
        bool extended;
    };
    // Rows 0 to 7 are the modifiers, and row n carries bit 1 << n in param1: row 3 has 0x08 and
    // row 7 has 0x80. Ordinary keys leave param1 at 0 and put their USB keyboard usage in param2,
    // such as 0x04 for A. Enter and Num Enter share scan code 0x1C, so the extended flag has to
    // tell them apart.
    const Case cases[] = {
        {0, "keyboard_key_LCtrl", 0xA2, C(0x20, 0x01, 0), 0x1D, false},
        {3, "keyboard_key_LWin", 0x5B, C(0x20, 0x08, 0), 0x5B, true},
        {4, "keyboard_key_RCtrl", 0xA3, C(0x20, 0x10, 0), 0x1D, true},
        {7, "keyboard_key_RWin", 0x5C, C(0x20, 0x80, 0), 0x5C, true},
        {8, "keyboard_key_A", 0x41, C(0x20, 0, 0x04), 0x1E, false},
        {33, "keyboard_key_Z", 0x5A, C(0x20, 0, 0x1D), 0x2C, false},
        {34, "keyboard_key_1", 0x31, C(0x20, 0, 0x1E), 0x02, false},
        {43, "keyboard_key_0", 0x30, C(0x20, 0, 0x27), 0x0B, false},
        {44, "keyboard_key_Enter", 0x0D, C(0x20, 0, 0x28), 0x1C, false},
        {53, "keyboard_key_xiegang", 0xDC, C(0x20, 0, 0x31), 0x2B, false},
        {57, "keyboard_key_<", 0xBC, C(0x20, 0, 0x36), 0x33, false},
        {60, "keyboard_key_Caplk", 0x14, C(0x20, 0, 0x39), 0x3A, false},
        {61, "keyboard_key_F1", 0x70, C(0x20, 0, 0x3A), 0x3B, false},
        {72, "keyboard_key_F12", 0x7B, C(0x20, 0, 0x45), 0x58, false},
        {73, "keyboard_key_Print Scr", 0x2C, C(0x20, 0, 0x46), 0x37, true},
        {75, "keyboard_key_Pause", 0x13, C(0x20, 0, 0x48), 0x45, false},
        {85, "keyboard_key_Up", 0x26, C(0x20, 0, 0x52), 0x48, true},
        {86, "keyboard_key_Num Lock", 0x90, C(0x20, 0, 0x53), 0x45, true},
        {91, "keyboard_key_Num Enter", 0x101, C(0x20, 0, 0x58), 0x1C, true},
        {101, "keyboard_key_Num 0", 0x60, C(0x20, 0, 0x62), 0x52, false},
        {102, "keyboard_key_Decimal", 0x6E, C(0x20, 0, 0x63), 0x53, false},
        {103, "keyboard_key_App", 0x5D, C(0x20, 0, 0x65), 0x5D, true},
        {104, "keyboard_key_K45", 0xE2, C(0x20, 0, 0x64), 0x56, false},
        {106, "keyboard_key_K14", 0xFF, C(0x20, 0, 0x89), 0x7D, false},
        {108, "keyboard_key_K131", 0xEB, C(0x20, 0, 0x8B), 0x7B, false},
        {112, "keyboard_key_K151", 0xFF, C(0x20, 0, 0x90), 0x72, false},
        {113, "keyboard_key_K42", 0xBF, C(0x20, 0, 0x32), 0, false},
        {114, "keyboard_key_Launch App2", 0xB7, C(0x30, 0x92, 0x01), 0, false},
        {130, "wed_stop", 0xA9, C(0x30, 0x26, 0x02), 0, false},
        {131, "keyboard_key_Launch Media Select", 0xB5, C(0x30, 0x83, 0x01), 0, false},
        {132, "keyboard_key_Power", 0x103, C(0x40, 0x01, 0), 0, false},
        {134, "keyboard_key_Wakeup", 0x105, C(0x40, 0x04, 0), 0, false},
        {135, "keyboard_key_M1", 0, C(0xD0, 0xA2, 1), 0, false},
        {139, "keyboard_key_M5", 0, C(0xD0, 0xA2, 5), 0, false},
        {140, "keyboard_key_FN", 0, C(0xA0, 0x01, 0), 0, false},
        {141, "keyboard_key_GM", 0, C(0xA0, 0x1B, 0), 0, false},
    };
    const auto table = KeyCodeTable();
    // The row numbers above are fixed positions, the last being 141. Stop here if the table has
    // another length, because the loop indexes it without a check.
    ASSERT_EQ(table.size(), 142u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const KeyCodeRow& r = table[static_cast<size_t>(c.row)];
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.virtualKey, c.vk);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.scanCode, c.scan);
        EXPECT_EQ(r.extended, c.extended);
    }
}

TEST(KeyCodeTable, LettersAndDigitsRunInOrder) {
    const auto table = KeyCodeTable();
    // Letters start at row 8 with usage 0x04. For i = 25 this gives row 33, "Z" and usage 0x1D,
    // which matches the exact row above.
    for (int i = 0; i < 26; ++i) {
        const KeyCodeRow& r = table[static_cast<size_t>(8 + i)];
        EXPECT_EQ(r.name, "keyboard_key_" + std::string(1, static_cast<char>('A' + i)));
        EXPECT_EQ(r.virtualKey, 'A' + i);
        EXPECT_EQ(r.code, C(0x20, 0, static_cast<uint8_t>(0x04 + i)));
    }
    // Zero comes last, as in the USB usage order: i = 9 gives (9 + 1) % 10 = 0 at row 43, with
    // usage 0x1E + 9 = 0x27.
    for (int i = 0; i < 10; ++i) {  // 1 .. 9 then 0
        const KeyCodeRow& r = table[static_cast<size_t>(34 + i)];
        EXPECT_EQ(r.name, "keyboard_key_" + std::to_string((i + 1) % 10));
        EXPECT_EQ(r.virtualKey, '0' + (i + 1) % 10);
        EXPECT_EQ(r.code, C(0x20, 0, static_cast<uint8_t>(0x1E + i)));
    }
}

// Every row is found again by its code and by its name: both are unique.
TEST(KeyCodeTable, LookupsFindEachRowBothWays) {
    const auto table = KeyCodeTable();
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        // A code used twice would return the same row for both, so one of the two indexes would
        // fail here. New rows therefore need a code and a name of their own.
        EXPECT_EQ(FindKeyByCode(table[i].code), static_cast<int>(i));
        EXPECT_EQ(FindKeyByName(table[i].name), static_cast<int>(i));
    }
    EXPECT_EQ(FindKeyByCode(C(0x20, 0, 0x68)), -1);
    // Left Ctrl and left Shift together are two modifiers, and a row describes one key, so a
    // combined mask finds nothing.
    EXPECT_EQ(FindKeyByCode(C(0x20, 0x03, 0)), -1);
    // Names are matched with their case: the row is "keyboard_key_A".
    EXPECT_EQ(FindKeyByName("keyboard_key_a"), -1);
}

TEST(KeyCodeTable, VirtualKeyLookup) {
    // The values 0xFF and 0 do occur in the table, in rows 106 and 112 and in rows such as 135 and
    // 140. A plain search would return one of those rows, so the lookup has to turn both values
    // away. For 0xBF, which rows 59 and 113 share, the earlier row wins.
    const std::pair<uint16_t, int> cases[] = {
        {0xA2, 0},    {0x41, 8},   {0x0D, 44},
        {0x101, 91},  {0xBF, 59},  // "/" before K42
        {0xE2, 104},  {0xB7, 114}, {0x103, 132},
        {0x105, 134}, {0xFF, -1},  // several rows have no Windows key
        {0x00, -1},                // nor do the on-board keys
        {0x07, -1},
    };
    for (const auto& [vk, row] : cases) {
        EXPECT_EQ(FindKeyByVirtualKey(vk), row) << vk;
    }
}

TEST(KeyCodeTable, CapturedKeysMatchOnScanCodeAndExtendedFlag) {
    const auto table = KeyCodeTable();
    // Rows that must carry the extended flag. The loop compares in both directions, so a flag
    // missing from a listed row fails, and so does one set on an unlisted row.
    const std::set<int> extendedRows = {3,  4,  5,  6,  7,  73, 76, 77, 78, 79,
                                        80, 81, 82, 83, 84, 85, 86, 87, 91, 103};
    for (int i = 0; i < kCapturableKeyRows; ++i) {
        SCOPED_TRACE(i);
        const KeyCodeRow& r = table[static_cast<size_t>(i)];
        EXPECT_NE(r.scanCode, 0);
        EXPECT_EQ(r.extended, extendedRows.count(i) == 1);
        // Getting the same index back also shows that no earlier row shares this pair of scan code
        // and flag.
        EXPECT_EQ(FindCapturedKey(r.scanCode, r.extended), i);
    }
    // Same scan code, told apart by the flag.
    EXPECT_EQ(FindCapturedKey(0x1C, false), 44);   // Enter
    EXPECT_EQ(FindCapturedKey(0x1C, true), 91);    // Num Enter
    EXPECT_EQ(FindCapturedKey(0x52, true), 76);    // Insert
    EXPECT_EQ(FindCapturedKey(0x52, false), 101);  // Num 0
    // Scan code 0x1E belongs to A without the flag. With it there is no such key, so the lookup
    // must not fall back to the scan code alone.
    EXPECT_EQ(FindCapturedKey(0x1E, true), -1);
    EXPECT_EQ(FindCapturedKey(0, false), -1);  // the rows past 112 carry no scan code
}

TEST(KeyCodeTable, ConsumerRowsAreTheMediaTable) {
    const auto table = KeyCodeTable();
    std::set<int> keyRows, media;
    // Rows 114 to 131 are the 18 consumer keys. They are compared as sets because the two tables
    // order them differently: "media_text" is row 0 of MediaTable, but its code 0x30 0x83 0x01
    // sits in row 131 here.
    for (size_t i = 114; i < 132; ++i) {
        EXPECT_EQ(table[i].code.type, 0x30);
        keyRows.insert(table[i].code.ToInt());
    }
    for (const NamedCode& m : MediaTable()) {
        media.insert(m.code.ToInt());
    }
    // A set drops duplicates, so a size of 18 proves that no two of these rows share a code.
    EXPECT_EQ(keyRows.size(), 18u);
    EXPECT_EQ(keyRows, media);
}

TEST(DisplayName, ByType) {
    struct Case {
        KeyAssignment code;
        // An empty text means that the code has no name, as with param values outside the known
        // ones.
        std::string name;
    };
    // Which byte selects the name depends on the type. Macro types 0x70 and 0x71 take the number
    // from param1, so C(0x71, 7, 10) is "macro#7", while type 0x22 takes its shortcut from param2.
    // Type 0x72 counts from zero, so param1 = 3 gives "gun_4_txt" and 4 gives nothing. For 0x11
    // and 0x12 the top bit of param2 selects the direction: 0x05 is left and 0x85 is right.
    const Case cases[] = {
        {C(0x00, 0, 0), "com_key_nothing"},
        {C(0x10, 0x04, 0), "mouse_key_middle"},
        {C(0x10, 0x10, 0), "mouse_key_forward"},
        {C(0x10, 0x03, 0), ""},
        {C(0x11, 0x35, 0x05), "mouse_key_left_Swing"},
        {C(0x11, 0x35, 0x85), "mouse_key_right_Swing"},
        {C(0x12, 0x00, 0x03), "mouse_key_up_Swing"},
        {C(0x12, 0x00, 0xFD), "mouse_key_down_Swing"},
        {C(0x13, 1, 0), "mouse_key_DPI_add"},
        {C(0x13, 2, 0), "mouse_key_DPI_sub"},
        {C(0x13, 3, 0), "mouse_key_DPI_loop"},
        {C(0x13, 4, 0), ""},
        {C(0x14, 10, 2), "mouse_key_fire_key"},
        {C(0x16, 0x12, 0x34), "mouse_key_DPI_shift"},
        {C(0x22, 0, 0), "custem_open"},
        {C(0x22, 0, 8), "custem_select_all"},
        {C(0x22, 0, 9), ""},  // shortcut numbers stop at 8
        {C(0x23, 0, 0), "show_window"},
        {C(0x30, 0x83, 0x01), "media_text"},
        {C(0x30, 0xCD, 0x00), "media_play"},
        {C(0x30, 0x26, 0x02), "wed_stop"},
        {C(0x30, 0x01, 0x00), ""},
        {C(0x40, 0x01, 0), "system_power"},
        {C(0x40, 0x04, 0), "system_wake_up"},
        {C(0x40, 0x03, 0), ""},
        {C(0x72, 0, 0), "gun_1_txt"},
        {C(0x72, 3, 0), "gun_4_txt"},
        {C(0x72, 4, 0), ""},
        {C(0x70, 3, 2), "macro#3"},
        {C(0x71, 7, 10), "macro#7"},
        {C(0xA0, 0x00, 0), "com_key_nothing"},
        {C(0xA0, 0x01, 0), "keyboard_key_FN"},
        {C(0xA0, 0x02, 0), "mouse_key_smart_key"},
        {C(0xA0, 0x1B, 0), "keyboard_key_GM"},
        {C(0xA0, 0x01, 0x07), "keyboard_key_FN"},  // device functions match on param1
        {C(0xA0, 0x05, 0), ""},
        {C(0xD0, 0xA2, 1), "keyboard_key_M1"},
        {C(0xD0, 0xA2, 5), "keyboard_key_M5"},
        {C(0xD0, 0xA2, 6), ""},
        {C(0xD0, 0xA1, 1), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NameOf(c.code), c.name) << std::hex << c.code.ToInt();
    }
}

TEST(DisplayName, KeyboardCodes) {
    struct Case {
        KeyAssignment code;
        std::string name;
    };
    // Here param1 is a mask of modifiers and param2 the usage of the key. In the row with 0x84,
    // the mask splits into 0x04 (LAlt) and 0x80 (RWin), and usage 0x3A adds F1 at the end. A code
    // from the shortcut table is named as that shortcut before any splitting, so right Ctrl with
    // 0x06 is "custem_copy", not a key combination.
    const Case cases[] = {
        {C(0x20, 0x00, 0x04), "keyboard_key_A"},
        {C(0x20, 0x01, 0x06), "keyboard_key_LCtrl+keyboard_key_C"},
        {C(0x20, 0x00, 0x00), "com_key_nothing"},
        {C(0x20, 0x10, 0x00), "keyboard_key_RCtrl"},
        {C(0x20, 0x10, 0x06), "custem_copy"},
        {C(0x20, 0x10, 0x2D), "custem_narrow"},
        {C(0x20, 0x00, 0x58), "keyboard_key_Num Enter"},
        {C(0x20, 0x00, 0x32), "keyboard_key_K42"},
        // Several modifiers: each set bit is named, in table order.
        {C(0x20, 0x03, 0x06), "keyboard_key_LCtrl+keyboard_key_LShift+keyboard_key_C"},
        {C(0x20, 0x84, 0x3A), "keyboard_key_LAlt+keyboard_key_RWin+keyboard_key_F1"},
        {C(0x20, 0x03, 0x00), "keyboard_key_LCtrl+keyboard_key_LShift"},
        {C(0x20, 0x11, 0x05), "keyboard_key_LCtrl+keyboard_key_RCtrl+keyboard_key_B"},
        // Right Ctrl alone is left out of a combination.
        {C(0x20, 0x10, 0x05), "keyboard_key_B"},
        // An unknown usage names nothing, and its zero modifier byte names no key either.
        {C(0x20, 0x00, 0x68), ""},
        {C(0x20, 0x02, 0x68), "keyboard_key_LShift"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NameOf(c.code), c.name) << std::hex << c.code.ToInt();
    }
}

TEST(DisplayName, TextsAreTranslatedBeforeTheyAreJoined) {
    // The brackets show where translation happened. Translating the joined text would put one pair
    // around the whole, while the expected text has a pair around each key.
    const auto translate = [](std::string_view key) { return "<" + std::string(key) + ">"; };
    EXPECT_EQ(DisplayName(C(0x20, 0x01, 0x06), translate, MacroName),
              "<keyboard_key_LCtrl>+<keyboard_key_C>");
    EXPECT_EQ(DisplayName(C(0x30, 0xE2, 0x00), translate, MacroName), "<media_mute>");
    // A macro's name is its own, not a language key.
    EXPECT_EQ(DisplayName(C(0x70, 2, 0), translate, MacroName), "macro#2");
}

TEST(DisplayName, PassThroughTypesHaveNoName) {
    for (const uint8_t type : {0x15, 0x21, 0x50, 0x60, 0xB0, 0xC0, 0xFF}) {
        // With type 0x20 these two bytes would mean left Ctrl and A. An empty name shows that they
        // are not read as a keyboard code for other types.
        const KeyAssignment code = C(type, 0x01, 0x04);
        // The cast prints the type as a number, since a uint8_t would be streamed as a character.
        EXPECT_TRUE(DisplayNameKeys(code).empty()) << int{type};
        EXPECT_EQ(NameOf(code), "") << int{type};
    }
    EXPECT_TRUE(DisplayNameKeys(C(0x70, 1, 0)).empty());  // named by the macro list
}

TEST(PanelCategory, ByType) {
    // The type alone is not enough for keyboard codes. Right Ctrl with 0x06 is in the shortcut
    // table and goes to category 11, while the same modifier with 0x05 is not and stays in 6.
    // Types without a category give nullopt, not a number that could be mistaken for one.
    const std::pair<KeyAssignment, std::optional<int>> cases[] = {
        {C(0x10, 0x01, 0), 1},
        {C(0x11, 0x11, 0x05), 2},
        {C(0x12, 0, 0xFD), 3},
        {C(0x13, 3, 0), 4},
        {C(0x14, 10, 2), 5},
        {C(0x20, 0x01, 0x06), 6},
        {C(0x20, 0x10, 0x06), 11},
        {C(0x20, 0x10, 0x05), 6},
        {C(0x30, 0xE2, 0), 7},
        {C(0x40, 0x01, 0), 8},
        {C(0x70, 0, 0), 9},
        {C(0x71, 0, 3), 9},
        {C(0x72, 2, 0), 10},
        {C(0xB0, 0, 0), 11},
        {C(0x00, 0, 0), std::nullopt},
        {C(0x16, 0, 0), std::nullopt},
        {C(0x22, 0, 1), std::nullopt},
        {C(0x23, 0, 0), std::nullopt},
        {C(0xA0, 1, 0), std::nullopt},
        {C(0xD0, 0xA2, 1), std::nullopt},
        {C(0x50, 0, 0), std::nullopt},
    };
    for (const auto& [code, category] : cases) {
        EXPECT_EQ(PanelCategory(code), category) << std::hex << code.ToInt();
    }
}

}  // namespace
}  // namespace halvex::profile

namespace halvex::profile {
namespace {

// What the panel's entries become, and what the panel shows again for a stored code.
TEST(PanelEntries, MovementAndWheelCodes) {
    struct Case {
        uint8_t type;
        int delay, speed, amount;
        bool second;
        KeyAssignment code;
    };
    const Case cases[] = {
        // The wheel's second direction is the two's complement of the count.
        {0x12, 3, 10, 3, true, C(0x12, 0x3A, 0xFD)},
        {0x12, 3, 10, 3, false, C(0x12, 0x3A, 0x03)},
        {0x12, 0, 0, 1, true, C(0x12, 0x00, 0xFF)},
        {0x12, 15, 15, 127, true, C(0x12, 0xFF, 0x81)},
        {0x12, 15, 15, 127, false, C(0x12, 0xFF, 0x7F)},
        // Movement keeps sign and magnitude.
        {0x11, 2, 1, 5, true, C(0x11, 0x21, 0x85)},
        {0x11, 2, 1, 5, false, C(0x11, 0x21, 0x05)},
        {0x11, 0, 15, 127, true, C(0x11, 0x0F, 0xFF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << int{c.type} << " amount " << c.amount
                                          << (c.second ? " second" : " first"));
        const uint8_t p1 = PackDelaySpeed(c.delay, c.speed);
        const uint8_t p2 = c.type == 0x12 ? PackWheelCount(c.amount, c.second)
                                          : PackMoveDistance(c.amount, c.second);
        EXPECT_EQ(C(c.type, p1, p2), c.code);
        EXPECT_EQ(DelayOf(c.code.param1), c.delay);
        EXPECT_EQ(SpeedOf(c.code.param1), c.speed);
        EXPECT_EQ(IsSecondDirection(c.code.param2), c.second);
        EXPECT_EQ(c.type == 0x12 ? WheelCountOf(c.code.param2) : MoveDistanceOf(c.code.param2),
                  c.amount);
    }
    // Only the low four bits of delay and speed are kept.
    EXPECT_EQ(PackDelaySpeed(16 + 2, 32 + 9), 0x29);
    // A stored 0x03 is three steps the first way, 0xFD three the second.
    EXPECT_EQ(WheelCountOf(0x03), 3);
    EXPECT_EQ(WheelCountOf(0xFD), 3);
}

TEST(PanelEntries, RapidFireIntervalIsAtLeastTen) {
    struct Case {
        int interval, count;
        KeyAssignment code;
    };
    // The interval is limited to 10 through 255, and the count goes into param2 as given, even
    // when it is 0. Without the upper limit, 300 would wrap to 300 - 256 = 44 and fire much faster
    // than asked.
    const Case cases[] = {
        {5, 2, C(0x14, 10, 2)},
        {0, 0, C(0x14, 10, 0)},
        {10, 3, C(0x14, 10, 3)},
        {50, 2, C(0x14, 50, 2)},
        {255, 9, C(0x14, 255, 9)},
        {-4, 1, C(0x14, 10, 1)},
        // A byte holds the interval: larger entries stay at its top rather than wrap.
        {300, 1, C(0x14, 255, 1)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RapidFireCode(c.interval, c.count), c.code) << c.interval;
    }
}

}  // namespace
}  // namespace halvex::profile
