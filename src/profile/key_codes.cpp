/*
 * Translates key assignments, each a type byte and two parameters, into names, table rows and
 * panel categories, and packs numbers entered in the panel into parameter bytes. DisplayName is
 * the widest path: it asks DisplayNameKeys for language keys, which picks a table or helper by the
 * type byte, and then translates and joins them. Every lookup is a linear search through constant
 * tables, so there is no changing state and the functions may be called in any order. Some code
 * depends on row positions in these tables, so inserting or moving a row can change results
 * elsewhere.
 */
#include "profile/key_codes.h"

#include <algorithm>
#include <array>

namespace halvex::profile {
namespace {

using namespace key_type;

// Being constexpr, this lets the tables below be built at compile time, so they need no start-up
// initialisation before another file uses them.
constexpr KeyAssignment Code(uint8_t type, uint8_t p1, uint8_t p2) {
    return {type, p1, p2};
}

// Param1 holds one bit for each button, and the rows are in panel order rather than bit order:
// 0x04 comes before 0x02. A value with two bits set, such as 0x03, equals no row and so has no
// name.
constexpr std::array<NamedCode, 5> kMouseButtons{{
    {Code(kMouseButton, 0x01, 0), "mouse_key_left"},
    {Code(kMouseButton, 0x04, 0), "mouse_key_middle"},
    {Code(kMouseButton, 0x02, 0), "mouse_key_right"},
    {Code(kMouseButton, 0x10, 0), "mouse_key_forward"},
    {Code(kMouseButton, 0x08, 0), "mouse_key_back"},
}};

constexpr std::array<NamedCode, 3> kResolution{{
    {Code(kDpiStep, 1, 0), "mouse_key_DPI_add"},
    {Code(kDpiStep, 2, 0), "mouse_key_DPI_sub"},
    {Code(kDpiStep, 3, 0), "mouse_key_DPI_loop"},
}};

// The same three codes are also rows 132-134 of kKeys under other names. DisplayNameKeys takes the
// names from here, so {kSystem, 0x01, 0} is shown as "system_power" and not "keyboard_key_Power".
constexpr std::array<NamedCode, 3> kSystemKeys{{
    {Code(kSystem, 0x01, 0), "system_power"},
    {Code(kSystem, 0x02, 0), "system_sleep"},
    {Code(kSystem, 0x04, 0), "system_wake_up"},
}};

// Splits a 16-bit usage with the low byte first: 0x0183 becomes param1 0x83 and param2 0x01.
// Swapping the bytes would break equality with codes that are already stored.
constexpr KeyAssignment Consumer(uint16_t usage) {
    return Code(kConsumer, static_cast<uint8_t>(usage & 0xFF), static_cast<uint8_t>(usage >> 8));
}

// Each consumer row of kKeys has its code here too, so all of them get a display name, and it is
// this table's name that is shown. Usage 0x00CD gives "media_play", although kKeys calls it
// "keyboard_key_Media Play Pause".
constexpr std::array<NamedCode, 18> kMedia{{
    {Consumer(0x0183), "media_text"},
    {Consumer(0x00CD), "media_play"},
    {Consumer(0x00B7), "media_stop"},
    {Consumer(0x00B6), "media_prev"},
    {Consumer(0x00B5), "media_next"},
    {Consumer(0x00EA), "media_vol_sub"},
    {Consumer(0x00E9), "media_vol_add"},
    {Consumer(0x00E2), "media_mute"},
    {Consumer(0x0223), "web_text"},
    {Consumer(0x0227), "web_refresh"},
    {Consumer(0x0226), "wed_stop"},
    {Consumer(0x0224), "wed_back"},
    {Consumer(0x0225), "wed_forward"},
    {Consumer(0x022A), "wed_favorite"},
    {Consumer(0x0221), "web_search"},
    {Consumer(0x0194), "media_mypc"},
    {Consumer(0x0192), "media_calc"},
    {Consumer(0x018A), "media_mail"},
}};

// Param1 0x10 is the right Ctrl bit and param2 the usage of the key, so 0x06 is Ctrl with C. The
// order matters beyond the panel: a kEditShortcut code holds a position in this table, so a new
// row among the first nine would rename existing assignments.
constexpr std::array<NamedCode, 11> kShortcuts{{
    {Code(kKeyboard, 0x10, 0x12), "custem_open"},
    {Code(kKeyboard, 0x10, 0x11), "custem_new"},
    {Code(kKeyboard, 0x10, 0x1D), "custem_undo"},
    {Code(kKeyboard, 0x10, 0x16), "custem_save"},
    {Code(kKeyboard, 0x10, 0x06), "custem_copy"},
    {Code(kKeyboard, 0x10, 0x1B), "custem_cut"},
    {Code(kKeyboard, 0x10, 0x19), "custem_paste"},
    {Code(kKeyboard, 0x10, 0x09), "custem_find"},
    {Code(kKeyboard, 0x10, 0x04), "custem_select_all"},
    {Code(kKeyboard, 0x10, 0x2D), "custem_narrow"},
    {Code(kKeyboard, 0x10, 0x2E), "custem_magnify"},
}};

// Editing shortcuts of type 0x22 are the first nine entries of the shortcut table.
constexpr int kEditShortcuts = 9;

// A modifier is a bit in param1 with param2 zero, while Key puts a usage in param2 with param1
// zero. That split lets one assignment carry several modifiers and a key together.
constexpr KeyCodeRow Mod(std::string_view name, uint16_t vk, uint8_t bit, uint8_t scan, bool ext) {
    return {name, vk, Code(kKeyboard, bit, 0), scan, ext};
}
// The usage goes into param2 and is a different number from the scan code: A has usage 0x04 but
// scan code 0x1E. FindKeyByCode matches the first and FindCapturedKey the second.
constexpr KeyCodeRow Key(std::string_view name, uint16_t vk, uint8_t usage, uint8_t scan,
                         bool ext = false) {
    return {name, vk, Code(kKeyboard, 0, usage), scan, ext};
}
// Takes a complete code because these rows are not of the keyboard type. The scan code stays 0, so
// such rows must come after the first kCapturableKeyRows rows.
constexpr KeyCodeRow Other(std::string_view name, uint16_t vk, KeyAssignment code) {
    return {name, vk, code, 0, false};
}

constexpr bool E = true;  // extended-key flag

// Row numbers are part of the contract. Rows 0-7 must be the modifiers, rows 0-112 the ones with
// scan codes, and rows 135-141 the device keys, because the loops below rely on these ranges. A
// row added in the middle means adjusting kFirstDeviceKeyRow and the counts in the header. No two
// rows share a code, but virtual keys do repeat, and there the earlier row wins.
constexpr std::array<KeyCodeRow, kKeyCodeRows> kKeys{{
    // 0-7: modifiers
    Mod("keyboard_key_LCtrl", 0xA2, 0x01, 0x1D, false),
    Mod("keyboard_key_LShift", 0xA0, 0x02, 0x2A, false),
    Mod("keyboard_key_LAlt", 0xA4, 0x04, 0x38, false),
    Mod("keyboard_key_LWin", 0x5B, 0x08, 0x5B, E),
    Mod("keyboard_key_RCtrl", 0xA3, 0x10, 0x1D, E),
    Mod("keyboard_key_RShift", 0xA1, 0x20, 0x36, E),
    Mod("keyboard_key_RAlt", 0xA5, 0x40, 0x38, E),
    Mod("keyboard_key_RWin", 0x5C, 0x80, 0x5C, E),
    // 8-33: letters
    Key("keyboard_key_A", 0x41, 0x04, 0x1E),
    Key("keyboard_key_B", 0x42, 0x05, 0x30),
    Key("keyboard_key_C", 0x43, 0x06, 0x2E),
    Key("keyboard_key_D", 0x44, 0x07, 0x20),
    Key("keyboard_key_E", 0x45, 0x08, 0x12),
    Key("keyboard_key_F", 0x46, 0x09, 0x21),
    Key("keyboard_key_G", 0x47, 0x0A, 0x22),
    Key("keyboard_key_H", 0x48, 0x0B, 0x23),
    Key("keyboard_key_I", 0x49, 0x0C, 0x17),
    Key("keyboard_key_J", 0x4A, 0x0D, 0x24),
    Key("keyboard_key_K", 0x4B, 0x0E, 0x25),
    Key("keyboard_key_L", 0x4C, 0x0F, 0x26),
    Key("keyboard_key_M", 0x4D, 0x10, 0x32),
    Key("keyboard_key_N", 0x4E, 0x11, 0x31),
    Key("keyboard_key_O", 0x4F, 0x12, 0x18),
    Key("keyboard_key_P", 0x50, 0x13, 0x19),
    Key("keyboard_key_Q", 0x51, 0x14, 0x10),
    Key("keyboard_key_R", 0x52, 0x15, 0x13),
    Key("keyboard_key_S", 0x53, 0x16, 0x1F),
    Key("keyboard_key_T", 0x54, 0x17, 0x14),
    Key("keyboard_key_U", 0x55, 0x18, 0x16),
    Key("keyboard_key_V", 0x56, 0x19, 0x2F),
    Key("keyboard_key_W", 0x57, 0x1A, 0x11),
    Key("keyboard_key_X", 0x58, 0x1B, 0x2D),
    Key("keyboard_key_Y", 0x59, 0x1C, 0x15),
    Key("keyboard_key_Z", 0x5A, 0x1D, 0x2C),
    // 34-43: digits
    Key("keyboard_key_1", 0x31, 0x1E, 0x02),
    Key("keyboard_key_2", 0x32, 0x1F, 0x03),
    Key("keyboard_key_3", 0x33, 0x20, 0x04),
    Key("keyboard_key_4", 0x34, 0x21, 0x05),
    Key("keyboard_key_5", 0x35, 0x22, 0x06),
    Key("keyboard_key_6", 0x36, 0x23, 0x07),
    Key("keyboard_key_7", 0x37, 0x24, 0x08),
    Key("keyboard_key_8", 0x38, 0x25, 0x09),
    Key("keyboard_key_9", 0x39, 0x26, 0x0A),
    Key("keyboard_key_0", 0x30, 0x27, 0x0B),
    // 44-60
    Key("keyboard_key_Enter", 0x0D, 0x28, 0x1C),
    Key("keyboard_key_Esc", 0x1B, 0x29, 0x01),
    Key("keyboard_key_BackSpace", 0x08, 0x2A, 0x0E),
    Key("keyboard_key_Tab", 0x09, 0x2B, 0x0F),
    Key("keyboard_key_Space", 0x20, 0x2C, 0x39),
    Key("keyboard_key_-", 0xBD, 0x2D, 0x0C),
    Key("keyboard_key_=", 0xBB, 0x2E, 0x0D),
    Key("keyboard_key_[", 0xDB, 0x2F, 0x1A),
    Key("keyboard_key_]", 0xDD, 0x30, 0x1B),
    Key("keyboard_key_xiegang", 0xDC, 0x31, 0x2B),
    Key("keyboard_key_;", 0xBA, 0x33, 0x27),
    Key("keyboard_key_'", 0xDE, 0x34, 0x28),
    Key("keyboard_key_`", 0xC0, 0x35, 0x29),
    Key("keyboard_key_<", 0xBC, 0x36, 0x33),
    Key("keyboard_key_.", 0xBE, 0x37, 0x34),
    Key("keyboard_key_/", 0xBF, 0x38, 0x35),
    Key("keyboard_key_Caplk", 0x14, 0x39, 0x3A),
    // 61-72: function keys
    Key("keyboard_key_F1", 0x70, 0x3A, 0x3B),
    Key("keyboard_key_F2", 0x71, 0x3B, 0x3C),
    Key("keyboard_key_F3", 0x72, 0x3C, 0x3D),
    Key("keyboard_key_F4", 0x73, 0x3D, 0x3E),
    Key("keyboard_key_F5", 0x74, 0x3E, 0x3F),
    Key("keyboard_key_F6", 0x75, 0x3F, 0x40),
    Key("keyboard_key_F7", 0x76, 0x40, 0x41),
    Key("keyboard_key_F8", 0x77, 0x41, 0x42),
    Key("keyboard_key_F9", 0x78, 0x42, 0x43),
    Key("keyboard_key_F10", 0x79, 0x43, 0x44),
    Key("keyboard_key_F11", 0x7A, 0x44, 0x57),
    Key("keyboard_key_F12", 0x7B, 0x45, 0x58),
    // 73-85
    Key("keyboard_key_Print Scr", 0x2C, 0x46, 0x37, E),
    Key("keyboard_key_Scroll Lock", 0x91, 0x47, 0x46),
    Key("keyboard_key_Pause", 0x13, 0x48, 0x45),
    Key("keyboard_key_Insert", 0x2D, 0x49, 0x52, E),
    Key("keyboard_key_Home", 0x24, 0x4A, 0x47, E),
    Key("keyboard_key_Page Up", 0x21, 0x4B, 0x49, E),
    Key("keyboard_key_Delete", 0x2E, 0x4C, 0x53, E),
    Key("keyboard_key_End", 0x23, 0x4D, 0x4F, E),
    Key("keyboard_key_Page Down", 0x22, 0x4E, 0x51, E),
    Key("keyboard_key_Right", 0x27, 0x4F, 0x4D, E),
    Key("keyboard_key_Left", 0x25, 0x50, 0x4B, E),
    Key("keyboard_key_Down", 0x28, 0x51, 0x50, E),
    Key("keyboard_key_Up", 0x26, 0x52, 0x48, E),
    // 86-102: keypad
    Key("keyboard_key_Num Lock", 0x90, 0x53, 0x45, E),
    Key("keyboard_key_Num /", 0x6F, 0x54, 0x35, E),
    Key("keyboard_key_Num *", 0x6A, 0x55, 0x37),
    Key("keyboard_key_Num -", 0x6D, 0x56, 0x4A),
    Key("keyboard_key_Num +", 0x6B, 0x57, 0x4E),
    Key("keyboard_key_Num Enter", 0x101, 0x58, 0x1C, E),
    Key("keyboard_key_Num 1", 0x61, 0x59, 0x4F),
    Key("keyboard_key_Num 2", 0x62, 0x5A, 0x50),
    Key("keyboard_key_Num 3", 0x63, 0x5B, 0x51),
    Key("keyboard_key_Num 4", 0x64, 0x5C, 0x4B),
    Key("keyboard_key_Num 5", 0x65, 0x5D, 0x4C),
    Key("keyboard_key_Num 6", 0x66, 0x5E, 0x4D),
    Key("keyboard_key_Num 7", 0x67, 0x5F, 0x47),
    Key("keyboard_key_Num 8", 0x68, 0x60, 0x48),
    Key("keyboard_key_Num 9", 0x69, 0x61, 0x49),
    Key("keyboard_key_Num 0", 0x60, 0x62, 0x52),
    Key("keyboard_key_Decimal", 0x6E, 0x63, 0x53),
    // 103-113: application key and the keys of other layouts
    Key("keyboard_key_App", 0x5D, 0x65, 0x5D, E),
    Key("keyboard_key_K45", 0xE2, 0x64, 0x56),
    Key("keyboard_key_K56", 0xC1, 0x87, 0x73),
    Key("keyboard_key_K14", 0xFF, 0x89, 0x7D),
    Key("keyboard_key_K107", 0xC2, 0x85, 0x7E),
    Key("keyboard_key_K131", 0xEB, 0x8B, 0x7B),
    Key("keyboard_key_K132", 0xFF, 0x8A, 0x79),
    Key("keyboard_key_K133", 0xFF, 0x88, 0x70),
    Key("keyboard_key_K150", 0xE9, 0x91, 0x71),
    Key("keyboard_key_K151", 0xFF, 0x90, 0x72),
    // Not capturable: it shares its virtual key with "/".
    Key("keyboard_key_K42", 0xBF, 0x32, 0),
    // 114-131: consumer keys
    Other("keyboard_key_Launch App2", 0xB7, Consumer(0x0192)),
    Other("keyboard_key_Browaer Home", 0xAC, Consumer(0x0223)),
    Other("keyboard_key_Media Play Pause", 0xB3, Consumer(0x00CD)),
    Other("keyboard_key_Browser Search", 0xAA, Consumer(0x0221)),
    Other("keyboard_key_Launch Mail", 0xB4, Consumer(0x018A)),
    Other("keyboard_key_Volume Up", 0xAF, Consumer(0x00E9)),
    Other("keyboard_key_Volume Mute", 0xAD, Consumer(0x00E2)),
    Other("keyboard_key_Media Stop", 0xB2, Consumer(0x00B7)),
    Other("keyboard_key_Volume Down", 0xAE, Consumer(0x00EA)),
    Other("keyboard_key_Browser Favorites", 0xAB, Consumer(0x022A)),
    Other("keyboard_key_Browser ForWard", 0xA7, Consumer(0x0225)),
    Other("keyboard_key_Browser Back", 0xA6, Consumer(0x0224)),
    Other("keyboard_key_Media Prev Track", 0xB1, Consumer(0x00B6)),
    Other("keyboard_key_Media Next Track", 0xB0, Consumer(0x00B5)),
    Other("keyboard_key_Computer", 0xB6, Consumer(0x0194)),
    Other("keyboard_key_Browser Refresh", 0xA8, Consumer(0x0227)),
    Other("wed_stop", 0xA9, Consumer(0x0226)),
    Other("keyboard_key_Launch Media Select", 0xB5, Consumer(0x0183)),
    // 132-134: system
    Other("keyboard_key_Power", 0x103, Code(kSystem, 0x01, 0)),
    Other("keyboard_key_Sleep", 0x104, Code(kSystem, 0x02, 0)),
    Other("keyboard_key_Wakeup", 0x105, Code(kSystem, 0x04, 0)),
    // 135-141: on-board macro keys and device functions
    Other("keyboard_key_M1", 0, Code(kOnboardMacro, 0xA2, 1)),
    Other("keyboard_key_M2", 0, Code(kOnboardMacro, 0xA2, 2)),
    Other("keyboard_key_M3", 0, Code(kOnboardMacro, 0xA2, 3)),
    Other("keyboard_key_M4", 0, Code(kOnboardMacro, 0xA2, 4)),
    Other("keyboard_key_M5", 0, Code(kOnboardMacro, 0xA2, 5)),
    Other("keyboard_key_FN", 0, Code(kDeviceFunction, 0x01, 0)),
    Other("keyboard_key_GM", 0, Code(kDeviceFunction, 0x1B, 0)),
}};

// Row of "keyboard_key_M1"; DeviceKeyNameKeys searches from here to the end of the table.
constexpr int kFirstDeviceKeyRow = 135;
// One row for each of the eight bits of param1 in a keyboard code.
constexpr int kModifierRows = 8;

// Names a kDeviceFunction code by param1 alone. Values 0x00 and 0x02 are named only here, as kKeys
// has rows for just 0x01 and 0x1B of this type.
struct DeviceFunction {
    uint8_t param1;
    std::string_view name;
};
constexpr std::array<DeviceFunction, 4> kDeviceFunctions{{
    {0x00, "com_key_nothing"},
    {0x01, "keyboard_key_FN"},
    {0x02, "mouse_key_smart_key"},
    {0x1B, "keyboard_key_GM"},
}};

// Indexed by param1 of a kRecoil code, counted from 0, so param1 2 is "gun_3_txt". The array's
// size is also the bound checked before indexing.
constexpr std::array<std::string_view, 4> kGuns{"gun_1_txt", "gun_2_txt", "gun_3_txt", "gun_4_txt"};

// Compares the whole assignment, so a known param1 with an unexpected param2 is not found. The
// returned view points at a string literal and stays valid after the call.
std::optional<std::string_view> NameIn(std::span<const NamedCode> table,
                                       const KeyAssignment& code) {
    for (const NamedCode& entry : table) {
        if (entry.code == code) {
            return entry.name;
        }
    }
    return std::nullopt;
}

// Tries a single table row first, then the all-zero code, then a combination, and finally lets a
// shortcut name replace whatever was collected. For {kKeyboard, 0x03, 0x04} no row fits, so bits
// 0x01 and 0x02 and usage 0x04 give LCtrl, LShift and A. The list stays empty when nothing
// matches, for instance a usage that has no row and no modifier with it.
std::vector<std::string_view> KeyboardNameKeys(const KeyAssignment& code) {
    std::vector<std::string_view> keys;
    // Settles plain keys and lone modifiers: {kKeyboard, 0x02, 0} is row 1, LShift. Combinations
    // do not match here, since each keyboard row has one of its two parameters zero.
    if (const int row = FindKeyByCode(code); row >= 0) {
        keys.push_back(kKeys[static_cast<size_t>(row)].name);
    } else if (code.param1 == 0 && code.param2 == 0) {
        keys.push_back("com_key_nothing");
    } else {
        // A combination: each modifier whose bit is set, then the key. Zero parameters
        // contribute nothing, or every row with that zero would join in.
        if (code.param1 != 0x10) {
            // Names come out in table order, Ctrl, Shift, Alt and Win of the left side before
            // those of the right, whichever order the keys were chosen in.
            for (int i = 0; i < kModifierRows; ++i) {
                const KeyCodeRow& row = kKeys[static_cast<size_t>(i)];
                if (row.code.type == code.type && (code.param1 & row.code.param1) != 0) {
                    keys.push_back(row.name);
                }
            }
        }
        if (code.param2 != 0) {
            // Requiring param1 to be zero in the row picks the plain key with this usage. The
            // code's own param1 is left out of the comparison because the modifiers were dealt
            // with above.
            for (const KeyCodeRow& row : kKeys) {
                if (row.code.type == code.type && row.code.param1 == 0 &&
                    row.code.param2 == code.param2) {
                    keys.push_back(row.name);
                    break;
                }
            }
        }
    }
    // Replaces the list instead of adding to it: {kKeyboard, 0x10, 0x06} ends as "custem_copy"
    // alone, with the name of C dropped.
    if (const auto shortcut = NameIn(kShortcuts, code)) {
        keys.assign(1, *shortcut);
    }
    return keys;
}

// Two lookups share one result. The first takes device functions by param1 alone; the second needs
// an exact match in rows 135-141 and overrides the first. So {kDeviceFunction, 0x02, 0} gets its
// name from kDeviceFunctions, and {kOnboardMacro, 0xA2, 3} gets "keyboard_key_M3" from the rows. A
// code that neither knows gives an empty list.
std::vector<std::string_view> DeviceKeyNameKeys(const KeyAssignment& code) {
    std::optional<std::string_view> name;
    if (code.type == kDeviceFunction) {
        for (const DeviceFunction& f : kDeviceFunctions) {
            if (f.param1 == code.param1) {
                name = f.name;
            }
        }
    }
    for (int i = kFirstDeviceKeyRow; i < kKeyCodeRows; ++i) {
        if (kKeys[static_cast<size_t>(i)].code == code) {
            name = kKeys[static_cast<size_t>(i)].name;
        }
    }
    if (name) {
        return {*name};
    }
    return {};
}

}  // namespace

// This and the four accessors below return views of static tables, so callers may keep the span
// and must not expect a copy of their own.
std::span<const NamedCode> MouseButtonTable() {
    return kMouseButtons;
}
std::span<const NamedCode> ResolutionTable() {
    return kResolution;
}
std::span<const NamedCode> SystemTable() {
    return kSystemKeys;
}
std::span<const NamedCode> MediaTable() {
    return kMedia;
}
std::span<const NamedCode> ShortcutTable() {
    return kShortcuts;
}

// Position 0 is a valid hit, so callers must test whether the optional holds a value and not
// whether the number is non-zero. PanelCategory does the former.
std::optional<int> FindShortcut(const KeyAssignment& code) {
    for (size_t i = 0; i < kShortcuts.size(); ++i) {
        if (kShortcuts[i].code == code) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

std::span<const KeyCodeRow> KeyCodeTable() {
    return kKeys;
}

// Codes are unique in the table, so the row found is the only one. Both parameters must match,
// which is why KeyboardNameKeys has to take combinations apart itself.
int FindKeyByCode(const KeyAssignment& code) {
    for (size_t i = 0; i < kKeys.size(); ++i) {
        if (kKeys[i].code == code) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Compares names exactly, so unusual spellings such as "keyboard_key_Browaer Home" are part of the
// lookup key, and correcting one in the table changes which names are found.
int FindKeyByName(std::string_view name) {
    for (size_t i = 0; i < kKeys.size(); ++i) {
        if (kKeys[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int FindKeyByVirtualKey(uint16_t virtualKey) {
    // Several rows share these two values. Without the check 0 would return row 135, an on-board
    // macro key, and 0xFF would return row 106, the first of four rows without a Windows key.
    if (virtualKey == 0 || virtualKey == 0xFF) {
        return -1;
    }
    // The row order settles the shared virtual key 0xBF: row 59, "/", is found before row 113,
    // K42.
    for (size_t i = 0; i < kKeys.size(); ++i) {
        if (kKeys[i].virtualKey == virtualKey) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The extended flag separates keys that share a scan code: 0x1C is Enter in row 44 without it and
// the keypad's Enter in row 91 with it. Stopping at kCapturableKeyRows keeps out the later rows,
// whose scan code 0 is only a filler; otherwise scan code 0 would match K42.
int FindCapturedKey(uint8_t scanCode, bool extended) {
    for (int i = 0; i < kCapturableKeyRows; ++i) {
        const KeyCodeRow& row = kKeys[static_cast<size_t>(i)];
        if (row.scanCode == scanCode && row.extended == extended) {
            return i;
        }
    }
    return -1;
}

// The numbers identify panel categories, so they must stay in step with the panel. Codes with a
// display name can still have no category: DPI shift, edit shortcuts, show-window, device
// functions and on-board macros all fall to the default.
std::optional<int> PanelCategory(const KeyAssignment& code) {
    switch (code.type) {
        case kMouseButton:
            return 1;
        case kMouseMove:
            return 2;
        case kWheel:
            return 3;
        case kDpiStep:
            return 4;
        case kRapidFire:
            return 5;
        case kKeyboard:
            // Right Ctrl with C, {kKeyboard, 0x10, 0x06}, is in the shortcut table and gives 11.
            // Left Ctrl with C, {kKeyboard, 0x01, 0x06}, is not and gives 6.
            return FindShortcut(code) ? 11 : 6;
        case kConsumer:
            return 7;
        case kSystem:
            return 8;
        case kMacro:
        case kMacroRepeat:
            return 9;
        case kRecoil:
            return 10;
        case kNoMeaning:
            return 11;
        default:
            return std::nullopt;
    }
}

// Masking comes first so that a large number cannot spill into the other half: delay 3 and speed 5
// give 0x35, while delay 18 keeps only 2 and gives 0x25.
uint8_t PackDelaySpeed(int delay, int speed) {
    return static_cast<uint8_t>((delay & 0x0F) << 4 | (speed & 0x0F));
}

// Distance 20 is stored as 0x14, or 0x94 in the second direction. The mask keeps the distance out
// of the direction bit, so 200 becomes 72.
uint8_t PackMoveDistance(int distance, bool secondDirection) {
    return static_cast<uint8_t>((distance & 0x7F) | (secondDirection ? 0x80 : 0));
}

// Count 5 is stored as 0x05, or in the second direction as 128 - 5 = 123 with bit 7 set, 0xFB,
// which is -5 as a signed byte. Counts from 1 to 127 come back unchanged through WheelCountOf.
uint8_t PackWheelCount(int count, bool secondDirection) {
    const int n = count & 0x7F;
    return static_cast<uint8_t>(secondDirection ? ((128 - n) | 0x80) : n);
}

// Undoes PackWheelCount: 0xFB has 123 in its low bits, and 128 - 123 is 5. With bit 7 clear the
// byte is the count itself.
int WheelCountOf(uint8_t param2) {
    return IsSecondDirection(param2) ? 128 - (param2 & 0x7F) : param2;
}

// 3 becomes 10 and 300 becomes 255, so the result fits a byte and RapidFireCode's cast loses
// nothing.
int FireIntervalOf(int entered) {
    return std::clamp(entered, kMinFireInterval, 255);
}

// Interval goes into param1 and count into param2, and they are limited differently: the interval
// is clamped, the count keeps its low eight bits. Interval 5 with count 3 gives {kRapidFire, 10,
// 3}; a count of 300 would be stored as 44.
KeyAssignment RapidFireCode(int interval, int count) {
    return {kRapidFire, static_cast<uint8_t>(FireIntervalOf(interval)),
            static_cast<uint8_t>(count & 0xFF)};
}

std::vector<std::string_view> DisplayNameKeys(const KeyAssignment& code) {
    // Turns a lookup that may fail into a list of one name or none, so an unknown code yields an
    // empty list.
    const auto one = [](std::optional<std::string_view> name) {
        return name ? std::vector<std::string_view>{*name} : std::vector<std::string_view>{};
    };
    // Movement and wheel encode their low seven bits differently but use the same direction bit,
    // so one test serves both.
    const bool bit7 = (code.param2 & 0x80) != 0;
    switch (code.type) {
        case kNothing:
            return {"com_key_nothing"};
        case kMouseButton:
            return one(NameIn(kMouseButtons, code));
        case kMouseMove:
            return {bit7 ? "mouse_key_right_Swing" : "mouse_key_left_Swing"};
        case kWheel:
            return {bit7 ? "mouse_key_down_Swing" : "mouse_key_up_Swing"};
        case kDpiStep:
            return one(NameIn(kResolution, code));
        case kRapidFire:
            return {"mouse_key_fire_key"};
        case kDpiShift:
            return {"mouse_key_DPI_shift"};
        case kKeyboard:
            return KeyboardNameKeys(code);
        case kEditShortcut:
            // Param2 is a position in the shortcut table, so 4 is "custem_copy". Positions 9 and
            // 10 exist in the table but have no meaning for this type, hence the smaller bound.
            if (code.param2 < kEditShortcuts) {
                return {kShortcuts[code.param2].name};
            }
            return {};
        case kShowWindow:
            return {"show_window"};
        case kConsumer:
            return one(NameIn(kMedia, code));
        case kSystem:
            return one(NameIn(kSystemKeys, code));
        case kRecoil:
            if (code.param1 < kGuns.size()) {
                return {kGuns[code.param1]};
            }
            return {};
        case kDeviceFunction:
        case kOnboardMacro:
            return DeviceKeyNameKeys(code);
        default:
            return {};
    }
}

// Macros are handled before the key lookup because DisplayNameKeys returns nothing for them. The
// callback that is used must hold a function, as calling an empty std::function throws. A code
// without language keys gives an empty string.
std::string DisplayName(const KeyAssignment& code,
                        const std::function<std::string(std::string_view)>& translate,
                        const std::function<std::string(int)>& macroName) {
    if (code.type == kMacro || code.type == kMacroRepeat) {
        return macroName(code.param1);
    }
    std::string text;
    // A flag, not a test for empty text, decides on the separator, so a "+" still follows a first
    // key whose translation is empty.
    bool first = true;
    for (const std::string_view key : DisplayNameKeys(code)) {
        if (!first) {
            text += '+';
        }
        first = false;
        text += translate(key);
    }
    return text;
}

}  // namespace halvex::profile
