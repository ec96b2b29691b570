// The effect tables, the speed rows and the keyboard's geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "lighting/keyboard_geometry.h"
#include "lighting/tables.h"

namespace halvex::lighting {
namespace {

// Within each run of 32 entries one channel moves while the other two hold at 0 or 255. A rising
// channel starts at 1 and a falling one at 248, so the full colour stands once, at the end of a
// run: entry 31 is {255, 255, 0} and entry 32 already {248, 255, 0}. The wrap from 191 to 0 is as
// smooth, {255, 0, 0} to {255, 1, 0}.
TEST(Tables, WheelRunsThroughItsSixSegments) {
    struct Case {
        size_t index;
        Rgb colour;
    };
    // Each segment's first and last entry, and one inside.
    for (const Case c : {Case{0, {255, 1, 0}}, Case{15, {255, 73, 0}}, Case{31, {255, 255, 0}},
                         Case{32, {248, 255, 0}}, Case{63, {0, 255, 0}}, Case{64, {0, 255, 1}},
                         Case{95, {0, 255, 255}}, Case{96, {0, 248, 255}}, Case{110, {0, 85, 255}},
                         Case{127, {0, 0, 255}}, Case{128, {1, 0, 255}}, Case{159, {255, 0, 255}},
                         Case{160, {255, 0, 248}}, Case{191, {255, 0, 0}}}) {
        EXPECT_EQ(kColourWheel[c.index], c.colour) << c.index;
    }
}

TEST(Tables, CurvesHaveTheirShapes) {
    struct Case {
        // A bare pointer lets tables of different lengths share one list; it carries no length, so
        // each index must lie within its own table.
        const uint8_t* table;
        size_t index;
        int value;
    };
    // The pulse curve is lopsided, unlike the other two: it peaks at entry 24 and is down to 0 by
    // entry 88.
    for (const Case c : {
             Case{kBreathCurve.data(), 0, 0},    Case{kBreathCurve.data(), 10, 10},
             Case{kBreathCurve.data(), 11, 12},  Case{kBreathCurve.data(), 39, 109},
             Case{kBreathCurve.data(), 63, 255}, Case{kBreathCurve.data(), 64, 255},
             Case{kBreathCurve.data(), 88, 109}, Case{kBreathCurve.data(), 127, 0},
             Case{kPulseCurve.data(), 7, 61},    Case{kPulseCurve.data(), 24, 255},
             Case{kPulseCurve.data(), 25, 248},  Case{kPulseCurve.data(), 85, 2},
             Case{kPulseCurve.data(), 87, 1},    Case{kPulseCurve.data(), 88, 0},
             Case{kPulseCurve.data(), 127, 0},   Case{kWaveTable.data(), 0, 22},
             Case{kWaveTable.data(), 1, 24},     Case{kWaveTable.data(), 47, 255},
             Case{kWaveTable.data(), 48, 255},   Case{kWaveTable.data(), 95, 22},
         }) {
        EXPECT_EQ(c.table[c.index], c.value) << c.index;
    }
    // The second half mirrors the first, so the peak takes two entries, 63 and 64, and entry 88
    // equals entry 39.
    for (size_t i = 0; i < 64; ++i) {
        EXPECT_EQ(kBreathCurve[i], kBreathCurve[127 - i]) << i;
    }
    // The wave table is the middle 96 entries of the breath curve, 16 to 111, so it starts and
    // ends at 22 instead of 0. A change to one table has to be made in the other.
    for (size_t i = 0; i < 48; ++i) {
        EXPECT_EQ(kWaveTable[i], kWaveTable[95 - i]) << i;
        EXPECT_EQ(kWaveTable[i], kBreathCurve[16 + i]) << i;
    }
}

// A row holds the ticks between steps for speeds 0 to 4, slowest first. Rows with five equal
// values make the speed setting irrelevant to the pace.
TEST(Tables, SpeedRowsByKindAndMode) {
    struct Case {
        SpeedThresholds (*row)(int);
        int mode;
        SpeedThresholds expected;
    };
    // The neighbours of the special keyboard modes, such as 15 and 17 around 16, pin down that the
    // exception covers just that mode.
    for (const Case c : {
             Case{KeyboardThresholds, 0, {10, 8, 5, 3, 1}},
             Case{KeyboardThresholds, 1, {10, 8, 5, 3, 1}},
             Case{KeyboardThresholds, 15, {10, 8, 5, 3, 1}},
             Case{KeyboardThresholds, 16, {3, 3, 3, 3, 3}},
             Case{KeyboardThresholds, 17, {10, 8, 5, 3, 1}},
             Case{KeyboardThresholds, 18, {3, 3, 3, 3, 3}},
             Case{KeyboardThresholds, 28, {10, 8, 5, 3, 1}},
             Case{KeyboardThresholds, 29, {2, 2, 2, 2, 2}},
             Case{KeyboardThresholds, 30, {1, 0, 0, 0, 0}},
             Case{MouseThresholds, 0, {8, 6, 4, 2, 1}},
             Case{MouseThresholds, 4, {8, 6, 4, 2, 1}},
             Case{MouseThresholds, 5, {16, 12, 8, 4, 2}},
             Case{MouseThresholds, 9, {4, 3, 2, 1, 1}},
             Case{MouseThresholds, 11, {2, 2, 2, 2, 2}},
             Case{MousePadThresholds, 0, {8, 6, 4, 2, 1}},
             Case{MousePadThresholds, 5, {8, 6, 4, 2, 1}},
         }) {
        EXPECT_EQ(c.row(c.mode), c.expected) << c.mode;
    }
}

TEST(KeyboardGeometry, KeysFindTheirColumnAndRow) {
    struct Case {
        int key;
        std::optional<GridCell> cell;
    };
    // GridCell takes the column first, while kColumnGrid is indexed by row first. A key with two
    // places reports the one in the upper row: 16 gives row 2, not row 5.
    for (const Case& c : {
             Case{0, GridCell{2, 0}},
             Case{20, GridCell{22, 0}},
             Case{120, GridCell{0, 1}},
             Case{51, GridCell{10, 2}},
             Case{62, GridCell{13, 3}},
             Case{16, GridCell{22, 2}},  // also at column 3 of the bottom row
             Case{17, GridCell{19, 0}},  // also at column 18 of row 3
             Case{125, GridCell{11, 5}},
             Case{131, GridCell{22, 5}},  // in the grid though not lit
             Case{132, std::nullopt},
             Case{169, std::nullopt},
             Case{170, std::nullopt},
             Case{-1, std::nullopt},
         }) {
        EXPECT_EQ(KeyGridCell(c.key), c.cell) << c.key;
    }
    // Every place of the grid maps back to itself, apart from the second places of 16 and 17.
    int places = 0;
    for (uint8_t row = 0; row < kGridRows; ++row) {
        for (uint8_t column = 0; column < kGridColumns; ++column) {
            const uint8_t key = kColumnGrid[row][column];
            if (key == kNoKey) {
                continue;
            }
            ++places;
            // An empty result also counts as different, so a key in the grid that the lookup
            // cannot find fails here too.
            if (KeyGridCell(key) != GridCell{column, row}) {
                EXPECT_TRUE((key == 16 && column == 3 && row == 5) ||
                            (key == 17 && column == 18 && row == 3))
                    << int{key};
            }
        }
    }
    // The loop skips empty places silently, so this count catches a key lost from the grid: 138
    // places less 4 empty ones is 134.
    EXPECT_EQ(places, 23 * 6 - 4);
}

TEST(KeyboardGeometry, RingsSnakeAndRunOrder) {
    const std::array<size_t, kRings> ringSizes = {1, 6, 10, 12, 12, 12, 10, 11, 11, 12, 9, 4};
    std::set<int> ringKeys;
    for (size_t ring = 0; ring < kRings; ++ring) {
        const auto& places = kRingGrid[ring];
        // The insert below takes the first entries up to this count, which relies on a ring's keys
        // standing at the front with kNoKey filling the rest.
        const auto size = static_cast<size_t>(
            std::count_if(places.begin(), places.end(), [](uint8_t k) { return k != kNoKey; }));
        EXPECT_EQ(size, ringSizes[ring]) << ring;
        ringKeys.insert(places.begin(), places.begin() + static_cast<long>(size));
    }
    // The ring sizes add up to 110, and a set drops repeats, so a shared key would make it
    // smaller.
    EXPECT_EQ(ringKeys.size(), 110u);  // no key in two rings
    EXPECT_EQ(kRingGrid[0][0], 51);
    EXPECT_EQ(kRingGrid[11][3], 20);

    EXPECT_EQ(kSnakeOrder.front(), 20);
    EXPECT_EQ(kSnakeOrder[29], 125);
    EXPECT_EQ(kSnakeOrder.back(), 77);
    EXPECT_EQ(std::set<int>(kSnakeOrder.begin(), kSnakeOrder.end()).size(), kSnakeLength);

    // The running point visits every lit key once, starting at the top left.
    std::vector<int> run(kRunOrder.begin(), kRunOrder.end());
    // Once sorted, a complete run has each key at its own index; if key 5 were missing, index 5
    // would hold a later key.
    std::sort(run.begin(), run.end());
    for (int key = 0; key < 126; ++key) {
        EXPECT_EQ(run[static_cast<size_t>(key)], key);
    }
    EXPECT_EQ(kRunOrder.front(), 0);
    EXPECT_EQ(kRunOrder.back(), 124);
}

}  // namespace
}  // namespace halvex::lighting
