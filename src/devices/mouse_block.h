// The mouse's 71-byte settings block of one on-board profile, the mouse's reading of the
// device information block, and the conversion between DPI steps and DPI.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace halvex::devices {

inline constexpr size_t kMouseBlockSize = 71;
// The block of profile p lies at p times this in the settings area.
inline constexpr size_t kMouseBlockStride = 128;
using MouseBlock = std::array<uint8_t, kMouseBlockSize>;

// Byte positions in the block.
namespace mouseblock {
inline constexpr size_t kActiveProfile = 0;
inline constexpr size_t kMode = 1;
inline constexpr size_t kBrightness = 2;
inline constexpr size_t kSpeed = 3;  // stored as 4 - speed
inline constexpr size_t kDirection = 4;
inline constexpr size_t kMultiColour = 5;
inline constexpr size_t kRed = 6;
inline constexpr size_t kGreen = 7;
inline constexpr size_t kBlue = 8;
inline constexpr size_t kCleared = 9;  // written as 0 and cleared after reading
inline constexpr size_t kReportRate = 11;
inline constexpr size_t kCurrentDpiStage = 12;
inline constexpr size_t kDpiStages = 14;  // kDpiStageCount records of kDpiStageSize bytes
inline constexpr size_t kCallerValue = 59;
inline constexpr size_t kScreenWidth = 60;   // 16-bit pixels
inline constexpr size_t kScreenHeight = 62;  // 16-bit pixels
inline constexpr size_t kCorrectMinSq = 64;
inline constexpr size_t kCorrectPixThresh = 65;
}  // namespace mouseblock

inline constexpr size_t kDpiStageCount = 5;
inline constexpr size_t kDpiStageSize = 9;

// Byte positions in one DPI stage record.
namespace dpistage {
inline constexpr size_t kActive = 0;
inline constexpr size_t kXY = 1;    // separate X and Y steps
inline constexpr size_t kDpiX = 2;  // 16-bit step
inline constexpr size_t kDpiY = 4;  // 16-bit step
inline constexpr size_t kRed = 6;
inline constexpr size_t kGreen = 7;
inline constexpr size_t kBlue = 8;
}  // namespace dpistage

// Offset of DPI stage record `stage` in the block.
constexpr size_t dpiStageOffset(size_t stage) {
    return mouseblock::kDpiStages + kDpiStageSize * stage;
}

// Byte positions the mouse reads in the device information block (all 16-bit values
// little-endian).
namespace mouseinfo {
inline constexpr size_t kSensor = 9;  // 16-bit sensor code
inline constexpr size_t kDpiStepSize = 11;
inline constexpr size_t kHighestStep = 12;  // 16-bit
inline constexpr size_t kLowestDpi = 14;    // 16-bit
}  // namespace mouseinfo

// The sensor whose steps above 48 are 200 DPI each, whatever the step size.
inline constexpr uint16_t kCoarseStepSensor = 13093;

// What turns a DPI step into DPI, from the device information block.
struct DpiScale {
    uint16_t sensor = 0;
    uint8_t stepSize = 0;
    uint16_t lowestDpi = 0;
};

// 16-bit little-endian value at `at`; 0 when the span is too short.
uint16_t read16(std::span<const uint8_t> bytes, size_t at);

DpiScale readDpiScale(std::span<const uint8_t> info);
// DPI the page shows for step `step`.
unsigned dpiOfStep(unsigned step, const DpiScale& scale);

}  // namespace halvex::devices
