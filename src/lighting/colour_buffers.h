// A device's lighting buffers shared between its preview thread and the user-interface
// thread: the per-key colour list with the state the preview carries from frame to frame
// (guarded by the colour-list lock), and the zone records (guarded by the zone lock).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include "lighting/animation_state.h"
#include "lighting/key_colour.h"

namespace halvex::lighting {

class ColourBuffers {
public:
    // What the colour-list lock guards.
    struct Frame {
        std::vector<KeyColour> colours;  // one entry per LED (the keyboard's: per UI key)
        AnimationState anim;
        uint8_t previewMode = 0;  // the mode the preview runs
    };

    // Sizes the colour list and the zone records for `count` LEDs and clears them, also
    // when the count does not change.
    void setLedCount(size_t count);

    // One entry of the colour list in its 32-bit form; indexes outside the list are
    // ignored (reading gives 0).
    void setKeyColour(int index, uint32_t colour);
    uint32_t getKeyColour(int index) const;
    // Copies as much of the colour list as fits into `out`; returns the count copied.
    // Allocates nothing, so a frame timer can call it every tick.
    size_t copyColours(std::span<KeyColour> out) const;

    // Zone records; LEDs outside the list are ignored (reading gives an empty record).
    void setZone(int led, const ZoneRecord& zone);
    ZoneRecord zone(int led) const;

    // Runs `f` on the frame (or the zone records) under its lock. Through the non-const
    // form the frame counts as changed.
    template <typename F>
    decltype(auto) withFrame(F&& f) {
        const ChangeNotice notice(*this);  // given once the lock is released
        std::lock_guard lock(colourLock_);
        version_.fetch_add(1, std::memory_order_relaxed);
        return f(frame_);
    }
    template <typename F>
    decltype(auto) withFrame(F&& f) const {
        std::lock_guard lock(colourLock_);
        return f(static_cast<const Frame&>(frame_));
    }
    template <typename F>
    decltype(auto) withZones(F&& f) {
        std::lock_guard lock(zoneLock_);
        return f(std::span<ZoneRecord>(zones_));
    }

    // Grows with every change of the colour list; a page redraws only when it moved.
    uint64_t version() const { return version_.load(std::memory_order_relaxed); }

    // A page that stopped looking for changes (nothing moved for a while) is told of the
    // next one: `notice` runs once, on the thread that made it, after armChangeNotice().
    // Set before other threads use the buffers; the notice must not block.
    void setChangeNotice(std::function<void()> notice);
    void armChangeNotice();
    // True when the notice was still armed (it will not run for this arming).
    bool disarmChangeNotice();

private:
    class ChangeNotice {
    public:
        explicit ChangeNotice(ColourBuffers& buffers) : buffers_(buffers) {}
        ~ChangeNotice() { buffers_.noticeChange(); }
        ChangeNotice(const ChangeNotice&) = delete;
        ChangeNotice& operator=(const ChangeNotice&) = delete;

    private:
        ColourBuffers& buffers_;
    };
    void noticeChange();

    std::atomic<bool> noticeArmed_{false};
    std::function<void()> notice_;
    std::atomic<uint64_t> version_{0};
    mutable std::mutex colourLock_;
    Frame frame_;
    mutable std::mutex zoneLock_;
    std::vector<ZoneRecord> zones_;
};

}  // namespace halvex::lighting
