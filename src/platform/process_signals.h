// Ending a command-line service cleanly on Ctrl-C or a termination request.
#pragma once

namespace halvex::platform {

// Blocks SIGINT and SIGTERM in the calling thread and the threads it starts afterwards,
// so that only waitForTerminationSignal receives them. Call before starting threads.
void blockTerminationSignals();
// Waits for SIGINT or SIGTERM; returns the signal's number.
int waitForTerminationSignal();

}  // namespace halvex::platform
