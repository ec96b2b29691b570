// The commands of halvexctl, on whatever HID backend is installed.
#pragma once

#include <ostream>

#include "ctl/ctl_options.h"

namespace halvex::ctl {

// Runs options.command; results go to `out`, errors to `err`. Returns the exit status.
int runCommand(const CtlOptions& options, std::ostream& out, std::ostream& err);

// Whether any catalogued interface is present (also when they cannot be listed: the
// caller's own discovery will tell).
bool anyCataloguedInterface();

}  // namespace halvex::ctl
