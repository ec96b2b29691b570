#include "platform/wait_event.h"

#include <poll.h>
#include <sys/eventfd.h>

#include <cerrno>
#include <chrono>

namespace halvex::platform {

WaitEvent::WaitEvent() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void WaitEvent::signal() {
    if (!fd_) {
        return;
    }
    const uint64_t one = 1;
    // EAGAIN only when the counter is saturated, which still leaves it readable.
    [[maybe_unused]] ssize_t n = ::write(fd_.get(), &one, sizeof one);
}

bool WaitEvent::reset() {
    if (!fd_) {
        return false;
    }
    uint64_t value = 0;
    return ::read(fd_.get(), &value, sizeof value) == static_cast<ssize_t>(sizeof value);
}

IoStatus waitForFd(int fd, short events, WaitEvent* abort, uint32_t timeoutMs, short* revents) {
    using Clock = std::chrono::steady_clock;
    const bool infinite = timeoutMs == kInfiniteTimeout;
    const auto deadline = Clock::now() + std::chrono::milliseconds(infinite ? 0 : timeoutMs);
    pollfd fds[2] = {{fd, events, 0}, {abort ? abort->fd() : -1, POLLIN, 0}};
    const nfds_t count = (abort && abort->valid()) ? 2 : 1;
    for (;;) {
        int waitMs = -1;
        if (!infinite) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            waitMs = left > 0 ? static_cast<int>(left) : 0;
        }
        fds[0].revents = 0;
        fds[1].revents = 0;
        const int ready = ::poll(fds, count, waitMs);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return IoStatus::Error;
        }
        if (count == 2 && (fds[1].revents & POLLIN)) {
            // Another waiter may have taken the signal first; then keep waiting.
            if (abort->reset()) {
                return IoStatus::Aborted;
            }
            continue;
        }
        if (ready == 0) {
            return IoStatus::Timeout;
        }
        if (revents) {
            *revents = fds[0].revents;
        }
        if (fds[0].revents & events) {
            return IoStatus::Ok;
        }
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            return IoStatus::Disconnected;
        }
    }
}

}  // namespace halvex::platform
