// Stand-ins for the sound server, the display and the user-interface thread, so that the
// capture link, the sampler and the audio command can be driven step by step.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_target.h"
#include "audio/capture_link.h"
#include "audio/notice_delivery.h"
#include "platform/loopback_source.h"
#include "platform/screen_grabber.h"

namespace halvex::audio::fakes {

// Retries and waits short enough for a fake server's failures to play out in moments.
inline constexpr CaptureTiming kFast{std::chrono::milliseconds(10), std::chrono::milliseconds(10),
                                     3, std::chrono::milliseconds(5000)};

// Waits until `done` holds; false after the time-out.
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));

// A sound server: its default output, what it delivers and how it fails. Every source the
// factory makes talks to it.
class FakeServer {
public:
    platform::LoopbackFactory factory();

    void setReachable(bool on);
    void setDefault(const std::string& name, uint32_t rate = 48000, uint16_t channels = 2);
    // Bytes for the open stream; a read takes at most one pushed piece.
    void push(std::vector<uint8_t> bytes);
    void pushPackets(int count, uint8_t value, size_t bytes);
    // The open stream fails; the server says its default may have changed.
    void failStream();
    void announceChange();

    bool waitFor(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        return waitUntil(done, timeout);
    }

    int connects() const;
    int nameQueries() const;
    std::vector<std::string> openedMonitors() const;
    bool drained() const;

private:
    friend class FakeSource;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool reachable_ = true;
    std::string default_ = "speakers";
    uint32_t rate_ = 48000;
    uint16_t channels_ = 2;
    std::deque<std::vector<uint8_t>> chunks_;
    bool failing_ = false;
    bool announced_ = false;
    int connects_ = 0;
    int nameQueries_ = 0;
    std::vector<std::string> opened_;
};

// Records every notice, in order, as text; data notices keep their bytes' size and first
// byte.
class RecordingListener : public IPlaybackCaptureEvent {
public:
    void onStarted(int periodMs) override { add("started " + std::to_string(periodMs)); }
    void onStopped() override { add("stopped"); }
    void onFormat(const WaveFormat& f) override {
        add("format " + std::to_string(f.channels) + " " + std::to_string(f.samplesPerSec) + " " +
            std::to_string(f.blockAlign) + " " + std::to_string(f.avgBytesPerSec) + " " +
            std::to_string(f.bitsPerSample));
    }
    void onData(const uint8_t* bytes, size_t count) override {
        add("data " + std::to_string(count) + " " + std::to_string(bytes[0]));
    }
    void onError() override {
        add("error");
        if (onErrorHook) {
            onErrorHook();
        }
    }
    std::vector<std::string> notices() const;
    size_t count(const std::string& prefix) const;
    void clear();
    std::function<void()> onErrorHook;

private:
    void add(std::string text);
    mutable std::mutex mutex_;
    std::vector<std::string> notices_;
};

// The user-interface thread: notices queue up and run on a thread of their own, while
// the worker waits; a worker asked to stop stops waiting, and a notice not yet started is
// then dropped. The thread can be held up to play a busy window.
class QueueDelivery : public NoticeDelivery {
public:
    QueueDelivery();
    ~QueueDelivery() override;
    bool deliver(const std::function<void()>& notice, std::stop_token stop) override;
    void hold(bool on);
    // Runs `task` on the queue's thread and waits for it.
    void run(const std::function<void()>& task);

private:
    struct Item;
    void serve(std::stop_token stop);
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<std::shared_ptr<Item>> items_;
    bool held_ = false;
    std::jthread thread_;
};

// A display of a fixed size whose pixels a function gives.
class FakeGrabber : public platform::ScreenGrabber {
public:
    struct Shared {
        std::mutex mutex;
        bool openFails = false;
        bool grabFails = false;
        int width = 400;
        int height = 300;
        std::function<uint32_t(int x, int y)> colour = [](int, int) { return 0u; };
        std::chrono::milliseconds grabTime{0};
        int grabs = 0;
        int pixelsRead = 0;
    };
    explicit FakeGrabber(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    static platform::ScreenGrabberFactory factory(std::shared_ptr<Shared> shared) {
        return [shared] { return std::make_unique<FakeGrabber>(shared); };
    }
    bool open(std::string& error) override;
    platform::MonitorRect primaryMonitor() override;
    bool grab(int x, int y, int width, int height) override;
    uint32_t pixel(int x, int y) const override;

private:
    std::shared_ptr<Shared> shared_;
    int x_ = 0;
    int y_ = 0;
};

// Records what reaches the main window.
class RecordingTarget : public AudioTarget {
public:
    void onSpectrum(const Spectrum& s) override;
    void onScreenColour(const ScreenColour& values) override;
    void onCaptureNotice(int notice) override;
    std::vector<Spectrum> spectra() const;
    std::vector<ScreenColour> colours() const;
    std::vector<int> notices() const;
    size_t spectrumCount() const;

private:
    mutable std::mutex mutex_;
    std::vector<Spectrum> spectra_;
    std::vector<ScreenColour> colours_;
    std::vector<int> notices_;
};

}  // namespace halvex::audio::fakes
