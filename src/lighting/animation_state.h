// Everything an effect carries from one step to the next, and the random source of the
// effects that light random keys (seedable, so that a step is reproducible in tests).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "lighting/lighting_state.h"
#include "lighting/reactive.h"

namespace halvex::lighting {

// A small deterministic generator (xorshift32): the same seed gives the same keys.
class Random {
public:
    explicit Random(uint32_t seed = 0x2545F491u) { reseed(seed); }
    void reseed(uint32_t seed) { state_ = seed != 0 ? seed : 0x2545F491u; }
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // 0 .. bound - 1; 0 when bound is 0.
    uint32_t below(uint32_t bound) { return bound == 0 ? 0 : next() % bound; }

private:
    uint32_t state_ = 0x2545F491u;
};

inline constexpr size_t kGridColumns = 23;
inline constexpr size_t kGridRows = 6;
inline constexpr size_t kAudioValues = 25;
inline constexpr size_t kScreenValues = 6;

// Waves spreading from pressed keys: four bit-planes of column bytes (bit r = row r);
// plane 0 moves left, 1 right, 2 up and 3 down.
using RipplePlanes = std::array<std::array<uint8_t, kGridColumns>, 4>;

// The nine bytes of the audio-light record: mode, background R G B, foreground R G B,
// seven-colour flag, colour-type flag.
struct AudioLight {
    uint8_t mode = 0;
    uint8_t background[3] = {0, 0, 0};
    uint8_t foreground[3] = {0, 0, 0};
    uint8_t sevenColour = 0;
    uint8_t colourType = 0;
};

struct AnimationState {
    AnimationCounters counters;                  // position, step, blink phase, last blink tick
    ReactiveState reactive;                      // per-key intensity and the wave ring
    std::array<uint8_t, kReactiveKeys> wheel{};  // per-key wheel positions or offsets
    std::array<uint8_t, kReactiveKeys> held{};   // keys held down (1) or released (0)
    RipplePlanes ripple{};
    std::array<int32_t, kAudioValues> audio{};  // the newest audio levels
    AudioLight audioLight;
    std::array<int32_t, kScreenValues> screen{};  // mean R, G, B, then their deviations
    uint64_t ticks = 0;  // ticks of 1/64 s the effect has run (timed effects)
    Random random;

    // What restartEffect clears: reactive buffers, ripple planes, position. The audio,
    // screen and audio-light inputs and the random source are kept.
    void restart() {
        counters = {};
        reactive = {};
        wheel = {};
        held = {};
        ripple = {};
        ticks = 0;
    }
};

}  // namespace halvex::lighting
