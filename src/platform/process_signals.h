// Ending a command-line service cleanly on Ctrl-C or a termination request.
#pragma once

namespace halvex::platform {

// Blocks SIGINT and SIGTERM in the calling thread and the threads it starts afterwards,
// so that only waitForTerminationSignal receives them. Call before starting threads.
void blockTerminationSignals();
// Waits for SIGINT or SIGTERM; returns the signal's number.
int waitForTerminationSignal();

// Requests to end the program (SIGTERM from a logout, SIGINT from Ctrl-C, SIGHUP from a
// closed terminal) turned into a descriptor that becomes readable, so that an event loop
// can run its own orderly exit instead of dying. The handler only writes a byte to a
// pipe. One object at a time; the earlier handlers come back when it goes.
class TerminationRequests {
public:
    TerminationRequests();
    ~TerminationRequests();
    TerminationRequests(const TerminationRequests&) = delete;
    TerminationRequests& operator=(const TerminationRequests&) = delete;

    // -1 when the pipe could not be made (the signals then keep their old handling).
    int fd() const;
    // Reads what came; the number of the last signal, 0 when none.
    int take();
};

}  // namespace halvex::platform
