/*
 * Works out where to sample and what the samples amount to. screenGeometry derives the steps and
 * margins from the monitor's size, samplePoints walks the bitmap with them, sampleArea bounds the
 * points that need a grab, and ScreenStatistics::result reduces the collected channel values to
 * six numbers.
 */
#include "audio/screen_sampling.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace halvex::audio {

ScreenGeometry screenGeometry(int width, int height) {
    ScreenGeometry g;
    g.width = std::max(width, 0);
    g.height = std::max(height, 0);
    g.sx = g.width / 20;
    g.sy = g.height / 20;
    g.mx = g.width / 10;
    g.my = g.height / 10;
    g.sampledWidth = g.width - 4 * int64_t{g.mx};
    g.sampledHeight = g.height - 4 * int64_t{g.my};
    g.stride = int64_t{g.sx} * g.sy;
    return g;
}

std::vector<SamplePoint> samplePoints(const ScreenGeometry& g) {
    std::vector<SamplePoint> points;
    const int64_t last = g.sampledWidth * g.sampledHeight - 1;
    // A monitor under 20 pixels a side has no stride; the walk would never end.
    if (g.stride <= 0 || last < 0 || g.width <= 0) {
        return points;
    }
    points.reserve(static_cast<size_t>(last / g.stride + 1));
    for (int64_t i = last; i >= 0; i -= g.stride) {
        // Memory row 0 is the bottom row of the bitmap.
        const int64_t row = i / g.width;
        const int bitmapX = static_cast<int>(i % g.width);
        const int bitmapY = static_cast<int>(g.height - 1 - row);
        SamplePoint point;
        if (bitmapX >= 2 * g.mx && bitmapY >= 2 * g.my) {
            point = {bitmapX - 2 * g.mx, bitmapY - 2 * g.my, false};
        }
        points.push_back(point);
    }
    return points;
}

SampleArea sampleArea(const std::vector<SamplePoint>& points) {
    int left = std::numeric_limits<int>::max();
    int top = std::numeric_limits<int>::max();
    int right = -1;
    int bottom = -1;
    for (const SamplePoint& p : points) {
        if (p.black) {
            continue;
        }
        left = std::min(left, p.x);
        top = std::min(top, p.y);
        right = std::max(right, p.x);
        bottom = std::max(bottom, p.y);
    }
    // Coordinates of points that are not black start at 0, so -1 here means there was none.
    if (right < 0) {
        return {};
    }
    return {left, top, right - left + 1, bottom - top + 1};
}

ScreenColour ScreenStatistics::result() const {
    ScreenColour values{};
    const auto n = static_cast<int64_t>(count());
    if (n == 0) {
        return values;
    }
    for (size_t c = 0; c < 3; ++c) {
        int64_t sum = 0;
        for (const int32_t v : channels_[c]) {
            sum += v;
        }
        // Integer division drops fractions at each step: 10, 11 and 13 give mean 34 / 3 = 11,
        // squares 1 + 0 + 4 = 5, then 5 / 2 = 2 and a deviation of 1.
        const int64_t mean = sum / n;
        int64_t squares = 0;
        for (const int32_t v : channels_[c]) {
            squares += (v - mean) * (v - mean);
        }
        values[c] = static_cast<int32_t>(mean);
        // One sample has no spread (and n - 1 would be a division by zero).
        values[c + 3] =
            n > 1 ? static_cast<int32_t>(std::sqrt(static_cast<double>(squares / (n - 1)))) : 0;
    }
    return values;
}

}  // namespace halvex::audio
