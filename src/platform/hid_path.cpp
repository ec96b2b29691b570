#include "platform/hid_path.h"

#include <cstdio>

namespace halvex::platform {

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
    if (collection > 0) {
        std::snprintf(ids, sizeof ids, "&col%02x", collection & 0xFF);
        path += ids;
    }
    return path;
}

std::string_view hidPathNode(std::string_view path) {
    const auto hash = path.find('#');
    return hash == std::string_view::npos ? path : path.substr(0, hash);
}

int hidPathCollection(std::string_view path) {
    const auto hash = path.find('#');
    if (hash == std::string_view::npos) {
        return 0;
    }
    const auto at = path.find("&col", hash);
    if (at == std::string_view::npos) {
        return 0;
    }
    int value = 0;
    for (size_t i = at + 4; i < path.size(); ++i) {
        const char c = path[i];
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            break;
        }
        value = value * 16 + digit;
        if (value > 0xFFFF) {
            return 0;
        }
    }
    return value;
}

}  // namespace halvex::platform
