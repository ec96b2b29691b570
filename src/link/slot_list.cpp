/*
 * Tracks which catalogue rows are in use, in a private copy of the interface table. A claim marks
 * the first matching free row and stores its path, and the returned index then identifies the slot
 * until release empties it again. Each method that touches the rows takes the mutex for its whole
 * run.
 */
#include "link/slot_list.h"

namespace halvex::link {

SlotList::SlotList() : slots_(interfaceTable()) {}

InterfaceSlot SlotList::slot(int index) const {
    std::lock_guard lock(mutex_);
    if (index < 0 || static_cast<size_t>(index) >= slots_.size()) {
        return {};
    }
    return slots_[static_cast<size_t>(index)];
}

bool SlotList::isFree(int index) const {
    std::lock_guard lock(mutex_);
    return index >= 0 && static_cast<size_t>(index) < slots_.size() &&
           freeLocked(slots_[static_cast<size_t>(index)]);
}

bool SlotList::anyFree() const {
    std::lock_guard lock(mutex_);
    for (const auto& s : slots_) {
        if (freeLocked(s)) {
            return true;
        }
    }
    return false;
}

// Usage page and usage are not compared here, and the lock is dropped on return, so true does not
// promise that a later claim succeeds.
bool SlotList::hasFree(int vendorId, int productId, int interfaceNumber, int collection) const {
    std::lock_guard lock(mutex_);
    for (const auto& s : slots_) {
        if (freeLocked(s) && s.vendorId == vendorId && s.productId == productId &&
            s.interfaceNumber == interfaceNumber && s.collection == collection) {
            return true;
        }
    }
    return false;
}

int SlotList::claim(int vendorId, int productId, int interfaceNumber, int collection, int usagePage,
                    int usage, const std::string& path) {
    std::lock_guard lock(mutex_);
    // Identical rows fill in table order: with rows 4 and 9 alike and free, the first claim gets 4
    // and the second 9.
    for (size_t i = 0; i < slots_.size(); ++i) {
        auto& s = slots_[i];
        if (freeLocked(s) && s.vendorId == vendorId && s.productId == productId &&
            s.interfaceNumber == interfaceNumber && s.collection == collection &&
            s.usagePage == usagePage && s.usage == usage) {
            s.connected = 1;
            s.path = path;
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Only the connection state is reset; the catalogue values stay, so the row can be claimed again.
void SlotList::release(int index) {
    std::lock_guard lock(mutex_);
    if (index >= 0 && static_cast<size_t>(index) < slots_.size()) {
        slots_[static_cast<size_t>(index)].connected = 0;
        slots_[static_cast<size_t>(index)].path.clear();
    }
}

std::vector<std::pair<int, std::string>> SlotList::connected() const {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<int, std::string>> out;
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].connected) {
            out.emplace_back(static_cast<int>(i), slots_[i].path);
        }
    }
    return out;
}

}  // namespace halvex::link
