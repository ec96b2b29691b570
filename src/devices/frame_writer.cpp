/*
 * Runs a thread that, once per period, has the builder fill a buffer and sends the result to the
 * device. Deadlines advance by whole periods from the first one, so send time doesn't add up as
 * drift.
 */
#include "devices/frame_writer.h"

#include "platform/trace.h"

namespace halvex::devices {

FrameWriter::FrameWriter(link::CDeviceLink& link) : link_(link) {}

FrameWriter::~FrameWriter() {
    stop();
}

void FrameWriter::start(Builder builder, std::chrono::milliseconds period) {
    // The running thread keeps its present builder and counters.
    if (running() && period == period_) {
        return;
    }
    // The old thread must be joined before builder_ is replaced, because it calls builder_ without
    // a lock.
    stop();
    period_ = period;
    builder_ = std::move(builder);
    sent_ = 0;
    failed_ = 0;
    missed_ = 0;
    thread_ = std::jthread([this, period](std::stop_token stop) { run(stop, period); });
}

void FrameWriter::stop() {
    if (!thread_.joinable()) {
        return;
    }
    thread_.request_stop();  // ends any wait at once
    thread_.join();
}

void FrameWriter::run(std::stop_token stop, std::chrono::milliseconds period) {
    auto next = Clock::now();
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        // The predicate is always false, so only the deadline or a stop request ends the wait.
        wake_.wait_until(lock, stop, next, [] { return false; });
        if (stop.stop_requested()) {
            break;
        }
        lock.unlock();
        const size_t length = builder_(frame_);
        bool ok = true;
        if (length > 0) {
            ok = link_.StreamKeyColours(std::span(frame_.data(), length)) == link::kLinkOk;
            (ok ? sent_ : failed_).fetch_add(1);
        }
        lock.lock();
        if (!ok) {
            // The device did not take the frame: give it a moment, then the next frame.
            trace::line(trace::Category::Lighting, "frame not sent; pausing");
            wake_.wait_for(lock, stop, kFailurePause, [] { return false; });
        }
        // The next period; periods that already passed are counted, not sent late.
        next += period;
        const auto now = Clock::now();
        if (now > next) {
            // With a 20 ms period, next at 120 and now at 165, behind is 2: two periods are
            // counted and next becomes 160.
            const auto behind = (now - next) / period;
            missed_.fetch_add(static_cast<uint64_t>(behind));
            next += behind * period;
        }
    }
}

}  // namespace halvex::devices
