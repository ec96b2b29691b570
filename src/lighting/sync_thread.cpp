#include "lighting/sync_thread.h"

#include "platform/guarded.h"
#include "platform/trace.h"

namespace halvex::lighting {

namespace {

uint64_t steadyMs(SyncLightingThread::Clock::time_point t) {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
}

}  // namespace

SyncLightingThread::SyncLightingThread(const SyncParameters& parameters)
    : parameters_(parameters) {}

SyncLightingThread::~SyncLightingThread() {
    stop();
}

void SyncLightingThread::setTargets(std::vector<SyncTarget*> targets) {
    {
        std::lock_guard lock(targetsLock_);
        // The list holds plain pointers, so targets must outlive their place in it. Sending holds
        // the same lock, so once this swap is done the thread no longer uses the old list.
        targets_ = std::move(targets);
    }
    wake();
}

void SyncLightingThread::start() {
    if (thread_.joinable()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        counted_ = 0;
    }
    thread_ = std::jthread([this](std::stop_token stop) {
        platform::runGuarded(trace::Category::Lighting, "synchronised lighting",
                             [&] { run(stop); });
    });
}

void SyncLightingThread::stop() {
    if (!thread_.joinable()) {
        return;
    }
    thread_.request_stop();  // cuts the waits short
    thread_.join();
}

void SyncLightingThread::wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    changed_.notify_all();
}

bool SyncLightingThread::anyFollowing() const {
    std::lock_guard lock(targetsLock_);
    for (const SyncTarget* target : targets_) {
        if (target->followsSync()) {
            return true;
        }
    }
    return false;
}

void SyncLightingThread::sendSyncColour(const SyncColour& colour) {
    std::lock_guard lock(targetsLock_);
    for (SyncTarget* target : targets_) {
        if (!target->followsSync()) {
            continue;
        }
        const int zones = target->zoneCount();
        for (int zone = 0; zone < zones; ++zone) {
            target->setZoneColour(zone, colour);
        }
    }
}

bool SyncLightingThread::advance(uint64_t elapsed, uint64_t nowMs) {
    std::optional<SyncColour> colour;
    {
        std::lock_guard lock(mutex_);
        const SyncSettings settings = parameters_.load();
        counted_ += elapsed;
        // Settings are read afresh on each pass, so with five ticks counted, going from speed
        // level 0 (8) to 2 (4) steps at once.
        if (counted_ < SyncStepCount(settings)) {
            return false;
        }
        counted_ = 0;
        colour = SyncStep(settings, state_, nowMs);
    }
    steps_.fetch_add(1);
    // Sent after mutex_ is released, so a slow device does not hold up wake or effectState.
    if (colour) {
        sendSyncColour(*colour);
    }
    return true;
}

SyncEffectState SyncLightingThread::effectState() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void SyncLightingThread::run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    auto next = Clock::now() + kTick;
    while (!stop.stop_requested()) {
        passes_.fetch_add(1);
        lock.unlock();
        const bool any = anyFollowing();
        lock.lock();
        // A wake that came while the lock was open has left woken_ set, so the wait below returns
        // at once.
        if (!any) {
            // Nobody follows: one look a second, or sooner when a device joins.
            changed_.wait_for(lock, stop, kIdleCheck, [this] { return woken_; });
            woken_ = false;
            next = Clock::now() + kTick;
            continue;
        }
        // Sleep to the next tick; only stopping cuts it short.
        changed_.wait_until(lock, stop, next, [] { return false; });
        if (stop.stop_requested()) {
            break;
        }
        woken_ = false;
        const auto now = Clock::now();
        uint64_t elapsed = 0;
        if (now >= next) {
            // Counts the due tick plus whole ones missed: two and a half ticks late gives 3, and
            // next moves to half a tick ahead.
            elapsed = static_cast<uint64_t>((now - next) / kTick) + 1;
            next += static_cast<Clock::rep>(elapsed) * kTick;
        }
        lock.unlock();
        advance(elapsed, steadyMs(now));
        lock.lock();
    }
    lock.unlock();
    trace::line(trace::Category::Lighting, "同步灯光线程设定退出");
}

}  // namespace halvex::lighting
