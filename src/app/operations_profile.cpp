// Rows of the operation table: the device list, profiles, writing a profile again, and the
// rules that switch profiles by themselves while programs run or have the focus.
#include "app/operation_table.h"
#include "profile/auto_rules.h"

namespace halvex::app::ops {

namespace {

constexpr Arg kProfileName[] = {
    {.name = "profile",
     .kind = ArgKind::Text,
     .high = 256,
     .positional = true,
     .help = "the profile's name, as \"profile list\" shows it"},
};

constexpr int kMaxRuleText = static_cast<int>(profile::kMaxAutoNameBytes);
constexpr int kMaxRules = static_cast<int>(profile::kMaxAutoRules);
constexpr std::string_view kConditions[] = {"runs", "focus"};
constexpr Arg kNewRule[] = {
    {.name = "program",
     .kind = ArgKind::Text,
     .high = kMaxRuleText,
     .positional = true,
     .help = "the program's file name (a Steam or Wine game: its Windows executable, Game.exe)"},
    {.name = "condition",
     .low = 0,
     .high = 1,
     .positional = true,
     .names = kConditions,
     .help = "while it runs, or while its window has the focus"},
    {.name = "profile",
     .kind = ArgKind::Text,
     .high = kMaxRuleText,
     .positional = true,
     .help = "the profile that comes on; one the device lacks is kept and passed over"},
};
constexpr Arg kRuleNumber[] = {
    {.name = "rule",
     .low = 1,
     .high = kMaxRules,
     .positional = true,
     .help = "the rule's number, as \"profile auto list\" shows it"},
};
constexpr Arg kReturnProfile[] = {
    {.name = "profile",
     .kind = ArgKind::Text,
     .high = kMaxRuleText,
     .positional = true,
     .help = "the profile to return to when no rule holds; \"-\": the one on before"},
};
constexpr std::string_view kRuleColumns[] = {"rule", "program", "condition", "profile", "state"};

constexpr Operation kRows[] = {
    {.member = "ListDevices",
     .kinds = kinds::kWithLighting,
     .reply = Reply::Devices,
     .help = "the connected devices: name, cable or receiver, battery, current profile",
     .takesDevice = false},
    {.command = "profile list",
     .member = "ListProfiles",
     .kinds = kinds::kWithProfiles,
     .reply = Reply::Profiles,
     .help = "the device's profiles in list order, and which one is current"},
    {.command = "profile switch",
     .member = "SwitchProfile",
     .kinds = kinds::kWithProfiles,
     .args = kProfileName,
     .help = "make the profile current and write it to the device"},
    {.command = "apply",
     .member = "Apply",
     .kinds = kinds::kWithProfiles,
     .help = "write the current profile to the device again"},
    {.command = "profile auto list",
     .member = "ListAutoRules",
     .kinds = kinds::kWithProfiles,
     .reply = Reply::Rows,
     .columns = kRuleColumns,
     .help = "the rules that switch profiles by themselves, first first: number, program, "
             "condition, profile, state (ok, missing, unavailable); then the profile to "
             "return to, as rule \"default\"",
     .needsConnection = false},
    {.command = "profile auto add",
     .member = "AddAutoRule",
     .kinds = kinds::kWithProfiles,
     .args = kNewRule,
     .reply = Reply::Note,
     .help = "a rule after the others: while PROGRAM runs or has the focus, PROFILE is on",
     .needsConnection = false,
     .oneDevice = true},
    {.command = "profile auto remove",
     .member = "RemoveAutoRule",
     .kinds = kinds::kWithProfiles,
     .args = kRuleNumber,
     .help = "remove a rule",
     .needsConnection = false,
     .oneDevice = true},
    {.command = "profile auto default",
     .member = "SetAutoDefault",
     .kinds = kinds::kWithProfiles,
     .args = kReturnProfile,
     .reply = Reply::Note,
     .help = "the profile to return to when no rule holds any more",
     .needsConnection = false,
     .oneDevice = true},
};

}  // namespace

std::span<const Operation> profileOperations() {
    return kRows;
}

}  // namespace halvex::app::ops
