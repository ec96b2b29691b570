// The device's worker: every exchange with the peripheral runs on its thread, one after
// the other in the order it was asked for, so that nothing that must answer at once (the
// window, the session bus) ever waits for a device that is slow or does not answer.
// Work that has not started yet merges with newer work of the same kind (the latest
// wins; whoever asked for the older one hears the newer one's result), and the queue is
// bounded: when it is full new work is refused at once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "link/device_link.h"

namespace halvex::devices {

// The result of device work, handed back on the thread that owns the device.
using LinkResult = std::function<void(int result)>;

// Results of device work besides the link's own.
inline constexpr int kTransferRefused = -301;  // the device's queue is full
inline constexpr int kNotConnected = -302;     // nothing was sent: the device is not connected

class TransferQueue {
public:
    // Runs on the worker with the device's command link; returns a link result (1: done).
    // Long work looks at the stop token between its transfers.
    using Work = std::function<int(link::CDeviceLink& link, std::stop_token stop)>;
    // Called on the worker with the work's result, once the work has run.
    using Done = std::function<void(int result)>;

    // Work waiting to run, merged work counted once.
    static constexpr size_t kMaxJobs = 64;
    // Callers waiting for a result, over all waiting work.
    static constexpr size_t kMaxWaiters = 256;

    explicit TransferQueue(link::CDeviceLink& link);
    // Stops the worker; see stop().
    ~TransferQueue();
    TransferQueue(const TransferQueue&) = delete;
    TransferQueue& operator=(const TransferQueue&) = delete;

    // Queues `work` behind what is already queued. With a non-empty `merge` key, work of
    // that key that has not started takes `work` in place of its own and keeps its place
    // in the queue; `done` then joins its callers. False, with nothing queued and `done`
    // never called, when the queue is full or stopped.
    bool submit(std::string merge, Work work, Done done);

    // Work queued or running.
    size_t pending() const;

    // Ends the worker: the work running gets the stop request and ends with its current
    // transfer (the owner aborts the link's transfers first to end that at once); work
    // that has not started is dropped and its callers are never called.
    void stop();

private:
    struct Job {
        std::string merge;
        Work work;
        std::vector<Done> waiters;
    };

    void run(std::stop_token stop);
    size_t waitersLocked() const;

    link::CDeviceLink& link_;
    mutable std::mutex mutex_;  // everything below
    std::condition_variable_any wake_;
    std::deque<Job> jobs_;
    bool running_ = false;  // a job is being run
    bool stopped_ = false;
    std::jthread thread_;  // last: started when everything above exists
};

}  // namespace halvex::devices
