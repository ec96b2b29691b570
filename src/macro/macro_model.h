// One macro step, its JSON form and its packed 4-byte form, and the naming rules of the
// macro list.
#pragma once

#include <json/value.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "profile/profile_records.h"

namespace halvex::macro {

inline constexpr int kMaxMacros = 50;
inline constexpr int kMaxMacroEvents = 250;
inline constexpr int kMacroFileVersion = 64;
inline constexpr uint16_t kMaxDelay = 65535;

// Values of "Type".
namespace step_type {
inline constexpr uint8_t kMouseButton = 1;
inline constexpr uint8_t kMoveHorizontal = 4;  // "down" = left
inline constexpr uint8_t kMoveVertical = 5;    // "down" = up
inline constexpr uint8_t kModifier = 9;
inline constexpr uint8_t kKey = 10;
}  // namespace step_type

struct MacroEvent {
    bool down = false;   // "Action": "down", anything else is a release
    uint8_t button = 0;  // "Button"
    uint8_t type = 0;    // "Type", 0-127
    uint16_t delay = 0;  // "Delay" in ms

    bool operator==(const MacroEvent&) const = default;
};

// "Delay" as read: decimal text or a number; missing or without digits gives 0, anything
// outside 0-65535 (negative included) gives 65535.
uint16_t ParseDelay(const Json::Value& value);
// The same for the text of a delay box: empty text counts as "0".
uint16_t ParseDelayText(std::string_view text);

MacroEvent EventFromJson(const Json::Value& value);
// "Delay" is always written as a string.
Json::Value EventToJson(const MacroEvent& event);

// Bytes: delay low, delay high, type | 0x80 for "down", button.
std::array<uint8_t, 4> PackEvent(const MacroEvent& event);
std::vector<uint8_t> PackMacro(std::span<const MacroEvent> events);

// Empty once leading and trailing white space is removed.
bool IsBlankName(std::string_view name);
// Name equality without regard to (ASCII) case.
bool SameName(std::string_view a, std::string_view b);
bool NameTaken(std::string_view name, std::span<const std::string> names);

// "macro_<n>" with the first n from 1 that no name takes.
std::string DefaultMacroName(std::span<const std::string> names);
// `base`, then base_1, base_1_2, ... until no name takes it.
std::string ImportedMacroName(std::string_view base, std::span<const std::string> names);

// The Guid for a macro made at `when` (local time): "YYYY_MM_DD_hh_mm_ss_mmm".
std::string GuidForTime(std::chrono::system_clock::time_point when);
// True when `guid` names a macro file inside the device folder.
bool IsSafeGuid(std::string_view guid);

// A key assignment after macro `deleted` is removed from the list: a reference to it
// becomes `defaults`, a reference above it moves down by one, anything else stays.
profile::KeyAssignment AfterMacroDeleted(const profile::KeyAssignment& current,
                                         const profile::KeyAssignment& defaults, int deleted);

}  // namespace halvex::macro
