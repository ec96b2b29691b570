#include <libudev.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/hid_monitor.h"

namespace halvex::platform {

namespace {

struct UdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_monitor* m) const { udev_monitor_unref(m); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
    void operator()(udev_queue* q) const { udev_queue_unref(q); }
};
template <typename T>
using UdevPtr = std::unique_ptr<T, UdevDeleter>;

class UdevHidMonitor final : public HidMonitor {
public:
    UdevHidMonitor(UdevPtr<udev> context, UdevPtr<udev_monitor> monitor)
        : context_(std::move(context)), monitor_(std::move(monitor)) {}

    std::string source() const override { return "udev"; }

    Wake wait(WaitEvent* abort, uint32_t timeoutMs) override {
        const auto start = std::chrono::steady_clock::now();
        const int fd = udev_monitor_get_fd(monitor_.get());
        for (;;) {
            uint32_t left = timeoutMs;
            if (timeoutMs != kInfiniteTimeout) {
                const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - start)
                                       .count();
                if (spent >= timeoutMs) {
                    return Wake::TimedOut;
                }
                left = timeoutMs - static_cast<uint32_t>(spent);
            }
            short revents = 0;
            switch (waitForFd(fd, POLLIN, abort, left, &revents)) {
                case IoStatus::Ok:
                    break;
                case IoStatus::Aborted:
                    return Wake::Aborted;
                case IoStatus::Timeout:
                    return Wake::TimedOut;
                default:
                    return Wake::Failed;
            }
            if (revents & (POLLERR | POLLHUP | POLLNVAL)) {
                return Wake::Failed;
            }
            if (takeChanges()) {
                return Wake::Changed;
            }
        }
    }

private:
    // Reads every pending report; true when a node arrived or left, or when reports may
    // have been lost (the socket's buffer ran over), so that a look at the nodes is due.
    bool takeChanges() {
        bool changed = false;
        for (;;) {
            errno = 0;
            UdevPtr<udev_device> device(udev_monitor_receive_device(monitor_.get()));
            if (!device) {
                return changed || errno == ENOBUFS;
            }
            const char* action = udev_device_get_action(device.get());
            if (action && (std::strcmp(action, "add") == 0 || std::strcmp(action, "remove") == 0)) {
                changed = true;
            }
        }
    }

    UdevPtr<udev> context_;
    UdevPtr<udev_monitor> monitor_;
};

}  // namespace

std::unique_ptr<HidMonitor> openUdevHidMonitor(const char* netlinkSource) {
    UdevPtr<udev> context(udev_new());
    if (!context) {
        return nullptr;
    }
    UdevPtr<udev_monitor> monitor(udev_monitor_new_from_netlink(context.get(), netlinkSource));
    if (!monitor ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor.get()) < 0) {
        return nullptr;
    }
    return std::make_unique<UdevHidMonitor>(std::move(context), std::move(monitor));
}

std::unique_ptr<HidMonitor> openUdevHidMonitor() {
    UdevPtr<udev> context(udev_new());
    if (!context) {
        return nullptr;
    }
    // Without the daemon nothing would ever be reported.
    UdevPtr<udev_queue> queue(udev_queue_new(context.get()));
    if (!queue || udev_queue_get_udev_is_active(queue.get()) != 1) {
        return nullptr;
    }
    return openUdevHidMonitor("udev");
}

}  // namespace halvex::platform
