// Identity markers in device paths ("vid_", "pid_", "&mi_", "&col").
#pragma once

#include <string_view>

namespace halvex::link {

// Hexadecimal number after the first case-insensitive occurrence of `marker`; 0 when
// the marker is absent or followed by no hexadecimal digit.
int pathMarkerValue(std::string_view path, std::string_view marker);

inline int pathInterfaceNumber(std::string_view path) {
    return pathMarkerValue(path, "&mi_");
}
inline int pathCollectionNumber(std::string_view path) {
    return pathMarkerValue(path, "&col");
}
inline int pathVendorId(std::string_view path) {
    return pathMarkerValue(path, "vid_");
}
inline int pathProductId(std::string_view path) {
    return pathMarkerValue(path, "pid_");
}

}  // namespace halvex::link
