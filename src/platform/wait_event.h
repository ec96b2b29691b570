// An event one thread signals to wake another out of a poll(), built on eventfd.
#pragma once

#include <cstdint>

#include "platform/unique_fd.h"

namespace halvex::platform {

// Auto-reset: a waiter that sees the event consumes it. A signal with no waiter stays
// set until the next wait or an explicit reset.
class WaitEvent {
public:
    WaitEvent();
    WaitEvent(const WaitEvent&) = delete;
    WaitEvent& operator=(const WaitEvent&) = delete;

    bool valid() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }
    void signal();
    // Clears the event; returns true when it was set.
    bool reset();

private:
    UniqueFd fd_;
};

// Results of a blocking transfer on a HID file.
enum class IoStatus {
    Ok,
    Timeout,
    Aborted,
    Disconnected,
    Error,
};

inline constexpr uint32_t kInfiniteTimeout = 0xFFFFFFFFu;

// Waits until `fd` has `events` or `abort` is signalled. A zero or negative result of
// the clock means time-out; an abort is consumed.
IoStatus waitForFd(int fd, short events, WaitEvent* abort, uint32_t timeoutMs,
                   short* revents = nullptr);

}  // namespace halvex::platform
