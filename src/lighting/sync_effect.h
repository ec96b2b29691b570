// The effect every synchronised device shows together: one colour at a time for all of
// them, computed by the main window's synchronised-lighting thread from one process-wide
// set of parameters. Also the table that translates between the five common effects and
// each device kind's own mode codes.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace halvex::lighting {

// The common effects, in the order of the tables below.
namespace synceffect {
inline constexpr uint8_t kBreathing = 0;
inline constexpr uint8_t kStatic = 1;
inline constexpr uint8_t kBlinking = 2;
inline constexpr uint8_t kColourCycle = 3;
inline constexpr uint8_t kOff = 4;
inline constexpr size_t kCount = 5;
}  // namespace synceffect

inline constexpr size_t kSyncSpeedLevels = 15;
inline constexpr size_t kSyncBrightnessLevels = 5;
// Counted ticks between two steps, by effect and speed level (4 the fastest; a count of
// 0 steps on every tick).
extern const std::array<std::array<uint8_t, kSyncSpeedLevels>, synceffect::kCount> kSyncSpeedTable;
extern const std::array<uint8_t, kSyncBrightnessLevels> kSyncBrightnessTable;
// Wheel entries the breathing colour moves on while the phase passes 0 and 1, and the
// blinking colour at each switch.
inline constexpr uint8_t kSyncBreathWheelStep = 16;
inline constexpr uint8_t kSyncBlinkWheelStep = 14;
// A blink lasts the effect-0 speed count times this.
inline constexpr uint64_t kSyncBlinkUnitMs = 200;

struct SyncSettings {
    uint8_t effect = synceffect::kBreathing;
    uint8_t brightness = 0;  // level 0-4
    uint8_t speed = 0;       // level 0-14
    uint8_t direction = 0;   // breathing forwards when set
    uint8_t colourMode = 0;  // 1: walk the colour wheel instead of the fixed colour
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    bool operator==(const SyncSettings&) const = default;
};

// The process-wide parameters: written by the user-interface thread, read by the
// synchronised-lighting thread without a lock, byte by byte.
class SyncParameters {
public:
    SyncParameters() { store(SyncSettings{}); }
    void store(const SyncSettings& settings);
    SyncSettings load() const;

private:
    std::atomic<uint8_t> effect_{0}, brightness_{0}, speed_{0}, direction_{0}, colourMode_{0},
        red_{0}, green_{0}, blue_{0};
};

struct SyncEffectState {
    uint8_t phase = 0;     // breathing, 0-127
    uint32_t wheel = 0;    // colour-wheel index, 0-191
    bool blinkOn = false;  // blinking: the lit half
    uint64_t lastBlinkMs = 0;
    uint8_t cycle = 0;  // colour cycle, 0-191

    bool operator==(const SyncEffectState&) const = default;
};

// The colour every zone of every synchronised device takes: red, green, blue and a
// brightness factor 0-255.
struct SyncColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t brightness = 0;

    bool operator==(const SyncColour&) const = default;
};

// Counted ticks between two steps of the effect at this speed level; levels past the
// table count as its last one.
uint8_t SyncStepCount(const SyncSettings& settings);
// One step of the effect at `nowMs` (a steady clock in milliseconds, for blinking): the
// state moves on and the colour to send comes back. An effect outside the table has no
// step and sends nothing.
std::optional<SyncColour> SyncStep(const SyncSettings& settings, SyncEffectState& state,
                                   uint64_t nowMs);

// The mode of a device type (1 keyboard, 2 mouse, 3 mouse pad, 7 headset; receiver types
// count as their cable types) that shows a common effect; none for other types.
std::optional<uint8_t> SyncModeOf(int deviceType, uint8_t effect);
// The common effect a device type's mode shows; none for a mode outside the table.
std::optional<uint8_t> SyncEffectOf(int deviceType, uint8_t mode);

}  // namespace halvex::lighting
