// Routes the trace lines into Qt logging categories "halvex.<category>".
#pragma once

namespace halvex::app {

// verbose enables every category; HALVEX_TRACE enables some in any case.
void installTraceLogging(bool verbose);

// Drops the notices of a window-less Qt platform about window-manager features it lacks
// (raising, size hints, keyboard grabs); they say nothing about the program.
void quietOffscreenNotices();

}  // namespace halvex::app
