// halvexctl's "profile auto" commands through the running Halvex's automatic profiles
// interface on the session bus.
#pragma once

#include <ostream>

#include "ctl/ctl_options.h"

namespace halvex::ctl {

// `reached` is false (and nothing was done) when no Halvex serves the interface.
int runAutoThroughHalvex(const CtlOptions& options, std::ostream& out, std::ostream& err,
                         bool& reached);

}  // namespace halvex::ctl
