#include "audio/screen_sampler.h"

#include <cstdio>

#include "audio/screen_sampling.h"
#include "platform/guarded.h"
#include "platform/trace.h"

namespace halvex::audio {

namespace {

using Clock = std::chrono::steady_clock;

// Said once per run of the program, however often the sampler starts.
std::atomic<bool> g_unavailableSaid{false};

}  // namespace

ScreenSampler::ScreenSampler(platform::ScreenGrabberFactory factory, NoticeDelivery& delivery)
    : factory_(std::move(factory)), delivery_(delivery) {}

ScreenSampler::~ScreenSampler() {
    Stop();
}

void ScreenSampler::setPeriod(std::chrono::milliseconds period) {
    {
        std::lock_guard lock(mutex_);
        // Stored under the mutex so that the change cannot slip in between the waiting thread's
        // check of its condition and its going to sleep, which would lose the wake-up. Zero and
        // negative periods become 1 ms.
        periodMs_.store(std::max<int64_t>(period.count(), 1));
    }
    wake_.notify_all();
}

void ScreenSampler::Start() {
    if (thread_.joinable()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        unavailable_.clear();
    }
    thread_ = std::jthread([this](std::stop_token stop) {
        platform::runGuarded(trace::Category::Audio, "screen sampler", [&] { run(stop); });
    });
}

void ScreenSampler::Stop() {
    if (thread_.joinable()) {
        // The request comes before the join because it ends both the timed wait and a delivery
        // still waiting for its receiver; without it the join would not return.
        thread_.request_stop();
        thread_.join();
    }
}

std::string ScreenSampler::unavailableReason() const {
    std::lock_guard lock(mutex_);
    return unavailable_;
}

void ScreenSampler::run(std::stop_token stop) {
    std::unique_ptr<platform::ScreenGrabber> grabber = factory_ ? factory_() : nullptr;
    std::string error = grabber ? "" : "no screen grabber";
    if (!grabber || !grabber->open(error)) {
        {
            std::lock_guard lock(mutex_);
            unavailable_ = error;
        }
        const std::string text = "screen colours are unavailable: " + error;
        trace::line(trace::Category::Audio, text);
        if (!g_unavailableSaid.exchange(true)) {
            std::fprintf(stderr, "halvex: %s\n", text.c_str());
        }
        return;
    }

    int width = -1;
    int height = -1;
    std::vector<SamplePoint> points;
    SampleArea area;
    ScreenStatistics statistics;
    auto next = Clock::now();
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        // A shorter period set meanwhile wakes the wait to reschedule.
        wake_.wait_until(lock, stop, next, [&] {
            return Clock::now() >= next ||
                   next - Clock::now() > std::chrono::milliseconds(periodMs_.load());
        });
        if (stop.stop_requested()) {
            break;
        }
        lock.unlock();
        const auto started = Clock::now();
        if (std::string why; grabber->lost(why)) {
            {
                std::lock_guard reason(mutex_);
                unavailable_ = why;
            }
            trace::line(trace::Category::Audio, "screen colours are unavailable: " + why);
            return;
        }
        // Until the first picture comes the lighting keeps the colour it has.
        if (!grabber->hasPicture()) {
            next = started + std::chrono::milliseconds(periodMs_.load());
            lock.lock();
            continue;
        }
        const platform::MonitorRect monitor = grabber->primaryMonitor();
        if (monitor.width != width || monitor.height != height) {
            width = monitor.width;
            height = monitor.height;
            points = samplePoints(screenGeometry(width, height));
            area = sampleArea(points);
            statistics = ScreenStatistics(points.size());
        }
        ScreenColour values{};
        // A grab that fails sends zeros; the points left of or above the copy are black.
        if (area.empty() ||
            grabber->grab(monitor.x + area.x, monitor.y + area.y, area.width, area.height)) {
            statistics.clear();
            for (const SamplePoint& p : points) {
                statistics.add(p.black ? 0u : grabber->pixel(p.x - area.x, p.y - area.y));
            }
            values = statistics.result();
        }
        const bool delivered = delivery_.deliver(
            [this, &values] {
                if (target_) {
                    target_->onScreenColour(values);
                }
            },
            stop);
        if (delivered) {
            frames_.fetch_add(1);
        }
        next = started + std::chrono::milliseconds(periodMs_.load());
        lock.lock();
    }
}

}  // namespace halvex::audio
