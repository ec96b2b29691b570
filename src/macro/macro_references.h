// Key assignments refer to a macro by its place in the device's macro list, so deleting a
// macro renumbers them in every profile of the device.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "profile/profile_records.h"

namespace halvex::macro {

// Whether a key's current code plays macro `index`.
bool RefersToMacro(std::span<const profile::KeyRecord> keys, int index);

// After macro `deleted` is removed: a key assigned to it gets its default back, one
// assigned to a later macro moves down by one. Returns whether any key changed.
bool RenumberAfterDelete(std::vector<profile::KeyRecord>& keys, int deleted);

struct RenumberedProfiles {
    std::vector<std::string> changed;  // the profile files rewritten
    std::vector<std::string> failed;   // files that changed but could not be written
};

// Renumbers the key lists of the profile files at `paths` (device entry 0) and saves each
// changed one. `defaultPath` is the default profile of the device, used for a file that has
// no usable entry.
RenumberedProfiles RenumberProfilesAfterDelete(std::span<const std::string> paths,
                                               const std::string& defaultPath, int deleted);

}  // namespace halvex::macro
