// What a device's lighting shows: the effect settings the preview works from and the
// counters an animation advances.
#pragma once

#include <array>
#include <cstdint>

namespace halvex::lighting {

struct LightingState {
    uint8_t mode = 0;
    uint8_t brightness = 0;  // level 0-4
    uint8_t speed = 0;       // 0-4
    uint8_t direction = 0;
    uint8_t multiColour = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t reserved = 0;
    uint8_t customPage = 0;

    bool operator==(const LightingState&) const = default;
};

struct AnimationCounters {
    uint8_t position = 0;
    uint8_t step = 0;
    uint8_t blinkPhase = 0;
    uint64_t lastTick = 0;
};

// Brightness factor 0-255 of a brightness level; levels above 4 count as 4.
uint8_t BrightnessFactor(uint8_t level);

// One step of an animation counter: up by `step` below `limit` (else back to 0), or down
// by `step` while the result (modulo 256) stays below `limit` (else limit - step).
uint8_t StepCounter(bool up, uint8_t limit, uint8_t value, uint8_t step);

}  // namespace halvex::lighting
