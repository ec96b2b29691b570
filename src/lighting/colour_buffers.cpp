#include "lighting/colour_buffers.h"

#include <algorithm>

namespace halvex::lighting {

void ColourBuffers::setChangeNotice(std::function<void()> notice) {
    notice_ = std::move(notice);
}

void ColourBuffers::armChangeNotice() {
    noticeArmed_.store(true, std::memory_order_release);
}

bool ColourBuffers::disarmChangeNotice() {
    return noticeArmed_.exchange(false, std::memory_order_acq_rel);
}

void ColourBuffers::noticeChange() {
    // One look at an atomic while nobody waits; the one writer that clears it tells.
    if (noticeArmed_.load(std::memory_order_relaxed) &&
        noticeArmed_.exchange(false, std::memory_order_acq_rel) && notice_) {
        notice_();
    }
}

void ColourBuffers::setLedCount(size_t count) {
    {
        const ChangeNotice notice(*this);
        std::lock_guard lock(colourLock_);
        frame_.colours.assign(count, KeyColour{});
        version_.fetch_add(1, std::memory_order_relaxed);
    }
    std::lock_guard lock(zoneLock_);
    zones_.assign(count, ZoneRecord{});
}

void ColourBuffers::setKeyColour(int index, uint32_t colour) {
    const ChangeNotice notice(*this);
    std::lock_guard lock(colourLock_);
    if (index >= 0 && static_cast<size_t>(index) < frame_.colours.size()) {
        frame_.colours[static_cast<size_t>(index)] = UnpackColour(colour);
        version_.fetch_add(1, std::memory_order_relaxed);
    }
}

uint32_t ColourBuffers::getKeyColour(int index) const {
    std::lock_guard lock(colourLock_);
    if (index < 0 || static_cast<size_t>(index) >= frame_.colours.size()) {
        return 0;
    }
    return PackColour(frame_.colours[static_cast<size_t>(index)]);
}

size_t ColourBuffers::copyColours(std::span<KeyColour> out) const {
    std::lock_guard lock(colourLock_);
    // Entries of a longer `out` past this count are left untouched.
    const size_t count = std::min(out.size(), frame_.colours.size());
    std::copy_n(frame_.colours.begin(), count, out.begin());
    return count;
}

void ColourBuffers::setZone(int led, const ZoneRecord& zone) {
    std::lock_guard lock(zoneLock_);
    if (led >= 0 && static_cast<size_t>(led) < zones_.size()) {
        zones_[static_cast<size_t>(led)] = zone;
    }
}

ZoneRecord ColourBuffers::zone(int led) const {
    std::lock_guard lock(zoneLock_);
    if (led < 0 || static_cast<size_t>(led) >= zones_.size()) {
        return {};
    }
    return zones_[static_cast<size_t>(led)];
}

}  // namespace halvex::lighting
