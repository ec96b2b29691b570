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

// One step of a user-made effect as the player needs it: the effect kind, its settings
// and how long it lasts.
struct CustomStep {
    uint8_t kind = 0;  // 0 breath, 1 static, 2 flash, 4 wave, 5 spectrum; others keep
    uint8_t brightness = 0;
    uint8_t speed = 0;
    uint8_t direction = 0;
    uint8_t multiColour = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    int32_t timeMs = 0;

    bool operator==(const CustomStep&) const = default;
};

// The user-made effect of the current profile. Fixed room, so that handing a new list
// over and playing it allocate nothing; steps past the room are dropped.
inline constexpr size_t kMaxCustomSteps = 256;
struct CustomEffect {
    std::array<CustomStep, kMaxCustomSteps> steps{};
    uint16_t count = 0;
};

// Where the custom effect player stands.
struct CustomPlayback {
    uint16_t index = 0;      // the step being played
    uint8_t counter = 0;     // steps of the engine since the effect last moved
    uint8_t position = 0;    // position of the breath, wave or spectrum
    uint8_t flashWheel = 0;  // the flash's wheel entry, fixed at each toggle
    uint8_t flashOn = 1;
    bool started = false;     // changeTick and blinkTick are set
    uint64_t changeTick = 0;  // anim.ticks at the last change of step
    uint64_t blinkTick = 0;   // anim.ticks at the flash's last toggle
};

struct AnimationState {
    AnimationCounters counters;                  // position, step, blink phase, last blink tick
    ReactiveState reactive;                      // per-key intensity and the wave ring
    std::array<uint8_t, kReactiveKeys> wheel{};  // per-key wheel positions or offsets
    std::array<uint8_t, kReactiveKeys> held{};   // keys held down (1) or released (0)
    std::array<uint8_t, kReactiveKeys> phase{};  // per-key pulse phases
    RipplePlanes ripple{};
    std::array<int32_t, kAudioValues> audio{};  // the newest audio levels
    AudioLight audioLight;
    std::array<int32_t, kScreenValues> screen{};  // mean R, G, B, then their deviations
    uint64_t ticks = 0;  // ticks of 1/64 s the effect has run (timed effects)
    Random random;
    CustomEffect custom;  // the profile's custom effect, handed over by the device
    CustomPlayback playback;

    // What restartEffect clears: reactive buffers, ripple planes, position, the custom
    // effect's place. The audio, screen and audio-light inputs, the custom effect's steps
    // and the random source are kept.
    void restart() {
        counters = {};
        reactive = {};
        wheel = {};
        held = {};
        phase = {};
        ripple = {};
        ticks = 0;
        playback = {};
    }
};

}  // namespace halvex::lighting
