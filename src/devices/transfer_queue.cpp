#include "devices/transfer_queue.h"

#include <algorithm>
#include <exception>

#include "platform/trace.h"

namespace halvex::devices {

TransferQueue::TransferQueue(link::CDeviceLink& link)
    : link_(link), thread_([this](std::stop_token stop) { run(stop); }) {}

TransferQueue::~TransferQueue() {
    stop();
}

size_t TransferQueue::waitersLocked() const {
    size_t count = 0;
    for (const Job& job : jobs_) {
        count += job.waiters.size();
    }
    return count;
}

bool TransferQueue::submit(std::string merge, Work work, Done done) {
    {
        std::lock_guard lock(mutex_);
        if (stopped_ || waitersLocked() >= kMaxWaiters) {
            return false;
        }
        const auto same = merge.empty()
                              ? jobs_.end()
                              : std::find_if(jobs_.begin(), jobs_.end(),
                                             [&](const Job& j) { return j.merge == merge; });
        if (same != jobs_.end()) {
            same->work = std::move(work);
            same->waiters.push_back(std::move(done));
            return true;
        }
        if (jobs_.size() >= kMaxJobs) {
            return false;
        }
        Job job{std::move(merge), std::move(work), {}};
        job.waiters.push_back(std::move(done));
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

size_t TransferQueue::pending() const {
    std::lock_guard lock(mutex_);
    return jobs_.size() + (running_ ? 1 : 0);
}

void TransferQueue::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        jobs_.clear();
    }
    thread_.request_stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void TransferQueue::run(std::stop_token stop) {
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait(lock, stop, [this] { return !jobs_.empty(); })) {
                return;  // stop requested
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
            running_ = true;
        }
        int result = link::kLinkWriteFailed;
        try {
            result = job.work ? job.work(link_, stop) : link::kLinkOk;
        } catch (const std::exception& e) {
            // Nothing may leave the worker: the callers hear a failed write.
            trace::line(trace::Category::Device, std::string("device work failed: ") + e.what());
        }
        for (Done& done : job.waiters) {
            if (!done) {
                continue;
            }
            try {
                done(result);
            } catch (const std::exception& e) {
                trace::line(trace::Category::Device,
                            std::string("device work's result lost: ") + e.what());
            }
        }
        std::lock_guard lock(mutex_);
        running_ = false;
    }
}

}  // namespace halvex::devices
