// The interface slots: one per catalogue row. The discovery thread claims and frees
// slots; the UI thread reads them. A mutex guards every access, and readers get copies.
#pragma once

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "link/catalogue.h"

namespace halvex::link {

class SlotList {
public:
    // All rows of the interface table, free.
    SlotList();

    size_t size() const { return kInterfaceRowCount; }
    // A copy of slot `index`; an empty record for an index out of range.
    InterfaceSlot slot(int index) const;
    bool isFree(int index) const;
    bool anyFree() const;
    // Is there a free slot with these path values?
    bool hasFree(int vendorId, int productId, int interfaceNumber, int collection) const;
    // Claims the first free slot with all six values for `path`; its index, or -1.
    int claim(int vendorId, int productId, int interfaceNumber, int collection, int usagePage,
              int usage, const std::string& path);
    // Frees a slot: not connected, empty path.
    void release(int index);
    // Indexes and paths of the connected slots, in slot order.
    std::vector<std::pair<int, std::string>> connected() const;

private:
    static bool freeLocked(const InterfaceSlot& s) { return !s.connected && s.path.empty(); }

    mutable std::mutex mutex_;
    std::array<InterfaceSlot, kInterfaceRowCount> slots_;
};

}  // namespace halvex::link
