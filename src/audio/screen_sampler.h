// The screen colour sampler: a thread that grabs the sampled part of the primary monitor
// at a set pace and hands the six statistics to the target while it waits. Without a
// display it says once that screen colours are unavailable and sends nothing, so the
// lighting keeps its last colour.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "audio/audio_target.h"
#include "audio/notice_delivery.h"
#include "platform/screen_grabber.h"

namespace halvex::audio {

class ScreenSampler {
public:
    static constexpr std::chrono::milliseconds kDefaultPeriod{10};

    ScreenSampler(platform::ScreenGrabberFactory factory, NoticeDelivery& delivery);
    // Stops. Not from inside one of its own notices.
    ~ScreenSampler();
    ScreenSampler(const ScreenSampler&) = delete;
    ScreenSampler& operator=(const ScreenSampler&) = delete;

    // Where the grabbers come from; only while stopped.
    void setFactory(platform::ScreenGrabberFactory factory) { factory_ = std::move(factory); }
    // The target, read inside the notices.
    void setTarget(AudioTarget* target) { target_ = target; }
    // Grabs start at most this often; takes effect at the next grab.
    void setPeriod(std::chrono::milliseconds period);

    // Start does nothing while the thread runs. Stop waits for the thread, which ends at
    // once unless a grab is under way. Not from inside one of the sampler's notices.
    void Start();
    void Stop();
    bool running() const { return thread_.joinable(); }

    // Grabs sent since the sampler was made; why screen colours are unavailable since the
    // last start (empty while they are available): the source could not be opened or went
    // away, and the thread has ended.
    uint64_t frames() const { return frames_.load(); }
    std::string unavailableReason() const;

private:
    void run(std::stop_token stop);

    platform::ScreenGrabberFactory factory_;
    NoticeDelivery& delivery_;
    AudioTarget* target_ = nullptr;
    std::atomic<int64_t> periodMs_{kDefaultPeriod.count()};
    std::atomic<uint64_t> frames_{0};
    mutable std::mutex mutex_;  // guards the reason; the waits use it too
    std::condition_variable_any wake_;
    std::string unavailable_;
    std::jthread thread_;
};

}  // namespace halvex::audio
