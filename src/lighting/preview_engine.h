// A device's preview thread: it advances the current lighting effect at the pace its
// speed sets, writing the colour list under the colour-list lock. It sleeps while the
// device is away or another program drives the lighting, and while the effect shows a
// frame that only a new input would change.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "lighting/colour_buffers.h"
#include "lighting/effect_mode.h"
#include "lighting/lighting_state.h"

namespace halvex::lighting {

class PreviewEngine {
public:
    using ModeLookup = const EffectMode& (*)(int mode);
    // Lays what the effect does not draw over each frame (lighting zones), under the
    // colour-list lock; returns whether that part changes by itself.
    using FrameHook = std::function<bool(const LightingState& state, ColourBuffers::Frame& frame)>;
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kTick =
        std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(15625));

    // `exitLine` is traced when the thread ends.
    PreviewEngine(ColourBuffers& buffers, ModeLookup modes, std::string exitLine);
    ~PreviewEngine();
    PreviewEngine(const PreviewEngine&) = delete;
    PreviewEngine& operator=(const PreviewEngine&) = delete;

    // Starting twice keeps the running thread. Stopping ends the thread at once (it only
    // ever waits on its condition) and waits for it.
    void start();
    void stop();
    // Runs `hook` on every pass, also between the effect's steps. Set it before start().
    void setFrameHook(FrameHook hook) { hook_ = std::move(hook); }
    bool running() const { return thread_.joinable(); }

    // The settings the effect runs with; the next step uses them at once.
    void setState(const LightingState& state);
    LightingState state() const;
    // Starts the effect over: its animation state is cleared and its initialiser run.
    void restartEffect();
    // While paused (device away, lighting driven by another program) nothing steps.
    void setPaused(bool paused);
    // A key press (phase 1) or release (phase 2) for the reactive effects.
    void triggerKey(int key, int phase);
    // An input inside the frame changed (audio or screen values): step again soon.
    void wake();

    // Steps run since start; for tests and benchmarks.
    uint64_t steps() const;

    // One pass of the thread's loop after `elapsed` ticks (0: woken by an input): steps
    // when the mode's threshold for the speed is reached or an input changed, and runs the
    // frame hook. Returns whether a step ran. The thread calls it; tests call it without
    // starting one.
    bool advance(uint64_t elapsed);
    // The effect changes by itself (the last step said so).
    bool moving() const;

private:
    void run(std::stop_token stop);

    ColourBuffers& buffers_;
    ModeLookup modes_;
    std::string exitLine_;
    FrameHook hook_;

    mutable std::mutex mutex_;  // guards what follows, and is the condition's
    std::condition_variable_any changed_;
    LightingState state_;
    bool paused_ = true;
    bool woken_ = false;        // an input changed since the last step
    bool moving_ = true;        // the frame changes by itself: the last step or the hook said so
    bool stepMoving_ = true;    // what the last step said
    bool hookMoving_ = false;   // what the hook said last
    uint64_t ticks_ = 0;        // ticks counted since the engine was made
    uint64_t restartTick_ = 0;  // ticks_ when the effect last started over
    uint64_t counted_ = 0;      // ticks since the last step
    uint64_t steps_ = 0;

    std::jthread thread_;
};

}  // namespace halvex::lighting
