// The synchronised-lighting thread: while at least one device follows the synchronised
// effect it steps the effect at the pace its speed sets and hands the colour to every
// following device; while none does it looks once a second.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "lighting/sync_effect.h"

namespace halvex::lighting {

// A device as the thread sees it. Called on the thread, while the device's owner changes
// the device on its own thread: implementations make these safe to call from there.
class SyncTarget {
public:
    virtual ~SyncTarget() = default;
    // Connected and taking part in the synchronised effect.
    virtual bool followsSync() const = 0;
    virtual int zoneCount() const = 0;
    virtual void setZoneColour(int zone, const SyncColour& colour) = 0;
};

class SyncLightingThread {
public:
    using Clock = std::chrono::steady_clock;
    // The tick the speed counts are counted in: the preview's 1/64 s.
    static constexpr Clock::duration kTick =
        std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(15625));
    static constexpr std::chrono::milliseconds kIdleCheck{1000};

    explicit SyncLightingThread(const SyncParameters& parameters);
    ~SyncLightingThread();
    SyncLightingThread(const SyncLightingThread&) = delete;
    SyncLightingThread& operator=(const SyncLightingThread&) = delete;

    // The devices, in the order the colour goes to them. The targets must stay alive until
    // they are replaced or the thread is stopped.
    void setTargets(std::vector<SyncTarget*> targets);

    // Starting twice keeps the running thread. Stopping cuts every wait short and joins.
    void start();
    void stop();
    bool running() const { return thread_.joinable(); }
    // A device began to follow: look at once rather than at the next idle check.
    void wake();

    bool anyFollowing() const;
    // Every zone of every following device takes `colour`.
    void sendSyncColour(const SyncColour& colour);
    // One pass after `elapsed` ticks at `nowMs` (steady milliseconds): steps the effect
    // once the speed's count of ticks is reached and sends the colour. Returns whether it
    // stepped. The thread calls it; tests call it without starting one.
    bool advance(uint64_t elapsed, uint64_t nowMs);

    // For tests and benchmarks: passes of the loop (each idle check and each tick), steps
    // run, and the effect's state.
    uint64_t passes() const { return passes_.load(); }
    uint64_t steps() const { return steps_.load(); }
    SyncEffectState effectState() const;

private:
    void run(std::stop_token stop);

    const SyncParameters& parameters_;

    mutable std::mutex targetsLock_;
    std::vector<SyncTarget*> targets_;

    mutable std::mutex mutex_;  // guards what follows, and is the condition's
    std::condition_variable_any changed_;
    bool woken_ = false;
    SyncEffectState state_;
    uint64_t counted_ = 0;  // ticks since the last step

    std::atomic<uint64_t> passes_{0};
    std::atomic<uint64_t> steps_{0};
    std::jthread thread_;
};

}  // namespace halvex::lighting
