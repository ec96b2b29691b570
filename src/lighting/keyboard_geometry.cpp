/*
 * Constant tables turn a place (grid cell, ring, path step) into a key id for the effects to
 * paint, and KeyGridCell answers the reverse question. The reverse table is computed from the
 * column grid at compile time, so an edit to the grid reaches both directions. The ring, snake and
 * run tables are separate lists and have to be kept in step by hand. Nothing here changes at run
 * time.
 */
#include "lighting/keyboard_geometry.h"

namespace halvex::lighting {

// clang-format off
constexpr ColumnGrid kColumnGridData = {{
    {170, 170, 0, 1, 2, 3, 4, 170, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19, 20},
    {120, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 101, 35, 36, 37, 38, 39, 40, 41},
    {121, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 103, 56, 57, 58, 59, 60, 61, 16},
    {122, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 62, 75, 79, 82, 83, 17, 76, 77, 78, 119},
    {123, 84, 102, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 100, 170, 95, 80, 96, 81, 97, 98, 99, 118},
    {124, 105, 106, 16, 107, 126, 127, 108, 128, 129, 109, 125, 110, 111, 130, 112, 113, 114, 115, 116, 104, 117, 131},
}};
// The constexpr original exists because MakeCellLookup has to read it at compile time; other files
// see this copy.
const ColumnGrid kColumnGrid = kColumnGridData;

// Pad short rings with 170: the ring effects skip ids past the lit keys, whereas a place left out
// would become 0, which is a real key.
const std::array<std::array<uint8_t, kRingPlaces>, kRings> kRingGrid = {{
    {51, 170, 170, 170, 170, 170, 170, 170, 170, 170, 170, 170},
    {30, 50, 71, 72, 52, 31, 170, 170, 170, 170, 170, 170},
    {8, 29, 49, 70, 91, 92, 93, 73, 53, 32, 170, 170},
    {7, 28, 48, 69, 90, 109, 94, 74, 54, 33, 9, 62},
    {6, 27, 47, 68, 89, 110, 95, 75, 55, 34, 10, 11},
    {5, 26, 46, 67, 88, 108, 111, 112, 56, 35, 12, 125},
    {4, 25, 45, 66, 87, 113, 96, 57, 36, 13, 170, 170},
    {3, 24, 44, 65, 86, 114, 115, 58, 37, 15, 14, 170},
    {2, 23, 43, 64, 85, 107, 97, 76, 59, 38, 17, 170},
    {1, 22, 42, 63, 84, 106, 116, 98, 77, 60, 39, 18},
    {0, 21, 105, 117, 99, 78, 61, 40, 19, 170, 170, 170},
    {118, 119, 41, 20, 170, 170, 170, 170, 170, 170, 170, 170},
}};

const std::array<uint8_t, kSnakeLength> kSnakeOrder = {
    20, 19, 18, 17, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
    21, 42, 63, 84, 105, 106, 107, 108, 109, 125, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119,
    41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22,
    43, 64, 102, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 78, 61,
    60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 65, 66, 67,
    68, 69, 70, 71, 72, 73, 74, 62, 75, 76, 77};

// StepRun indexes its arrays with these ids unchecked, so padding must not appear here. Key 17,
// for example, is taken in the top row and skipped in the fourth.
const std::array<uint8_t, kRunLength> kRunOrder = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19, 20,
    41, 40, 39, 38, 37, 36, 35, 101, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 120,
    121, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 103, 56, 57, 58, 59, 60, 61, 16,
    119, 78, 77, 76, 83, 82, 79, 75, 62, 74, 73, 72, 71, 70, 69, 68, 67, 66, 65, 64, 63, 122,
    123, 84, 102, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 100, 95, 80, 96, 81, 97, 98, 99, 118,
    117, 104, 116, 115, 114, 113, 112, 111, 110, 125, 109, 108, 107, 106, 105, 124};
// clang-format on

namespace {

// Cannot clash with a packed cell, the largest being 22 * 8 + 5 = 181.
constexpr uint8_t kNotInGrid = 0xFF;

// Packed column * 8 + row per key id, built once from the grid.
constexpr std::array<uint8_t, kNoKey> MakeCellLookup() {
    std::array<uint8_t, kNoKey> cells{};
    cells.fill(kNotInGrid);
    for (size_t row = 0; row < kGridRows; ++row) {
        for (size_t column = 0; column < kGridColumns; ++column) {
            const uint8_t key = kColumnGridData[row][column];
            // The first test drops empty places, whose id would index one past the end. The second
            // keeps the first place found: key 17 stays at column 19, row 0 (152) when row 3 meets
            // it again.
            if (key < kNoKey && cells[key] == kNotInGrid) {
                // Rows 0-5 fit in the low three bits; more than eight rows would run into the
                // column.
                cells[key] = static_cast<uint8_t>(column * 8 + row);
            }
        }
    }
    return cells;
}

constexpr std::array<uint8_t, kNoKey> kCellLookup = MakeCellLookup();

}  // namespace

std::optional<GridCell> KeyGridCell(int key) {
    // The range tests must come before the lookup, as a negative key would turn into a huge index.
    if (key < 0 || key >= kNoKey || kCellLookup[static_cast<size_t>(key)] == kNotInGrid) {
        return std::nullopt;
    }
    const uint8_t packed = kCellLookup[static_cast<size_t>(key)];
    // Key 51 is packed as 82, giving column 82 >> 3 = 10 and row 82 & 7 = 2.
    return GridCell{static_cast<uint8_t>(packed >> 3), static_cast<uint8_t>(packed & 7)};
}

}  // namespace halvex::lighting
