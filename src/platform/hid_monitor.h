// Arrivals and removals of HID interfaces as the system reports them, so that discovery
// can sleep while nothing changes instead of listing the interfaces over and over.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/wait_event.h"

namespace halvex::platform {

class HidMonitor {
public:
    enum class Wake { Changed, Aborted, TimedOut, Failed };

    virtual ~HidMonitor() = default;
    // What reports the changes, for the trace ("udev").
    virtual std::string source() const = 0;
    // Waits up to `timeoutMs` (kInfiniteTimeout: for ever) until an interface arrived or
    // left, or `abort` is signalled. Reports that concern no HID node are consumed and
    // waited past. Failed: the monitor broke, so nothing more will come from it.
    virtual Wake wait(WaitEvent* abort, uint32_t timeoutMs) = 0;
};

// The udev monitor on the "hidraw" subsystem when udev runs on this system (its daemon's
// control socket exists); null otherwise (a container, a system without udev).
std::unique_ptr<HidMonitor> openUdevHidMonitor();

// The same monitor on the named netlink source ("udev" or "kernel") without asking
// whether the daemon runs; for tests.
std::unique_ptr<HidMonitor> openUdevHidMonitor(const char* netlinkSource);

}  // namespace halvex::platform
