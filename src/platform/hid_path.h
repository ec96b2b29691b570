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

// What a path says. Markers ("vid_", "pid_", "&mi_", "&col") are read only from the
// identity part after '#', case-insensitively, as hexadecimal numbers of at most seven
// digits; an absent marker, or one followed by no digit, gives 0.
struct HidPathParts {
    std::string_view node;     // before '#'; the whole path when it has no '#'
    bool hasIdentity = false;  // the path has a '#' part
    int vendorId = 0;
    int productId = 0;
    int interfaceNumber = 0;
    int collection = 0;
};

// The parts view into `path`, which must outlive them.
HidPathParts parseHidPath(std::string_view path);

}  // namespace halvex::platform
