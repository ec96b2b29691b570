// The numeric id of the user running the program.
#pragma once

#include <cstdint>

namespace halvex::platform {

uint32_t currentUserId();

}  // namespace halvex::platform
