#include "lighting/preview_engine.h"

#include "platform/trace.h"

namespace halvex::lighting {

PreviewEngine::PreviewEngine(ColourBuffers& buffers, ModeLookup modes, std::string exitLine)
    : buffers_(buffers), modes_(modes), exitLine_(std::move(exitLine)) {}

PreviewEngine::~PreviewEngine() {
    stop();
}

void PreviewEngine::start() {
    if (thread_.joinable()) {
        return;
    }
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

void PreviewEngine::stop() {
    if (!thread_.joinable()) {
        return;
    }
    thread_.request_stop();  // wakes the condition wait
    thread_.join();
}

void PreviewEngine::setState(const LightingState& state) {
    {
        std::lock_guard lock(mutex_);
        state_ = state;
        woken_ = true;
    }
    changed_.notify_all();
}

LightingState PreviewEngine::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void PreviewEngine::restartEffect() {
    const LightingState state = this->state();
    const EffectMode& mode = modes_(state.mode);
    buffers_.withFrame([&](ColourBuffers::Frame& frame) {
        frame.anim.restart();
        frame.previewMode = state.mode;
        if (mode.init) {
            mode.init(state, frame.anim);
        }
    });
    wake();
}

void PreviewEngine::setPaused(bool paused) {
    {
        std::lock_guard lock(mutex_);
        paused_ = paused;
        woken_ = true;
    }
    changed_.notify_all();
}

void PreviewEngine::triggerKey(int key, int phase) {
    const LightingState state = this->state();
    const EffectMode& mode = modes_(state.mode);
    if (!mode.trigger) {
        return;
    }
    buffers_.withFrame(
        [&](ColourBuffers::Frame& frame) { mode.trigger(state, frame.anim, key, phase); });
    wake();
}

void PreviewEngine::wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    changed_.notify_all();
}

uint64_t PreviewEngine::steps() const {
    std::lock_guard lock(mutex_);
    return steps_;
}

bool PreviewEngine::step(const LightingState& state, const EffectMode& mode, uint64_t ticks) {
    return buffers_.withFrame([&](ColourBuffers::Frame& frame) {
        frame.previewMode = state.mode;
        frame.anim.ticks = ticks;
        return mode.step ? mode.step(state, frame.anim, frame.colours) : false;
    });
}

void PreviewEngine::run(std::stop_token stop) {
    uint64_t ticks = 0;      // ticks since the thread started
    unsigned counted = 0;    // ticks since the last step
    bool moving = true;      // the effect changes by itself
    auto next = Clock::now();
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        if (paused_ || !moving) {
            // Nothing to do until something changes: no wake-ups at all meanwhile.
            changed_.wait(lock, stop, [this, &moving] { return !paused_ && (moving || woken_); });
            if (stop.stop_requested()) {
                break;
            }
            next = Clock::now();
        } else {
            // Sleep to the next tick; an input cuts the sleep short.
            changed_.wait_until(lock, stop, next, [this] { return woken_; });
            if (stop.stop_requested()) {
                break;
            }
        }
        const auto now = Clock::now();
        bool due = woken_;  // a change shows at once
        if (now >= next) {
            const auto elapsed = (now - next) / kTick + 1;
            ticks += static_cast<uint64_t>(elapsed);
            counted += static_cast<unsigned>(elapsed);
            next += elapsed * kTick;
        }
        if (paused_) {
            continue;
        }
        const LightingState state = state_;
        const EffectMode& mode = modes_(state.mode);
        const uint8_t threshold = mode.thresholds[std::min<size_t>(state.speed, 4)];
        if (counted >= threshold) {
            due = true;
        }
        if (!due) {
            continue;
        }
        woken_ = false;
        counted = 0;
        lock.unlock();
        moving = step(state, mode, ticks);
        lock.lock();
        ++steps_;
    }
    lock.unlock();
    trace::line(trace::Category::Lighting, exitLine_);
}

}  // namespace halvex::lighting
