// A device's rules for choosing its profile by itself: "while PROGRAM runs" or "while
// PROGRAM's window has the focus" -> profile NAME, first rule first, and the profile to
// return to when none holds. They are kept in "AutoProfile.json" in the device's data
// folder. Profiles are named as the profile list names them; a name the list does not
// hold (renamed, deleted, or not made yet) is kept and shown as missing.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvex::profile {

enum class AutoCondition { Runs, Focus };

struct AutoRule {
    std::string program;  // a file name: "game", "Game.exe"
    AutoCondition condition = AutoCondition::Runs;
    std::string profile;

    bool operator==(const AutoRule&) const = default;
};

struct AutoRules {
    std::vector<AutoRule> rules;
    // The profile to return to when no rule holds any more; empty: the profile that was
    // current before the first rule came on.
    std::string defaultProfile;

    bool operator==(const AutoRules&) const = default;
    bool anyOf(AutoCondition condition) const;
};

inline constexpr char kAutoRulesFile[] = "AutoProfile.json";
inline constexpr size_t kMaxAutoRules = 32;
// Longer than any file name or profile name.
inline constexpr size_t kMaxAutoNameBytes = 255;

// "runs" and "focus", as files, the bus and halvexctl write them.
std::string_view ConditionName(AutoCondition condition);
std::optional<AutoCondition> ConditionNamed(std::string_view name);

// Why a rule cannot be kept; empty when it can. A program is a file name of at most 255
// bytes without a folder ('/' or '\'), control characters or NUL; a profile name is not
// blank, at most 255 bytes and without control characters.
std::string CheckAutoRule(const AutoRule& rule);
// The same for a profile name alone (the default may also be empty).
std::string CheckAutoProfileName(std::string_view name);

struct AutoRulesRead {
    enum class Status { Ok, Missing, Refused };
    Status status = Status::Missing;
    AutoRules rules;               // empty unless Ok
    std::string reason;            // why a file was refused
    std::filesystem::path keptAs;  // where a refused file went
};

// Reads the rules of the device data folder `folder`. A file that is not JSON, goes
// beyond its limits (limits::kAutoRules), is not shaped as rules or holds a rule that
// CheckAutoRule refuses is refused whole: it is kept aside as "AutoProfile.json.unreadable"
// (so that the next save loses nothing) and no rule holds.
AutoRulesRead ReadAutoRules(const std::filesystem::path& folder);
// Replaces the file atomically; the folder is made when missing. False when it could
// not be written (the old file is then as it was) or the rules are not ones CheckAutoRule
// keeps.
bool WriteAutoRules(const AutoRules& rules, const std::filesystem::path& folder);

// The profile names the folder's profile list holds, read without changing anything;
// empty when there is no usable list.
std::vector<std::string> ProfileNamesIn(const std::filesystem::path& folder);

}  // namespace halvex::profile
