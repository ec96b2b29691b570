#include "platform/user_id.h"

#include <unistd.h>

namespace halvex::platform {

uint32_t currentUserId() {
    return static_cast<uint32_t>(::getuid());
}

}  // namespace halvex::platform
