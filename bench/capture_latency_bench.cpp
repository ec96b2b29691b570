// Capture latency on a private PulseAudio server: from the first sample of a tone written
// into a playback stream (10 ms target latency) that played silence before, to the first
// change of the keyboard's band levels, and to the first hand-over of that change to the
// keyboard (every third spectrum). Each iteration is one tone onset after half a second of
// silence; the time reported is the latency to the band change. Silence brings no
// spectra, so the levels only see the change from the last tone: the iterations alternate
// between two tones in different bands (1500 Hz, bin 16, band 3; 2437.5 Hz, bin 26,
// band 5).
#include <benchmark/benchmark.h>
#include <pulse/simple.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <numbers>
#include <optional>
#include <thread>
#include <vector>

#include "audio/audio_bands.h"
#include "audio/capture_link.h"
#include "audio/spectrum_analysis.h"
#include "platform/loopback_source.h"
#include "support/private_pulse.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
constexpr int kRate = 48000;
constexpr size_t kChunkFrames = kRate / 200;  // 5 ms

// Plays 5 ms chunks of silence or of a tone, as told.
class Player {
public:
    explicit Player(const std::string& server) {
        const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 2};
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = static_cast<uint32_t>(kRate / 100 * 4);  // 10 ms
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(-1);
        int error = 0;
        stream_ = pa_simple_new(server.c_str(), "bench", PA_STREAM_PLAYBACK, "halvex_a", "tone",
                                &spec, nullptr, &attr, &error);
        if (stream_) {
            thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
        }
    }
    ~Player() {
        if (thread_.joinable()) {
            thread_.request_stop();
            thread_.join();
        }
        if (stream_) {
            pa_simple_free(stream_);
        }
    }
    bool ok() const { return stream_ != nullptr; }
    // Switches to the tone; the time its first sample was handed to the stream.
    Clock::time_point startTone(double frequency) {
        std::unique_lock lock(mutex_);
        tone_ = true;
        frequency_ = frequency;
        written_ = false;
        changed_.wait(lock, [this] { return written_; });
        return toneAt_;
    }
    void stopTone() {
        std::lock_guard lock(mutex_);
        tone_ = false;
    }
    double latencyMs() const { return latency_.load(); }

private:
    void run(std::stop_token stop) {
        std::vector<int16_t> chunk(2 * kChunkFrames);
        size_t n = 0;
        while (!stop.stop_requested()) {
            bool tone = false;
            double frequency = 0;
            {
                std::lock_guard lock(mutex_);
                tone = tone_;
                frequency = frequency_;
            }
            for (size_t i = 0; i < kChunkFrames; ++i, ++n) {
                const double v =
                    tone ? 300 * std::sin(2 * std::numbers::pi * frequency * double(n) / kRate) : 0;
                chunk[2 * i] = chunk[2 * i + 1] = static_cast<int16_t>(v);
            }
            const auto before = Clock::now();
            int error = 0;
            // Blocks while the stream's buffer is full: the loop keeps real time.
            pa_simple_write(stream_, chunk.data(), chunk.size() * 2, &error);
            if (tone) {
                std::lock_guard lock(mutex_);
                if (!written_) {
                    written_ = true;
                    toneAt_ = before;
                    changed_.notify_all();
                }
            }
            latency_.store(static_cast<double>(pa_simple_get_latency(stream_, &error)) / 1000.0);
        }
    }

    pa_simple* stream_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool tone_ = false;
    double frequency_ = 0;
    bool written_ = false;
    Clock::time_point toneAt_;
    std::atomic<double> latency_{0};
    std::jthread thread_;
};

// The program's path from a packet to the keyboard, on the capture thread.
class Listener final : public halvex::audio::IPlaybackCaptureEvent,
                       private halvex::audio::BandLevelSink {
public:
    void onStarted(int) override {}
    void onStopped() override {}
    void onFormat(const halvex::audio::WaveFormat&) override {}
    void onError() override {}
    void onData(const uint8_t* bytes, size_t count) override {
        analyser_.analyseBytes(std::span<const uint8_t>(bytes, count), spectrum_);
        const auto levels = bands_.keyboardLevels();
        const std::vector<int> before(levels.begin(), levels.end());
        const int kinds[] = {halvex::audio::kKindKeyboard};
        bands_.update(spectrum_, kinds, *this);
        std::lock_guard lock(mutex_);
        if (waiting_ && !changedAt_ && !std::equal(before.begin(), before.end(), levels.begin())) {
            changedAt_ = Clock::now();
        }
        changed_.notify_all();
    }
    void arm() {
        std::lock_guard lock(mutex_);
        waiting_ = true;
        changedAt_.reset();
        handedAt_.reset();
    }
    // The band change and the hand-over, or nothing after the time-out.
    bool wait(Clock::time_point& changed, Clock::time_point& handed) {
        std::unique_lock lock(mutex_);
        const bool ok = changed_.wait_for(lock, 2s, [this] { return changedAt_ && handedAt_; });
        waiting_ = false;
        if (ok) {
            changed = *changedAt_;
            handed = *handedAt_;
        }
        return ok;
    }

private:
    void keyboardLevels(const int* values, int) override {
        std::lock_guard lock(mutex_);
        if (waiting_ && !handedAt_ && !std::equal(handed_.begin(), handed_.end(), values)) {
            handedAt_ = Clock::now();
        }
        std::copy(values, values + handed_.size(), handed_.begin());
    }
    void mouseLevels(const int*, int) override {}

    halvex::audio::SpectrumAnalyser analyser_;
    halvex::audio::Spectrum spectrum_{};
    halvex::audio::AudioBands bands_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool waiting_ = false;
    std::array<int, halvex::audio::kKeyboardBands> handed_{};
    std::optional<Clock::time_point> changedAt_;
    std::optional<Clock::time_point> handedAt_;
};

void BM_CaptureLatency(benchmark::State& state) {
    halvex::test::PrivatePulse pulse;
    if (!pulse.available()) {
        state.SkipWithError(pulse.reason().c_str());
        return;
    }
    Player player(pulse.server());
    if (!player.ok()) {
        state.SkipWithError("no playback stream");
        return;
    }
    halvex::audio::DirectDelivery direct;
    Listener listener;
    halvex::audio::CaptureLink link(halvex::platform::makePulseLoopbackSource, direct);
    if (!link.Open(&listener) || !link.Start()) {
        state.SkipWithError("no capture");
        return;
    }
    std::this_thread::sleep_for(500ms);
    double handOver = 0;
    double playback = 0;
    int measured = 0;
    for (auto _ : state) {
        listener.arm();
        const auto toneAt = player.startTone(measured % 2 ? 2437.5 : 1500);
        Clock::time_point changed;
        Clock::time_point handed;
        if (!listener.wait(changed, handed)) {
            state.SkipWithError("the tone was not heard");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(changed - toneAt).count());
        handOver += std::chrono::duration<double, std::milli>(handed - toneAt).count();
        playback += player.latencyMs();
        ++measured;
        player.stopTone();
        std::this_thread::sleep_for(500ms);
    }
    link.Close();
    if (measured > 0) {
        state.counters["to_keyboard_ms"] = handOver / measured;
        state.counters["playback_latency_ms"] = playback / measured;
    }
}
BENCHMARK(BM_CaptureLatency)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
