// halvexctl's profile, lighting and apply commands when no Halvex is running: Halvex's
// own window, hidden, runs in this process for the one command, so the change is made by
// the same code as the window's and through the same device links.
#pragma once

#include <chrono>
#include <ostream>

#include "ctl/ctl_options.h"

namespace halvex::ctl {

// How long the hidden window may take to read the present devices for the first time.
inline constexpr std::chrono::seconds kDirectSettleTimeout{20};

// Needs a QApplication. `otherInstance` is set, and nothing done, when a Halvex holds the
// single instance (it started after the bus was asked): the caller goes through it.
int runDirectly(const CtlOptions& options, std::ostream& out, std::ostream& err,
                bool& otherInstance);

}  // namespace halvex::ctl
