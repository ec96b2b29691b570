/*
 * Converts between DPI values and sensor steps and builds the mouse's settings block. The scale
 * read from the device information drives both DPI directions, which must stay inverse to each
 * other. The block is laid over the last one read, so bytes not set here survive.
 */
#include "devices/mouse_block.h"

#include <algorithm>

namespace halvex::devices {

uint16_t read16(std::span<const uint8_t> bytes, size_t at) {
    if (at + 1 >= bytes.size()) {
        return 0;
    }
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Information that is too short leaves zeros, which stepOfDpi handles: no step size gives step 0,
// and no highest step means no upper limit.
DpiScale readDpiScale(std::span<const uint8_t> info) {
    DpiScale scale;
    scale.sensor = read16(info, mouseinfo::kSensor);
    scale.stepSize = info.size() > mouseinfo::kDpiStepSize ? info[mouseinfo::kDpiStepSize] : 0;
    scale.lowestDpi = read16(info, mouseinfo::kLowestDpi);
    scale.highestStep = read16(info, mouseinfo::kHighestStep);
    return scale;
}

namespace {

constexpr unsigned kCoarseFrom = 48;
constexpr unsigned kCoarseStep = 200;

}  // namespace

// On the coarse-step sensor with step size 50 and lowest DPI 50, step 48 is 2450 and step 50 is
// 2400 + 400 + 50 = 2850.
unsigned dpiOfStep(unsigned step, const DpiScale& scale) {
    if (scale.sensor == kCoarseStepSensor && step > kCoarseFrom) {
        return kCoarseFrom * scale.stepSize + kCoarseStep * (step - kCoarseFrom) + scale.lowestDpi;
    }
    return step * scale.stepSize + scale.lowestDpi;
}

unsigned stepOfDpi(unsigned dpi, const DpiScale& scale) {
    const unsigned lowest = scale.lowestDpi;
    unsigned step = 0;
    if (dpi <= lowest || scale.stepSize == 0) {
        step = 0;
    } else if (scale.sensor == kCoarseStepSensor && dpi > dpiOfStep(kCoarseFrom, scale)) {
        // The inverse of the coarse part: measured from the DPI of step 48 itself.
        step = (dpi - dpiOfStep(kCoarseFrom, scale)) / kCoarseStep + kCoarseFrom;
    } else {
        // Division rounds down to the step at or below the wanted DPI.
        step = (dpi - lowest) / scale.stepSize;
    }
    if (scale.highestStep != 0 && step > scale.highestStep) {
        step = scale.highestStep;
    }
    return step;
}

uint8_t MouseModeToCode(int mode, std::span<const int> codes) {
    // A mode past the end of the list uses the first entry's code.
    return ListCode(mode >= kMouseModeCount ? 0 : mode, codes);
}

MouseBlock BuildMouseBlock(const MouseBlock& last, const MouseBlockValues& v,
                           std::span<const int> codes, uint8_t profile) {
    using namespace mouseblock;
    MouseBlock b = last;
    b[kActiveProfile] = profile;
    WriteBlockLighting(b, v, MouseModeToCode(v.mode, codes));
    b[kCleared] = 0;
    b[kReportRate] = v.reportRate;
    b[kCurrentDpiStage] = v.currentStage;
    // Surplus stages are ignored, and missing ones keep the bytes from `last`.
    for (size_t i = 0; i < v.stages.size() && i < kDpiStageCount; ++i) {
        std::copy(v.stages[i].begin(), v.stages[i].end(),
                  b.begin() + static_cast<ptrdiff_t>(dpiStageOffset(i)));
    }
    b[kCallerValue] = v.callerValue;
    b[kScreenWidth] = static_cast<uint8_t>(v.screenWidth & 0xFF);
    b[kScreenWidth + 1] = static_cast<uint8_t>(v.screenWidth >> 8);
    b[kScreenHeight] = static_cast<uint8_t>(v.screenHeight & 0xFF);
    b[kScreenHeight + 1] = static_cast<uint8_t>(v.screenHeight >> 8);
    b[kCorrectMinSq] = v.correctMinSq;
    b[kCorrectPixThresh] = v.correctPixThresh;
    return b;
}

// A stage number out of range yields a record of zeros.
DpiStageRecord dpiStageOf(const MouseBlock& block, size_t stage) {
    DpiStageRecord record{};
    if (stage < kDpiStageCount) {
        const auto at = block.begin() + static_cast<ptrdiff_t>(dpiStageOffset(stage));
        std::copy(at, at + static_cast<ptrdiff_t>(kDpiStageSize), record.begin());
    }
    return record;
}

}  // namespace halvex::devices
