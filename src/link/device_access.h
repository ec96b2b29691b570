// Devices the user may not open: a catalogued interface whose node is there but refuses
// to be opened, because the udev rule that gives the user at the seat its vendor
// interfaces is missing or has not been applied yet.
#pragma once

#include <string>
#include <string_view>

namespace halvex::link {

// Where the package installs the rule (packaging/ installs lib/udev/rules.d/60-halvex.rules
// under the package's /usr).
inline constexpr char kUdevRulesPath[] = "/usr/lib/udev/rules.d/60-halvex.rules";

// What the user can do about it, in English (halvexctl; the window has its own texts).
std::string accessDeniedAdvice();

}  // namespace halvex::link
