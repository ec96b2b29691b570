/*
 * Builds the colour and brightness tables at compile time from short hand-written ramps, and picks
 * the row of step thresholds for a device's mode. The Make functions only rearrange the ramps, so
 * an edit to one ramp reaches each table built on it: kBreathRise shapes both the breath curve and
 * the wave. Nothing here changes after start-up, so lookups need no lock.
 */
#include "lighting/tables.h"

namespace halvex::lighting {
namespace {

constexpr std::array<uint8_t, 32> kRise = {1,   3,   5,   7,   10,  14,  18,  22,  26,  32,  38,
                                           44,  50,  57,  65,  73,  81,  89,  99,  109, 119, 129,
                                           140, 152, 164, 176, 188, 200, 213, 227, 241, 255};
// Starts at 248 rather than 255, as kRise starts at 1 rather than 0, so that a run does not repeat
// the colour the run before it ended on.
constexpr std::array<uint8_t, 32> kFall = {248, 234, 220, 206, 194, 182, 170, 158, 146, 134, 124,
                                           114, 104, 94,  85,  77,  69,  61,  53,  47,  41,  35,
                                           29,  24,  20,  16,  12,  8,   6,   4,   2,   0};

constexpr std::array<uint8_t, 64> kBreathRise = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  12,  14,  16,  18,  20,
    22,  24,  27,  30,  33,  36,  39,  42,  45,  49,  53,  57,  61,  65,  69,  73,
    77,  81,  85,  89,  94,  99,  104, 109, 114, 119, 124, 129, 134, 140, 146, 152,
    158, 164, 170, 176, 182, 188, 194, 200, 206, 213, 220, 227, 234, 241, 248, 255};

// The pulse's 88 shaped entries; the rest of the curve is dark.
constexpr std::array<uint8_t, 88> kPulseShape = {
    0,   4,   8,   14,  22,  33,  45,  61,  77,  84,  100, 110, 120, 130, 140, 150, 158, 166,
    175, 182, 191, 204, 220, 234, 255, 248, 241, 234, 227, 220, 213, 206, 200, 194, 188, 182,
    176, 170, 164, 158, 152, 146, 140, 134, 129, 124, 119, 114, 109, 104, 99,  94,  89,  85,
    81,  77,  73,  69,  65,  61,  57,  53,  49,  45,  42,  39,  36,  33,  30,  27,  24,  22,
    20,  18,  16,  14,  12,  10,  9,   8,   7,   6,   5,   4,   3,   2,   2,   1};

constexpr std::array<Rgb, kWheelSize> MakeWheel() {
    std::array<Rgb, kWheelSize> wheel{};
    for (size_t k = 0; k < 32; ++k) {
        // Wheel entry 31 is {255, 255, 0} and entry 32 is {248, 255, 0}. Entry 191 is pure red and
        // entry 0 goes on with {255, 1, 0}, so wrapping round the wheel doubles no colour either.
        wheel[k] = {255, kRise[k], 0};
        wheel[32 + k] = {kFall[k], 255, 0};
        wheel[64 + k] = {0, 255, kRise[k]};
        wheel[96 + k] = {0, kFall[k], 255};
        wheel[128 + k] = {kRise[k], 0, 255};
        wheel[160 + k] = {255, 0, kFall[k]};
    }
    return wheel;
}

constexpr std::array<uint8_t, kBreathSize> MakeBreath() {
    std::array<uint8_t, kBreathSize> curve{};
    for (size_t i = 0; i < 64; ++i) {
        curve[i] = kBreathRise[i];
        // The mirror doubles both turning points: entries 63 and 64 are 255, and entries 127 and
        // 0, which meet when the curve wraps, are 0.
        curve[127 - i] = kBreathRise[i];
    }
    return curve;
}

constexpr std::array<uint8_t, kPulseSize> MakePulse() {
    // The empty braces zero the array; the loop leaves entries 88 to 127 untouched and relies on
    // that.
    std::array<uint8_t, kPulseSize> curve{};
    for (size_t i = 0; i < kPulseShape.size(); ++i) {
        curve[i] = kPulseShape[i];
    }
    return curve;
}

constexpr std::array<uint8_t, kWaveSize> MakeWave() {
    std::array<uint8_t, kWaveSize> wave{};
    for (size_t i = 0; i < 48; ++i) {
        // Skipping the first 16 ramp entries makes 22 the lowest value: the wave climbs from 22 to
        // 255 at entry 47 and returns from entry 48.
        wave[i] = kBreathRise[16 + i];
        wave[95 - i] = kBreathRise[16 + i];
    }
    return wave;
}

// Indexed by speed: speed 0 waits 10 ticks, about 156 ms, and speed 4 a single tick, about 16 ms.
constexpr SpeedThresholds kKeyboardRow = {10, 8, 5, 3, 1};
constexpr SpeedThresholds kMouseRow = {8, 6, 4, 2, 1};

}  // namespace

const std::array<Rgb, kWheelSize> kColourWheel = MakeWheel();
const std::array<uint8_t, kBreathSize> kBreathCurve = MakeBreath();
const std::array<uint8_t, kPulseSize> kPulseCurve = MakePulse();
const std::array<uint8_t, kWaveSize> kWaveTable = MakeWave();

SpeedThresholds KeyboardThresholds(int mode) {
    switch (mode) {
        case 16:
        case 18:
            return {3, 3, 3, 3, 3};
        case 29:  // music frames: every second tick whatever the speed
            return {2, 2, 2, 2, 2};
        case 30:
            return {1, 0, 0, 0, 0};
        default:
            return kKeyboardRow;
    }
}

// Negative modes fall through to the all-zero row, just as modes from 12 up do.
SpeedThresholds MouseThresholds(int mode) {
    switch (mode) {
        case 5:
            return {16, 12, 8, 4, 2};
        case 9:  // the running light's faster row; its figures are ours
            return {4, 3, 2, 1, 1};
        case 11:  // music frames: every second tick
            return {2, 2, 2, 2, 2};
        default:
            // Past the list's twelve modes the custom effect player runs on every pass.
            return mode >= 0 && mode < 12 ? kMouseRow : SpeedThresholds{0, 0, 0, 0, 0};
    }
}

// Shares the mouse's default row, so a change to kMouseRow changes the pad's pace too.
SpeedThresholds MousePadThresholds(int /*mode*/) {
    return kMouseRow;
}

}  // namespace halvex::lighting
