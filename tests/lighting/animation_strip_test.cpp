// Three moments of the sweep (keyboard mode 24), checked for the hand turning clockwise
// round key 51 and saved side by side as a picture of the keyboard's grid
// (<build>/lighting-strip-mode24.ppm), so the movement can be looked at.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "lighting/keyboard_effects.h"
#include "lighting/keyboard_geometry.h"

namespace halvex::lighting {
namespace {

using StripFrame = std::array<KeyColour, 170>;

// The direction (degrees clockwise from straight up, in grid places) from key 51 to the
// middle of the keys shown at full brightness, key 51 itself left out.
double HandAngle(const StripFrame& frame, uint8_t full) {
    const GridCell centre = *KeyGridCell(51);
    double dx = 0;
    double dy = 0;
    int count = 0;
    for (int key = 0; key < kKeyboardLitKeys; ++key) {
        const auto cell = KeyGridCell(key);
        if (key == 51 || !cell || frame[static_cast<size_t>(key)].factor != full) {
            continue;
        }
        dx += cell->column - centre.column;
        dy += cell->row - centre.row;
        ++count;
    }
    EXPECT_GT(count, 0);
    const double degrees = std::atan2(dx, -dy) * 180 / std::numbers::pi;
    return degrees < -90 ? degrees + 360 : degrees;  // -90 .. 270: up stays near 0
}

// Each grid place as a square of 16 x 16 pixels in the key's colour at its brightness;
// places without a key grey. The frames side by side, 16 pixels apart.
void SavePicture(const std::vector<StripFrame>& frames, const std::string& path) {
    constexpr int kCell = 16;
    constexpr int kGap = 16;
    const int frameWidth = static_cast<int>(kGridColumns) * kCell;
    const int width = static_cast<int>(frames.size()) * (frameWidth + kGap) - kGap;
    const int height = static_cast<int>(kGridRows) * kCell;
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 3), 0);
    for (size_t f = 0; f < frames.size(); ++f) {
        for (size_t row = 0; row < kGridRows; ++row) {
            for (size_t column = 0; column < kGridColumns; ++column) {
                const uint8_t key = kColumnGrid[row][column];
                std::array<uint8_t, 3> rgb = {40, 40, 40};
                if (key < kKeyboardLitKeys) {
                    const KeyColour& c = frames[f][key];
                    rgb = {static_cast<uint8_t>(c.red * c.factor / 255),
                           static_cast<uint8_t>(c.green * c.factor / 255),
                           static_cast<uint8_t>(c.blue * c.factor / 255)};
                }
                for (int y = 1; y < kCell - 1; ++y) {
                    for (int x = 1; x < kCell - 1; ++x) {
                        const int px = static_cast<int>(f) * (frameWidth + kGap) +
                                       static_cast<int>(column) * kCell + x;
                        const int py = static_cast<int>(row) * kCell + y;
                        const auto at = static_cast<size_t>((py * width + px) * 3);
                        std::copy(rgb.begin(), rgb.end(), pixels.begin() + static_cast<long>(at));
                    }
                }
            }
        }
    }
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<long>(pixels.size()));
    EXPECT_TRUE(out.good()) << path;
}

TEST(AnimationStrip, TheSweepTurnsClockwiseRoundKey51) {
    LightingState state;
    state.mode = 24;
    state.brightness = 4;
    state.speed = 4;
    state.direction = 1;
    state.red = 255;
    state.green = 160;
    state.blue = 20;
    const EffectMode& mode = KeyboardMode(24);
    AnimationState anim;
    StripFrame frame{};
    struct Moment {
        int step;
        double from, to;  // where the hand points, degrees clockwise from up
    };
    std::vector<StripFrame> frames;
    int step = 0;
    for (const Moment m : {Moment{1, -30, 30}, Moment{14, 60, 120}, Moment{27, 150, 210}}) {
        while (step < m.step) {
            mode.step(state, anim, frame);
            ++step;
        }
        const double angle = HandAngle(frame, 254);  // intensity 255 at level 255
        EXPECT_GE(angle, m.from) << "step " << m.step;
        EXPECT_LE(angle, m.to) << "step " << m.step;
        frames.push_back(frame);
    }
    // Behind the hand the keys it passed fade: the first moment's hand is dimmer now.
    EXPECT_LT(frames[2][5].factor, frames[0][5].factor);
    SavePicture(frames, std::string(HALVEX_SCREENSHOT_DIR) + "/lighting-strip-mode24.ppm");
}

}  // namespace
}  // namespace halvex::lighting
