#include "devices/mouse_block.h"

namespace halvex::devices {

uint16_t read16(std::span<const uint8_t> bytes, size_t at) {
    if (at + 1 >= bytes.size()) {
        return 0;
    }
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

DpiScale readDpiScale(std::span<const uint8_t> info) {
    DpiScale scale;
    scale.sensor = read16(info, mouseinfo::kSensor);
    scale.stepSize = info.size() > mouseinfo::kDpiStepSize ? info[mouseinfo::kDpiStepSize] : 0;
    scale.lowestDpi = read16(info, mouseinfo::kLowestDpi);
    return scale;
}

unsigned dpiOfStep(unsigned step, const DpiScale& scale) {
    constexpr unsigned kCoarseFrom = 48;
    constexpr unsigned kCoarseStep = 200;
    if (scale.sensor == kCoarseStepSensor && step > kCoarseFrom) {
        return kCoarseFrom * scale.stepSize + kCoarseStep * (step - kCoarseFrom) + scale.lowestDpi;
    }
    return step * scale.stepSize + scale.lowestDpi;
}

}  // namespace halvex::devices
