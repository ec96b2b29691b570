// Screen colour statistics: which pixels of the primary monitor are sampled and the mean
// and spread of their red, green and blue values. The sampled picture is a bitmap of the
// monitor's size holding a copy of the screen that is shifted right and down by a fifth of
// each side, so the samples that fall left of or above the copy are black. Pure arithmetic;
// the grab itself is the platform's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace halvex::audio {

inline constexpr size_t kScreenValues = 6;
// Mean red, green, blue (0-255), then their deviations.
using ScreenColour = std::array<int32_t, kScreenValues>;

struct ScreenGeometry {
    int width = 0;
    int height = 0;
    int sx = 0;                 // width / 20
    int sy = 0;                 // height / 20
    int mx = 0;                 // width / 10
    int my = 0;                 // height / 10
    int64_t sampledWidth = 0;   // W = width - 4 mx
    int64_t sampledHeight = 0;  // H = height - 4 my
    int64_t stride = 0;         // sx x sy
};

ScreenGeometry screenGeometry(int width, int height);

// One sample: a pixel of the monitor (relative to its top-left corner), or black where
// the bitmap holds no copy of the screen.
struct SamplePoint {
    int x = 0;
    int y = 0;
    bool black = true;
};

// The part of the monitor that holds every sample that is not black.
struct SampleArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};

// The samples in the order they are taken: bitmap memory order (bottom row first, left
// to right) from index W x H - 1 down to 0 in steps of the stride. None for a monitor too
// small to have a stride.
std::vector<SamplePoint> samplePoints(const ScreenGeometry& geometry);
SampleArea sampleArea(const std::vector<SamplePoint>& points);

// Means and deviations of the channels of 0x00RRGGBB pixels, in integer arithmetic: mean
// = sum / n, deviation = integer part of the square root of (sum of (v - mean)^2) / (n - 1).
class ScreenStatistics {
public:
    explicit ScreenStatistics(size_t expected = 0) {
        for (auto& list : channels_) {
            list.reserve(expected);
        }
    }
    void clear() {
        for (auto& list : channels_) {
            list.clear();
        }
    }
    void add(uint32_t pixel) {
        channels_[0].push_back(static_cast<int32_t>((pixel >> 16) & 0xFF));
        channels_[1].push_back(static_cast<int32_t>((pixel >> 8) & 0xFF));
        channels_[2].push_back(static_cast<int32_t>(pixel & 0xFF));
    }
    size_t count() const { return channels_[0].size(); }
    // All zero without samples; deviations 0 with a single one.
    ScreenColour result() const;

private:
    std::array<std::vector<int32_t>, 3> channels_;
};

}  // namespace halvex::audio
