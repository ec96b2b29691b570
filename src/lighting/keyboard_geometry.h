// Where the keyboard's keys sit, as the effects that move across the keyboard see them
// (UI key ids; kNoKey marks an empty place).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "lighting/animation_state.h"

namespace halvex::lighting {

inline constexpr uint8_t kNoKey = 170;

// 23 columns by 6 rows, row 0 the top row. Keys 16 and 17 sit in two places each.
using ColumnGrid = std::array<std::array<uint8_t, kGridColumns>, kGridRows>;
extern const ColumnGrid kColumnGrid;  // [row][column]

// Rings of keys around key 51, ring 0 innermost; unused places hold kNoKey.
inline constexpr size_t kRings = 12;
inline constexpr size_t kRingPlaces = 12;
extern const std::array<std::array<uint8_t, kRingPlaces>, kRings> kRingGrid;

// A path through 111 keys that winds along the rows.
inline constexpr size_t kSnakeLength = 111;
extern const std::array<uint8_t, kSnakeLength> kSnakeOrder;

// The running point's path (keyboard mode 21): every lit key once, the column grid's rows
// from the top, alternately left to right and right to left, a key met twice taken at
// its first place.
inline constexpr size_t kRunLength = 126;
extern const std::array<uint8_t, kRunLength> kRunOrder;

struct GridCell {
    uint8_t column = 0;
    uint8_t row = 0;

    bool operator==(const GridCell&) const = default;
};

// A key's place in the column grid; for a key that sits in two places, the first in
// reading order (rows from the top, each from the left). Empty for keys not in the grid.
std::optional<GridCell> KeyGridCell(int key);

}  // namespace halvex::lighting
