// The outer shape of profile files: an object whose "Device" array holds one profile entry
// per device index.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <filesystem>

namespace halvex::profile {

// Device[index] of a profile document; null when the document has no such element.
const Json::Value& DeviceEntryOf(const Json::Value& document, int32_t index);

// Sets Device[index] of `document` to `entry`, keeping every other member and element.
// Returns false when part of the old document had to be dropped to make room: a root
// that is not an object, or a "Device" member that is not an array.
bool PlaceDeviceEntry(Json::Value& document, Json::ArrayIndex index, const Json::Value& entry);

// Moves a profile file that is about to be rebuilt out of the way, to "<name>.unreadable"
// (or "<name>.unreadable-2", "-3", ... when taken). True when it was moved, with the new
// path in `keptAs`.
bool KeepUnreadableFile(const std::filesystem::path& path, std::filesystem::path& keptAs);

}  // namespace halvex::profile
