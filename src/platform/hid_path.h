// Device paths name one top-level collection of one interface:
// "/dev/hidraw3#vid_320f&pid_5055&mi_01&col04".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace halvex::platform {

// `interfaceNumber` < 0 leaves out "&mi_"; `collection` 0 leaves out "&col" (an
// interface with a single top-level collection).
std::string formatHidPath(std::string_view node, uint16_t vendorId, uint16_t productId,
                          int interfaceNumber, int collection);

// The node part of a path (before '#'); the whole path when it has no '#'.
std::string_view hidPathNode(std::string_view path);

// Number of the collection in a path (after "&col"), 0 when absent.
int hidPathCollection(std::string_view path);

}  // namespace halvex::platform
