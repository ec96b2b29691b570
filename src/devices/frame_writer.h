// Sends a device's live colour frames in the host-driven lighting modes, on a thread of
// its own so that a slow or failing device never stalls the window. At each period it
// builds the newest frame and sends it: frames are never queued, so a newer frame always
// replaces one that was not sent yet.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "link/device_link.h"

namespace halvex::devices {

class FrameWriter {
public:
    // Fills `frame` with the newest frame and returns how many bytes of it to send (0:
    // nothing this time). Called on the writer's thread.
    using Builder = std::function<size_t(std::span<uint8_t> frame)>;
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kFailurePause{200};

    explicit FrameWriter(link::CDeviceLink& link);
    ~FrameWriter();
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // A writer on demand that got no poke sends its newest frame again after this.
    static constexpr std::chrono::seconds kRefresh{1};

    // Starts sending every `period`; a writer already running so goes on. On demand the
    // builder runs only after poke() (or kRefresh without one), and never sooner than a
    // period after the last frame: frames at the device's pace, a thread asleep between.
    void start(Builder builder, std::chrono::milliseconds period, bool onDemand = false);
    // A newer frame is ready (any thread).
    void poke();
    // Stops at once, also in the middle of the pause after a failure.
    void stop();
    bool running() const { return thread_.joinable(); }
    // The period of the running writer (user-interface thread).
    std::chrono::milliseconds period() const { return period_; }

    // Since the last start: frames sent, frames that failed, and periods that passed
    // without a frame going out because the previous send or a pause ran over.
    uint64_t sent() const { return sent_.load(); }
    uint64_t failed() const { return failed_.load(); }
    uint64_t missed() const { return missed_.load(); }

private:
    void run(std::stop_token stop, std::chrono::milliseconds period, bool onDemand);

    link::CDeviceLink& link_;
    Builder builder_;
    std::chrono::milliseconds period_{0};
    bool onDemand_ = false;
    bool poked_ = false;                                                      // under mutex_
    std::vector<uint8_t> frame_ = std::vector<uint8_t>(link::kMaxTableSize);  // thread's own
    std::mutex mutex_;                                                        // for the waits
    std::condition_variable_any wake_;
    std::atomic<uint64_t> sent_{0};
    std::atomic<uint64_t> failed_{0};
    std::atomic<uint64_t> missed_{0};
    std::jthread thread_;
};

}  // namespace halvex::devices
