/*
 * Finds a marker such as "pid_" in a device path without regard to ASCII letter case and turns the
 * hexadecimal digits behind it into a number.
 */
#include "link/device_path.h"

namespace halvex::link {

namespace {

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

int hexDigit(char c) {
    c = lower(c);
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

}  // namespace

int pathMarkerValue(std::string_view path, std::string_view marker) {
    if (marker.empty() || path.size() < marker.size()) {
        return 0;
    }
    for (size_t at = 0; at + marker.size() <= path.size(); ++at) {
        size_t i = 0;
        while (i < marker.size() && lower(path[at + i]) == lower(marker[i])) {
            ++i;
        }
        if (i != marker.size()) {
            continue;
        }
        // Seven digits keep the result a positive int; longer runs are not ids.
        unsigned value = 0;
        size_t pos = at + marker.size();
        // For "vid_320F&pid_" with marker "vid_" the value runs 3, 0x32, 0x320, 0x320F, and the
        // '&' ends the loop.
        for (int digits = 0; digits < 7 && pos < path.size(); ++digits, ++pos) {
            const int d = hexDigit(path[pos]);
            if (d < 0) {
                break;
            }
            value = value * 16 + static_cast<unsigned>(d);
        }
        // The first match decides, even with no digit behind it; later occurrences are not tried.
        return static_cast<int>(value);
    }
    return 0;
}

}  // namespace halvex::link
