// Routes the trace lines into Qt logging categories "halvex.<category>".
#pragma once

namespace halvex::app {

// verbose enables every category; HALVEX_TRACE enables some in any case.
void installTraceLogging(bool verbose);

}  // namespace halvex::app
