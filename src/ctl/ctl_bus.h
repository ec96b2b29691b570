// The commands halvexctl hands to the running Halvex: its device interface on the
// session bus, so a change is made by the same code as the window's.
#pragma once

#include <QString>
#include <ostream>

#include "ctl/ctl_options.h"

namespace halvex::ctl {

// The session bus's address without starting one: a program that is not running cannot
// be on a bus that does not exist yet. Empty when there is none.
QString sessionBusAddress();

// Runs a profile, lighting or apply command through Halvex. `reached` is false (and
// nothing was done) when no Halvex serves the interface on the session bus.
int runThroughHalvex(const CtlOptions& options, std::ostream& out, std::ostream& err,
                     bool& reached);

}  // namespace halvex::ctl
