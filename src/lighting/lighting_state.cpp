/*
 * Maps brightness levels to factors and moves animation counters with wrap-around.
 */
#include "lighting/lighting_state.h"

#include <algorithm>

namespace halvex::lighting {

uint8_t BrightnessFactor(uint8_t level) {
    static constexpr std::array<uint8_t, 5> kFactors = {0, 80, 135, 195, 255};
    return kFactors[std::min<size_t>(level, kFactors.size() - 1)];
}

uint8_t StepCounter(bool up, uint8_t limit, uint8_t value, uint8_t step) {
    if (up) {
        const int next = value + step;
        return next < limit ? static_cast<uint8_t>(next) : 0;
    }
    // With step 1, value 0 becomes 255 here, fails the limit test and so restarts at limit - 1.
    const auto next = static_cast<uint8_t>(value - step);
    return next < limit ? next : static_cast<uint8_t>(limit - step);
}

}  // namespace halvex::lighting
