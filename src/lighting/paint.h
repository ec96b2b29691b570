// Small helpers the device kinds' effect steps share: brightness arithmetic and painting
// the keyboard's grid columns and the mouse's LED groups.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "lighting/animation_state.h"
#include "lighting/catalogue_tables.h"
#include "lighting/key_colour.h"
#include "lighting/keyboard_geometry.h"
#include "lighting/lighting_state.h"
#include "lighting/tables.h"

namespace halvex::lighting::paint {

using Colours = std::span<KeyColour>;

// The brightness factor of the state's level.
inline uint8_t Level(const LightingState& state) {
    return BrightnessFactor(state.brightness);
}

// value x level >> 8.
inline uint8_t Scale(uint8_t value, uint8_t level) {
    return static_cast<uint8_t>(value * level >> 8);
}

inline KeyColour FromRgb(const Rgb& rgb, uint8_t factor) {
    return {rgb.red, rgb.green, rgb.blue, factor};
}

inline KeyColour Wheel(unsigned index, uint8_t factor) {
    return FromRgb(kColourWheel[index % kWheelSize], factor);
}

inline bool Up(const LightingState& state) {
    return state.direction != 0;
}

// The keyboard's lit keys' part of the span (it may be shorter than the keyboard's list).
inline constexpr size_t kLitKeys = 126;
inline Colours LitKeys(Colours colours) {
    return colours.first(std::min(colours.size(), kLitKeys));
}

// Calls f(key) for every lit key of grid column `column`, from the top row.
template <typename F>
void ForColumn(size_t column, Colours lit, F&& f) {
    for (size_t row = 0; row < kGridRows; ++row) {
        const uint8_t key = kColumnGrid[row][column];
        if (key < lit.size()) {
            f(key);
        }
    }
}

inline void PaintColumn(Colours lit, size_t column, const KeyColour& colour) {
    ForColumn(column, lit, [&](uint8_t key) { lit[key] = colour; });
}

// Every LED of mouse group `group` that the span holds.
inline void PaintGroup(Colours colours, size_t group, const KeyColour& colour) {
    for (const uint8_t led : kMouseLedGroups[group % kMouseGroups]) {
        if (led != kNoLed && led < colours.size()) {
            colours[led] = colour;
        }
    }
}

// Whether any of the first `count` reactive intensities is lit.
inline bool AnyLit(const AnimationState& anim, size_t count) {
    const auto& v = anim.reactive.intensity;
    return std::any_of(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(count),
                       [](uint8_t i) { return i != 0; });
}

}  // namespace halvex::lighting::paint
