// The tables the effect steps look colours and brightness up in, and the pace of each
// device kind's modes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace halvex::lighting {

struct Rgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    bool operator==(const Rgb&) const = default;
};

inline constexpr size_t kWheelSize = 192;
inline constexpr size_t kBreathSize = 128;
inline constexpr size_t kPulseSize = 128;
inline constexpr size_t kWaveSize = 96;

// Six runs of 32 from red through yellow, green, cyan, blue and magenta back to red.
extern const std::array<Rgb, kWheelSize> kColourWheel;
// Rises from 0 to 255 over 64 entries and falls back.
extern const std::array<uint8_t, kBreathSize> kBreathCurve;
// A quick rise to 255 and a long tail, then dark for the last 40 entries.
extern const std::array<uint8_t, kPulseSize> kPulseCurve;
// The upper part of the breath curve up and down: never dark.
extern const std::array<uint8_t, kWaveSize> kWaveTable;

// Ticks of 1/64 s between two steps of a mode, by speed 0-4.
using SpeedThresholds = std::array<uint8_t, 5>;
SpeedThresholds KeyboardThresholds(int mode);
SpeedThresholds MouseThresholds(int mode);
SpeedThresholds MousePadThresholds(int mode);

}  // namespace halvex::lighting
