#include "devices/frame_writer.h"

#include "platform/trace.h"

namespace halvex::devices {

FrameWriter::FrameWriter(link::CDeviceLink& link) : link_(link) {}

FrameWriter::~FrameWriter() {
    stop();
}

void FrameWriter::start(Builder builder, std::chrono::milliseconds period, bool onDemand) {
    if (running() && period == period_ && onDemand == onDemand_) {
        return;
    }
    stop();
    period_ = period;
    onDemand_ = onDemand;
    builder_ = std::move(builder);
    sent_ = 0;
    failed_ = 0;
    missed_ = 0;
    poked_ = true;  // the first frame at once
    thread_ = std::jthread(
        [this, period, onDemand](std::stop_token stop) { run(stop, period, onDemand); });
}

void FrameWriter::poke() {
    {
        std::lock_guard lock(mutex_);
        poked_ = true;
    }
    wake_.notify_all();
}

void FrameWriter::stop() {
    if (!thread_.joinable()) {
        return;
    }
    thread_.request_stop();  // ends any wait at once
    thread_.join();
}

void FrameWriter::run(std::stop_token stop, std::chrono::milliseconds period, bool onDemand) {
    auto next = Clock::now();
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        if (onDemand) {
            // Asleep until there is something new; a refresh now and then in case the
            // device lost a frame.
            wake_.wait_for(lock, stop, kRefresh, [this] { return poked_; });
            poked_ = false;
            next = std::max(next, Clock::now());
        }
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
        // The next period; periods that already passed are counted, not sent late (on
        // demand no period is due until a poke).
        next += period;
        const auto now = Clock::now();
        if (!onDemand && now > next) {
            const auto behind = (now - next) / period;
            missed_.fetch_add(static_cast<uint64_t>(behind));
            next += behind * period;
        }
    }
}

}  // namespace halvex::devices
