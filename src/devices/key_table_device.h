// What a device with a key table and on-board macros does (keyboards and mice): the
// main window's apply and restore actions reach these through it.
#pragma once

#include <vector>

#include "profile/profile_records.h"

namespace halvex::devices {

class KeyTableDevice {
public:
    virtual ~KeyTableDevice() = default;

    // Keys whose macro no longer exists get their defaults back.
    virtual void reconcileMacros() = 0;
    // Macro indexes the current key list uses, in the order the macro image holds them.
    virtual std::vector<int> usedMacros() = 0;
    virtual int writeKeyTable(int layer, std::vector<profile::KeyRecord> keys) = 0;
    // Writes the current profile's key list.
    virtual int prepareKeyTable(int layer) = 0;
    virtual int writeMacros(const std::vector<int>& macros) = 0;
};

}  // namespace halvex::devices
