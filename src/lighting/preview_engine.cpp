/*
 * Runs one lighting effect on its own thread, turning settings, key presses and elapsed ticks into
 * colour frames. Inputs change the settings under mutex_ or the animation under the colour
 * buffers' lock, then set woken_ and notify. The loop in run wakes and calls advance, which steps
 * the mode, lets the hook draw over it and records whether either still moves; that answer decides
 * between sleeping to the next tick and waiting for an input. An engine begins paused, so nothing
 * steps until setPaused(false). Each path here releases mutex_ before entering withFrame.
 */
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
    // After the join thread_ is no longer joinable, so start can run again and a second stop does
    // nothing. The engine's own thread must not get here, since it would be joining itself.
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
    {
        // The effect's own clock starts again with it.
        std::lock_guard lock(mutex_);
        // advance subtracts this, so an effect restarted at tick 500 sees 0 there and 8 at tick
        // 508.
        restartTick_ = ticks_;
    }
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

bool PreviewEngine::moving() const {
    std::lock_guard lock(mutex_);
    return moving_;
}

bool PreviewEngine::advance(uint64_t elapsed) {
    std::unique_lock lock(mutex_);
    ticks_ += elapsed;
    counted_ += elapsed;
    if (paused_) {
        return false;
    }
    const LightingState state = state_;
    const EffectMode& mode = modes_(state.mode);
    const uint8_t threshold = mode.thresholds[std::min<size_t>(state.speed, 4)];
    // A change shows at once; otherwise the mode's pace.
    const bool due = woken_ || counted_ >= threshold;
    // Between steps only a hook that keeps changing runs.
    if (!due && !hookMoving_) {
        return false;
    }
    if (due) {
        // Cleared before the lock is released, so an input that arrives during the step sets it
        // again and gets a step of its own.
        woken_ = false;
        counted_ = 0;
    }
    const uint64_t ticks = ticks_ - restartTick_;
    // A pass that runs the hook alone keeps the last step's answer.
    bool stepMoving = stepMoving_;
    lock.unlock();
    // The step and the hook run under the colour-list lock only.
    const bool hookMoving = buffers_.withFrame([&](ColourBuffers::Frame& frame) {
        frame.anim.ticks = ticks;
        if (due) {
            frame.previewMode = state.mode;
            stepMoving = mode.step ? mode.step(state, frame.anim, frame.colours) : false;
        }
        return hook_ ? hook_(state, frame) : false;
    });
    lock.lock();
    stepMoving_ = stepMoving;
    hookMoving_ = hookMoving;
    moving_ = stepMoving || hookMoving;
    if (due) {
        ++steps_;
    }
    return due;
}

void PreviewEngine::run(std::stop_token stop) {
    auto next = Clock::now();
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        uint64_t elapsed = 0;
        // An input does not end a pause: woken_ stays set, and the first pass after resuming steps
        // at once.
        if (paused_ || !moving_) {
            // Nothing to do until something changes: no wake-ups at all meanwhile.
            changed_.wait(lock, stop, [this] { return !paused_ && (moving_ || woken_); });
            // The deadline starts afresh, so time spent asleep is not made up as missed ticks.
            next = Clock::now() + kTick;
        } else {
            // Sleep to the next tick; an input cuts the sleep short.
            changed_.wait_until(lock, stop, next, [this] { return woken_; });
            const auto now = Clock::now();
            if (now >= next) {
                // Whole ticks missed plus the one due: 40 ms late at 15.625 ms a tick gives 2 + 1
                // = 3, and next lands 6.875 ms after now.
                elapsed = static_cast<uint64_t>((now - next) / kTick) + 1;
                next += static_cast<Clock::rep>(elapsed) * kTick;
            }
        }
        if (stop.stop_requested()) {
            break;
        }
        lock.unlock();
        advance(elapsed);
        lock.lock();
    }
    lock.unlock();
    trace::line(trace::Category::Lighting, exitLine_);
}

}  // namespace halvex::lighting
