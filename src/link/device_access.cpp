#include "link/device_access.h"

namespace halvex::link {

std::string accessDeniedAdvice() {
    return std::string("the udev rule ") + kUdevRulesPath +
           " is missing or not applied yet: install the halvex package (or copy "
           "60-halvex.rules from a build's packaging folder there), run \"sudo udevadm control "
           "--reload && sudo udevadm trigger\" and plug the device in again";
}

}  // namespace halvex::link
