/*
 * Moves ripples over the key grid as bits and turns them into key intensities. RippleTrigger seeds
 * one cell in all four planes, each RippleSpread carries the planes one place apart, and
 * RippleRelight merges them and lights the keys beneath. Relighting leaves the planes unchanged,
 * and RippleEmpty tells when all waves have left the grid.
 */
#include "lighting/ripple.h"

#include "lighting/keyboard_effects.h"
#include "lighting/keyboard_geometry.h"
#include "lighting/tables.h"

namespace halvex::lighting {
namespace {

constexpr uint8_t kRowMask = (1u << kGridRows) - 1;

}  // namespace

void RippleTrigger(RipplePlanes& planes, int key) {
    const auto cell = KeyGridCell(key);
    if (!cell) {
        return;
    }
    for (auto& plane : planes) {
        plane[cell->column] = static_cast<uint8_t>(plane[cell->column] | 1u << cell->row);
    }
}

void RippleSpread(RipplePlanes& planes) {
    auto& left = planes[0];
    // Runs upwards so that each column is read before it is overwritten; the right-moving plane
    // runs downwards for the same reason.
    for (size_t column = 0; column + 1 < kGridColumns; ++column) {
        left[column] = left[column + 1];
    }
    left[kGridColumns - 1] = 0;
    auto& right = planes[1];
    for (size_t column = kGridColumns - 1; column > 0; --column) {
        right[column] = right[column - 1];
    }
    right[0] = 0;
    for (auto& column : planes[2]) {
        column = static_cast<uint8_t>(column >> 1);
    }
    for (auto& column : planes[3]) {
        // The mask drops bits pushed below the last row, which would otherwise keep RippleEmpty
        // false with nothing left to light.
        column = static_cast<uint8_t>(column << 1 & kRowMask);
    }
}

bool RippleEmpty(const RipplePlanes& planes) {
    for (const auto& plane : planes) {
        for (const uint8_t column : plane) {
            if (column != 0) {
                return false;
            }
        }
    }
    return true;
}

void RippleRelight(AnimationState& anim, bool randomColours) {
    const RipplePlanes& planes = anim.ripple;
    for (size_t column = 0; column < kGridColumns; ++column) {
        const unsigned bits =
            planes[0][column] | planes[1][column] | planes[2][column] | planes[3][column];
        // Merged first, so a key reached by several waves draws only one random colour.
        if (bits == 0) {
            continue;
        }
        for (size_t row = 0; row < kGridRows; ++row) {
            const uint8_t key = kColumnGrid[row][column];
            if ((bits >> row & 1u) == 0 || key >= kKeyboardLitKeys) {
                continue;
            }
            anim.reactive.intensity[key] = 255;
            if (randomColours) {
                anim.wheel[key] = static_cast<uint8_t>(anim.random.below(kWheelSize));
            }
        }
    }
}

}  // namespace halvex::lighting
