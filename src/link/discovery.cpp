#include "link/discovery.h"

#include "platform/hid_monitor.h"
#include "platform/hid_path.h"
#include "platform/trace.h"

namespace halvex::link {

DeviceDiscovery::DeviceDiscovery(SlotList& slots, DiscoveryEvents& events)
    : slots_(slots), events_(events) {}

DeviceDiscovery::~DeviceDiscovery() {
    stop();
}

void DeviceDiscovery::start() {
    // After a failed enumeration the thread has ended but is still joinable, so start() does
    // nothing until stop() has joined it.
    if (thread_.joinable()) {
        return;
    }
    firstPass_ = true;
    failed_ = false;
    running_ = true;
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

bool DeviceDiscovery::stop(std::chrono::milliseconds bound) {
    if (!thread_.joinable()) {
        return true;
    }
    thread_.request_stop();
    bool inTime;
    {
        std::unique_lock lock(exitMutex_);
        inTime = exited_.wait_for(lock, bound, [this] { return !running_.load(); });
    }
    if (!inTime) {
        trace::line(trace::Category::Discovery, "discovery thread late to stop");
    }
    thread_.join();
    return inTime;
}

bool DeviceDiscovery::waitFor(std::stop_token stop, std::chrono::milliseconds duration) {
    std::unique_lock lock(waitMutex_);
    // The predicate is false throughout, so the wait ends at the time-out or on a stop request,
    // and stop_requested() tells the two apart.
    return wake_.wait_for(lock, stop, duration, [] { return false; }) || stop.stop_requested();
}

DeviceDiscovery::Wake DeviceDiscovery::waitForChange(platform::HidMonitor& monitor,
                                                     std::stop_token stop) {
    platform::WaitEvent stopped;
    std::stop_callback wake(stop, [&stopped] { stopped.signal(); });
    for (;;) {
        const uint32_t timeout =
            retryDue_ ? static_cast<uint32_t>(kPassInterval.count()) : platform::kInfiniteTimeout;
        switch (monitor.wait(&stopped, timeout)) {
            case platform::HidMonitor::Wake::Changed:
            case platform::HidMonitor::Wake::TimedOut:
                return stop.stop_requested() ? Wake::Stopped : Wake::Changed;
            case platform::HidMonitor::Wake::Aborted:
                if (stop.stop_requested()) {
                    return Wake::Stopped;
                }
                break;
            case platform::HidMonitor::Wake::Failed:
                return Wake::Failed;
        }
    }
}

void DeviceDiscovery::run(std::stop_token stop) {
    std::unique_ptr<platform::HidMonitor> monitor = CHidDevice::openMonitor();
    trace::line(trace::Category::Discovery,
                monitor ? "hot-plug: arrivals and removals from the " + monitor->source() +
                              " monitor on hidraw; nothing is listed while nothing changes"
                        : std::string("hot-plug: no udev monitor; the interfaces are listed "
                                      "every 100 ms"));
    for (;;) {
        // The stop is looked at before every pass; the waits below end at once on it.
        if (stop.stop_requested()) {
            break;
        }
        if (!runPass(stop)) {
            failed_ = true;
            break;
        }
        if (monitor) {
            const Wake wake = waitForChange(*monitor, stop);
            if (wake == Wake::Stopped) {
                break;
            }
            if (wake == Wake::Failed) {
                trace::line(trace::Category::Discovery,
                            "hot-plug: the monitor failed; the interfaces are listed every 100 ms");
                monitor.reset();
            }
            continue;
        }
        if (waitFor(stop, kPassInterval)) {
            break;
        }
    }
    trace::line(trace::Category::Discovery, "抓取设备线程设定退出");
    std::lock_guard lock(exitMutex_);
    running_ = false;
    exited_.notify_all();
}

bool DeviceDiscovery::runPass(std::stop_token stop) {
    // Listing and probing cost something; skip them while every slot is taken.
    retryDue_ = false;
    if (slots_.anyFree()) {
        if (!enumerator_.enumerate()) {
            return false;
        }
        denied_.clear();
        while (const std::string* path = enumerator_.nextPath()) {
            if (stop.stop_requested()) {
                break;
            }
            probeAndClaim(*path, stop);
        }
        if (!stop.stop_requested()) {
            reportDenied();
        }
        if (firstPass_ && !stop.stop_requested()) {
            firstPass_ = false;
            events_.firstPassDone();
        }
        enumerator_.freePathList();
    }
    checkPresence(stop);
    return true;
}

bool DeviceDiscovery::probeAndClaim(const std::string& path, std::stop_token stop) {
    const auto parts = platform::parseHidPath(path);
    const int vendor = parts.vendorId;
    const int product = parts.productId;
    const int iface = parts.interfaceNumber;
    const int collection = parts.collection;
    if (findCandidateRow(vendor, product, iface, collection) < 0 ||
        !slots_.hasFree(vendor, product, iface, collection)) {
        return false;
    }
    if (!probe_.open(path, true, false, true, false)) {
        retryDue_ = true;
        if (probe_.lastOpenError() == platform::HidOpenError::AccessDenied) {
            denied_.insert(path);
        }
        return false;
    }
    const auto attributes = probe_.attributes();
    const auto caps = probe_.capabilities();
    probe_.close();
    const int row = findInterfaceRow(attributes.vendorId, attributes.productId, iface, collection,
                                     caps.usagePage, caps.usage);
    if (row < 0) {
        return false;
    }
    const int slot = slots_.claim(attributes.vendorId, attributes.productId, iface, collection,
                                  caps.usagePage, caps.usage, path);
    if (slot < 0) {
        return false;
    }
    events_.interfaceArrived(slot, stop);
    return true;
}

void DeviceDiscovery::reportDenied() {
    if (denied_ == toldDenied_) {
        return;
    }
    toldDenied_ = denied_;
    trace::line(trace::Category::Discovery,
                std::to_string(denied_.size()) + " catalogued interface(s) may not be opened");
    events_.interfacesDenied({denied_.begin(), denied_.end()});
}

void DeviceDiscovery::checkPresence(std::stop_token stop) {
    for (const auto& [slot, path] : slots_.connected()) {
        if (stop.stop_requested()) {
            return;
        }
        if (!CHidDevice::isPresent(path)) {
            // Released first, so the slot is already given up when the owner handles the removal.
            slots_.release(slot);
            events_.interfaceRemoved(slot, stop);
        }
    }
}

}  // namespace halvex::link
