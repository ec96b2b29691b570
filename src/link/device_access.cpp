#include "link/device_access.h"

namespace halvex::link {

std::string accessDeniedAdvice() {
    // Appended piece by piece: GCC 12 warns wrongly (array-bounds) about a chain of `+`
    // on a temporary string once the standard headers come precompiled.
    std::string advice = "the udev rule ";
    advice += kUdevRulesPath;
    advice +=
        " is missing or not applied yet: install the halvex package (or copy "
        "60-halvex.rules from a build's packaging folder there), run \"sudo udevadm control "
        "--reload && sudo udevadm trigger\" and plug the device in again";
    return advice;
}

}  // namespace halvex::link
