// What the three bytes of a key assignment mean: the fixed code tables, their lookups and
// the language keys by which a code is shown.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "profile/profile_records.h"

namespace halvex::profile {

// The type byte of a KeyAssignment.
namespace key_type {
inline constexpr uint8_t kNothing = 0x00;
inline constexpr uint8_t kMouseButton = 0x10;
inline constexpr uint8_t kMouseMove = 0x11;
inline constexpr uint8_t kWheel = 0x12;
inline constexpr uint8_t kDpiStep = 0x13;
inline constexpr uint8_t kRapidFire = 0x14;
inline constexpr uint8_t kDpiShift = 0x16;
inline constexpr uint8_t kKeyboard = 0x20;
inline constexpr uint8_t kEditShortcut = 0x22;
inline constexpr uint8_t kShowWindow = 0x23;
inline constexpr uint8_t kConsumer = 0x30;
inline constexpr uint8_t kSystem = 0x40;
inline constexpr uint8_t kMacro = 0x70;
inline constexpr uint8_t kMacroRepeat = 0x71;
inline constexpr uint8_t kRecoil = 0x72;
inline constexpr uint8_t kDeviceFunction = 0xA0;
inline constexpr uint8_t kNoMeaning = 0xB0;
inline constexpr uint8_t kOnboardMacro = 0xD0;
}  // namespace key_type

// A row of a panel table: the code a panel entry stands for and its language key.
struct NamedCode {
    KeyAssignment code;
    std::string_view name;
};

// Panel order of each table.
std::span<const NamedCode> MouseButtonTable();  // 5 rows, type 0x10
std::span<const NamedCode> ResolutionTable();   // 3 rows, type 0x13
std::span<const NamedCode> SystemTable();       // 3 rows, type 0x40
std::span<const NamedCode> MediaTable();        // 18 rows, type 0x30
std::span<const NamedCode> ShortcutTable();     // 11 rows, type 0x20 with right Ctrl

// Position of `code` in the shortcut table.
std::optional<int> FindShortcut(const KeyAssignment& code);

// A row of the key code table. Only the first kCapturableKeyRows rows carry a scan code.
struct KeyCodeRow {
    std::string_view name;
    uint16_t virtualKey = 0;  // 0xFF: no Windows key; 0: no key at all
    KeyAssignment code;
    uint8_t scanCode = 0;  // set-1 make code as the low-level hook reports it
    bool extended = false;
};

inline constexpr int kKeyCodeRows = 142;
inline constexpr int kCapturableKeyRows = 113;

std::span<const KeyCodeRow> KeyCodeTable();

// Lookups in the key code table; the first matching row wins, -1 when none matches.
int FindKeyByCode(const KeyAssignment& code);
int FindKeyByName(std::string_view name);
// Virtual keys 0 and 0xFF mean "no key" and never match.
int FindKeyByVirtualKey(uint16_t virtualKey);
// A key pressed while a key is awaited: matched on scan code and extended flag in the
// capturable rows.
int FindCapturedKey(uint8_t scanCode, bool extended);

// The key-assignment panel's category for a code's type (11 for a keyboard code that is a
// shortcut); none for types the panel cannot edit. Category 0, the key's default, depends
// on the key and is the panel's business.
std::optional<int> PanelCategory(const KeyAssignment& code);

// Panel entries and the codes they make. Delay and speed of a movement or wheel code share
// param1 (delay in the high four bits, speed in the low four); each keeps the low four bits
// of the entered number.
uint8_t PackDelaySpeed(int delay, int speed);
inline int DelayOf(uint8_t param1) {
    return param1 >> 4;
}
inline int SpeedOf(uint8_t param1) {
    return param1 & 0x0F;
}
// Movement (0x11) keeps sign and magnitude: bit 7 for the second direction, the distance in
// bits 0-6.
uint8_t PackMoveDistance(int distance, bool secondDirection);
inline int MoveDistanceOf(uint8_t param2) {
    return param2 & 0x7F;
}
// The wheel (0x12) keeps a two's complement count: n in the second direction is stored as
// 128 - n with bit 7 set, and read back as 128 - (bits 0-6).
uint8_t PackWheelCount(int count, bool secondDirection);
int WheelCountOf(uint8_t param2);
inline bool IsSecondDirection(uint8_t param2) {
    return (param2 & 0x80) != 0;
}
inline constexpr int kMinFireInterval = 10;
// Rapid fire (0x14): an interval below 10 is raised to 10 (and one above 255 kept at 255, as
// a byte holds it).
int FireIntervalOf(int entered);
KeyAssignment RapidFireCode(int interval, int count);

// The language keys that name `code`, to be shown joined with "+" once translated. Empty for
// codes with no name, and for macros, which are named by the macro list instead.
std::vector<std::string_view> DisplayNameKeys(const KeyAssignment& code);

// The shown name of `code`: its language keys translated and joined with "+", or for a
// macro code the name `macroName` gives for its macro number.
std::string DisplayName(const KeyAssignment& code,
                        const std::function<std::string(std::string_view)>& translate,
                        const std::function<std::string(int)>& macroName);

}  // namespace halvex::profile
