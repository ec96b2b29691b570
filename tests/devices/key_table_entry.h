// Reads one position of a key table as the device keeps it: three bytes per position.
#pragma once

#include <cstdint>
#include <vector>

#include "profile/profile_records.h"

namespace halvex::devices {

inline profile::KeyAssignment codeAt(const std::vector<uint8_t>& table, int position) {
    const auto p = static_cast<size_t>(position) * 3;
    return {table[p], table[p + 1], table[p + 2]};
}

}  // namespace halvex::devices
