/*
 * Turns a device node and its ids into a path string and takes such a string apart again.
 * formatHidPath appends the ids in hexadecimal after a '#'; parseHidPath cuts at the first '#' and
 * looks up each marker in the rest through markerValue. Both sides must keep the same markers and
 * number base, or a path no longer reads back to the collection it was made for.
 */
#include "platform/hid_path.h"

#include <cstdio>

namespace halvex::platform {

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

// Number after the first occurrence of `marker` in `ids`.
int markerValue(std::string_view ids, std::string_view marker) {
    // Adding the sizes instead of subtracting them keeps the bound right when `ids` is shorter
    // than the marker: the loop does not run and the result is 0.
    for (size_t at = 0; at + marker.size() <= ids.size(); ++at) {
        size_t i = 0;
        while (i < marker.size() && lower(ids[at + i]) == marker[i]) {
            ++i;
        }
        if (i != marker.size()) {
            continue;
        }
        // Seven digits keep the result a positive int; longer runs are not ids.
        unsigned value = 0;
        size_t pos = at + marker.size();
        // Stops at the first character that is no hex digit: "320f&pid" builds 3, 0x32, 0x320,
        // 0x320f.
        for (int digits = 0; digits < 7 && pos < ids.size(); ++digits, ++pos) {
            const int d = hexDigit(ids[pos]);
            if (d < 0) {
                break;
            }
            value = value * 16 + static_cast<unsigned>(d);
        }
        return static_cast<int>(value);
    }
    return 0;
}

}  // namespace

std::string formatHidPath(std::string_view node, uint16_t vendorId, uint16_t productId,
                          int interfaceNumber, int collection) {
    char ids[64];
    std::snprintf(ids, sizeof ids, "#vid_%04x&pid_%04x", vendorId, productId);
    std::string path(node);
    path += ids;
    if (interfaceNumber >= 0) {
        std::snprintf(ids, sizeof ids, "&mi_%02x", interfaceNumber & 0xFF);
        path += ids;
    }
    // The number is hexadecimal: collection 10 becomes "&col0a", which parses back as 10.
    if (collection > 0) {
        std::snprintf(ids, sizeof ids, "&col%02x", collection & 0xFF);
        path += ids;
    }
    return path;
}

HidPathParts parseHidPath(std::string_view path) {
    HidPathParts parts;
    const auto hash = path.find('#');
    if (hash == std::string_view::npos) {
        parts.node = path;
        return parts;
    }
    parts.node = path.substr(0, hash);
    parts.hasIdentity = true;
    const auto ids = path.substr(hash + 1);
    // Markers in lower case: the comparison folds the path only.
    parts.vendorId = markerValue(ids, "vid_");
    parts.productId = markerValue(ids, "pid_");
    parts.interfaceNumber = markerValue(ids, "&mi_");
    parts.collection = markerValue(ids, "&col");
    return parts;
}

}  // namespace halvex::platform
