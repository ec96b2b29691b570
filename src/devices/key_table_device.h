// What a device with a key table and on-board macros does (keyboards and mice): the
// main window's apply and restore actions reach these through it.
#pragma once

#include <functional>
#include <vector>

#include "devices/transfer_queue.h"
#include "profile/profile_records.h"

namespace halvex::devices {

class KeyTableDevice {
public:
    virtual ~KeyTableDevice() = default;

    // Keys whose macro no longer exists get their defaults back.
    virtual void reconcileMacros() = 0;
    // Macro indexes the current key list uses, in the order the macro image holds them.
    virtual std::vector<int> usedMacros() = 0;
    // The writes go to the device's worker: 1 when on their way, 0 when nothing can be
    // sent; `done` hears the link result.
    virtual int writeKeyTable(int layer, std::vector<profile::KeyRecord> keys,
                              LinkResult done = {}) = 0;
    // Writes the current profile's key list.
    virtual int prepareKeyTable(int layer, LinkResult done = {}) = 0;
    // `done` hears the macro result (0 written or nothing to write, -1 the image could
    // not be made, above 0 the bytes by which it does not fit) and the link result.
    using MacrosDone = std::function<void(int result, int linkResult)>;
    virtual void writeMacros(const std::vector<int>& macros, MacrosDone done = {}) = 0;
};

}  // namespace halvex::devices
