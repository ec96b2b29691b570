// Loopback capture: a thread that records what the default output plays and hands each
// packet to a listener. Every notice (format, started, stopped, data, error) is delivered
// where the listener lives while the capture thread waits, so a packet's bytes stay valid
// until the listener has returned.
//
// A packet of digital silence counts as an empty poll: it is not handed on, and every
// 32nd empty poll the name of the default output is compared with the captured one. A
// server event that says the default output may have changed triggers the same check. A
// changed output, a vanished output or server ends the session with the stopped and error
// notices; the thread then starts over on the default output of that moment, at once after
// a change, after a growing pause after a failure (a first connection that fails included),
// and gives up after a few failures in a row.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/notice_delivery.h"
#include "platform/loopback_source.h"

namespace halvex::audio {

// The stream format as the listener is told it: 16-bit PCM, channels interleaved.
struct WaveFormat {
    uint16_t formatTag = 1;  // PCM
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 16;
    bool operator==(const WaveFormat&) const = default;
};

// What the capture thread tells its listener; each call comes through the link's notice
// delivery.
class IPlaybackCaptureEvent {
public:
    virtual ~IPlaybackCaptureEvent() = default;
    // Capture runs; the thread polls at `periodMs`.
    virtual void onStarted(int periodMs) = 0;
    virtual void onStopped() = 0;
    virtual void onFormat(const WaveFormat& format) = 0;
    // One packet; the bytes are valid only during the call.
    virtual void onData(const uint8_t* bytes, size_t count) = 0;
    // Capture failed or the default output changed.
    virtual void onError() = 0;
};

struct CaptureTiming {
    // One packet's worth of sound; the poll period is half of it.
    std::chrono::milliseconds period{10};
    // Pause before the first restart after a failure; doubled for each further one.
    std::chrono::milliseconds firstRetry{250};
    // Failures in a row after which the thread gives up.
    int maxFailures = 5;
    // A session that captured this long ends a row of failures.
    std::chrono::milliseconds healthy{5000};
    // Whether a first connection that fails is retried too (the music mode, which may
    // start before the sound server at login); a one-off caller wants to know at once.
    bool retryFirst = true;
};

// The poll period of a device period given in 100-nanosecond units: half of it, in whole
// milliseconds.
constexpr int timerPeriodMs(int64_t devicePeriod100ns) {
    return static_cast<int>(devicePeriod100ns / 20000);
}

// Empty polls between two checks of the default output.
inline constexpr int kEmptyPollsPerCheck = 32;

class CaptureLink {
public:
    CaptureLink(platform::LoopbackFactory factory, NoticeDelivery& delivery,
                CaptureTiming timing = {});
    // Closes. Like Close, not from inside one of its own notices.
    ~CaptureLink();
    CaptureLink(const CaptureLink&) = delete;
    CaptureLink& operator=(const CaptureLink&) = delete;

    // Open, Start, Stop and Close are called from one thread, the one notices are
    // delivered on.
    // Takes the listener; succeeds at once when already opened.
    bool Open(IPlaybackCaptureEvent* listener);
    // Fails unless opened; succeeds at once while the thread runs. Otherwise starts the
    // thread and waits for its first try to reach the sound server and learn the default
    // output. A failed try is retried like every later failure (the thread runs on, and
    // Start succeeds) unless the timing says otherwise: then, as without any loopback
    // source, the thread is stopped and Start fails.
    bool Start();
    // Asks the thread to end, without waiting for it; clears the opened flag.
    void Stop();
    // Stops and waits for the thread. Not from inside one of the link's notices.
    void Close();

    bool opened() const { return opened_; }
    // The thread runs and has not been asked to stop or given up.
    bool hasThread() const { return owned_ && alive_.load(); }

    // For traces and tests: the output being captured (empty before the first session),
    // the sessions that reached capture, and the empty polls counted towards the next
    // check.
    std::string outputName() const;
    uint64_t sessions() const { return sessions_.load(); }
    // Why the last session could not start or ended with an error; empty when none did.
    std::string lastError() const;

private:
    enum class SessionEnd { NotStarted, Stopped, Failed, OutputChanged };
    enum class StartState { Pending, Started, Retrying, Failed };

    void run(std::stop_token stop);
    SessionEnd session(std::stop_token stop, bool first, std::chrono::milliseconds& captured);
    void signalStart(StartState state);
    bool notify(const std::function<void()>& notice, std::stop_token stop);
    // The default output's name still the captured one's? False also when it cannot be
    // read.
    bool sameOutput(platform::LoopbackSource& source, const std::string& name);
    void setError(const std::string& text);

    platform::LoopbackFactory factory_;
    NoticeDelivery& delivery_;
    CaptureTiming timing_;

    // The owning thread's.
    IPlaybackCaptureEvent* listener_ = nullptr;
    bool opened_ = false;
    bool owned_ = false;
    std::jthread thread_;

    std::atomic<bool> alive_{false};
    std::atomic<uint64_t> sessions_{0};
    mutable std::mutex mutex_;  // guards what follows
    std::condition_variable started_;
    StartState startState_ = StartState::Pending;
    std::string output_;
    std::string error_;

    // The capture thread's.
    std::vector<uint8_t> packet_;
    int emptyPolls_ = 0;
};

}  // namespace halvex::audio
