// The discovery thread: it lists the HID interfaces, probes the catalogued ones, claims
// their slots and reports arrivals and removals; then it sleeps until the system's
// monitor (udev) reports a change, or, where there is none, for 100 ms.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "link/hid_device.h"
#include "link/slot_list.h"
#include "platform/hid_monitor.h"

namespace halvex::link {

// What the discovery thread tells its owner. Arrival and removal are synchronous: they
// return once the owner has handled them, or false as soon as `stop` is requested.
class DiscoveryEvents {
public:
    virtual ~DiscoveryEvents() = default;
    virtual bool interfaceArrived(int slot, std::stop_token stop) = 0;
    virtual bool interfaceRemoved(int slot, std::stop_token stop) = 0;
    // Once, after the first pass over the present interfaces; must not block.
    virtual void firstPassDone() = 0;
    // The catalogued interfaces whose nodes are there but refuse to be opened (no udev
    // rule gives them to the user), each time that set changes; must not block.
    virtual void interfacesDenied(const std::vector<std::string>& paths) { (void)paths; }
};

class DeviceDiscovery {
public:
    static constexpr std::chrono::milliseconds kPassInterval{100};

    DeviceDiscovery(SlotList& slots, DiscoveryEvents& events);
    ~DeviceDiscovery();
    DeviceDiscovery(const DeviceDiscovery&) = delete;
    DeviceDiscovery& operator=(const DeviceDiscovery&) = delete;

    void start();
    // Asks the thread to stop and waits for it; false when it took longer than `bound`
    // (it is still joined: threads are never killed).
    bool stop(std::chrono::milliseconds bound = std::chrono::milliseconds(1000));
    bool running() const { return running_.load(); }
    // True when an enumeration failure ended the thread.
    bool failed() const { return failed_.load(); }

    // One pass of the loop on the calling thread (for benchmarks); false when the
    // enumeration failed.
    bool runPass(std::stop_token stop);

private:
    void run(std::stop_token stop);
    bool probeAndClaim(const std::string& path, std::stop_token stop);
    enum class Wake { Changed, Stopped, Failed };
    // Sleeps until the monitor reports a change or a stop is requested.
    Wake waitForChange(platform::HidMonitor& monitor, std::stop_token stop);
    // Tells the owner when the denied interfaces of this pass differ from the last.
    void reportDenied();
    void checkPresence(std::stop_token stop);
    // Waits up to `duration` unless a stop is requested; true when stopping.
    bool waitFor(std::stop_token stop, std::chrono::milliseconds duration);

    SlotList& slots_;
    DiscoveryEvents& events_;
    CHidDevice enumerator_;  // used by the thread only
    CHidDevice probe_;
    bool firstPass_ = true;
    // A catalogued interface could not be opened: look again soon, as the scan would.
    bool retryDue_ = false;
    std::set<std::string> denied_;      // this pass's denied paths, thread only
    std::set<std::string> toldDenied_;  // as last told

    std::mutex waitMutex_;
    std::condition_variable_any wake_;
    std::atomic<bool> running_{false};
    std::atomic<bool> failed_{false};
    std::mutex exitMutex_;
    std::condition_variable exited_;
    std::jthread thread_;
};

}  // namespace halvex::link
