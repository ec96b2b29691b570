// The mouse's 71-byte settings block of one on-board profile, the mouse's reading of the
// device information block, and the conversion between DPI steps and DPI.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "devices/block_lighting.h"

namespace halvex::devices {

inline constexpr size_t kMouseBlockSize = 71;
// The block of profile p lies at p times this in the settings area.
inline constexpr size_t kMouseBlockStride = 128;
using MouseBlock = std::array<uint8_t, kMouseBlockSize>;

// Byte positions in the block.
namespace mouseblock {
inline constexpr size_t kActiveProfile = 0;
using namespace blocklight;            // bytes 1-8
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
    uint16_t highestStep = 0;
};

// 16-bit little-endian value at `at`; 0 when the span is too short.
uint16_t read16(std::span<const uint8_t> bytes, size_t at);

DpiScale readDpiScale(std::span<const uint8_t> info);
// DPI the page shows for step `step`.
unsigned dpiOfStep(unsigned step, const DpiScale& scale);
// The step of a DPI value the user typed: the highest step whose DPI is not above it,
// so that every shown value gives back its own step. Values below the lowest DPI give
// step 0; the step is kept within the highest step when the scale knows one.
unsigned stepOfDpi(unsigned dpi, const DpiScale& scale);

// The mouse's modes 0-11; positions from here on are sent as mode 0's code.
inline constexpr int kMouseModeCount = 12;
uint8_t MouseModeToCode(int mode, std::span<const int> codes);

using DpiStageRecord = std::array<uint8_t, kDpiStageSize>;

// What the host writes into the block, in the program's terms.
struct MouseBlockValues : BlockLighting {
    uint8_t reportRate = 0;
    uint8_t currentStage = 0;
    // Records of stages 0, 1, ...; stages past these (and past the fifth) keep the
    // bytes as read.
    std::vector<DpiStageRecord> stages;
    uint8_t callerValue = 1;  // byte 59
    uint16_t screenWidth = 0;
    uint16_t screenHeight = 0;
    uint8_t correctMinSq = 0;
    uint8_t correctPixThresh = 0;
};

// The block to send: `last` as read, with the values laid over it, byte 0 = `profile` and
// byte 9 = 0.
MouseBlock BuildMouseBlock(const MouseBlock& last, const MouseBlockValues& values,
                           std::span<const int> codes, uint8_t profile);
// Stage record `stage` of a block.
DpiStageRecord dpiStageOf(const MouseBlock& block, size_t stage);

}  // namespace halvex::devices
