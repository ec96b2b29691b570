// The mouse pad's lighting modes and its lighting zones. The colour span is indexed by
// LED (15 on the pad), which run once round the pad's edge: LED 0 in the middle of the
// far edge, 1-7 along one half and 8-14 back along the other, so that LEDs k and 15 - k
// face each other.
#pragma once

#include <cstdint>
#include <span>

#include "lighting/animation_state.h"
#include "lighting/effect_mode.h"
#include "lighting/key_colour.h"

namespace halvex::lighting {

inline constexpr int kMousePadLeds = 15;
inline constexpr int kMousePadWaveMode = 0;
inline constexpr int kMousePadRunningMode = 6;
inline constexpr int kMousePadMirroredMode = 7;
inline constexpr int kMousePadOffMode = 8;
// LEDs facing each other, lit together by the mirrored running light (LED 0 has no
// partner and stays dark in that mode).
inline constexpr int kMousePadPairs = 7;

// The pad's mode `mode`. Mode 5 and the modes past off play the profile's custom effect,
// on every pass of the preview.
const EffectMode& MousePadMode(int mode);

// The running lights of modes 6 and 7, which the headset runs alike over its LEDs. Every
// second step the lit ring places light their LEDs to full and the ring turns; LEDs fade
// behind. Mode 6: ring place i lights LED i, the ring turning with the direction setting.
// Mode 7: ring place k lights the pair of LEDs k + 1 and 14 - k (k below 7; LEDs past the
// span are left out), the first eight places turning against it.
void InitChase(const LightingState& state, AnimationState& anim);
bool StepRunningChase(const LightingState& state, AnimationState& anim,
                      std::span<KeyColour> colours);
bool StepMirroredChase(const LightingState& state, AnimationState& anim,
                       std::span<KeyColour> colours);

// Byte positions of a zone record: the zone's own effect and its parameters.
namespace zonerec {
inline constexpr size_t kMode = 0;
inline constexpr size_t kBrightness = 1;
inline constexpr size_t kSpeed = 2;
inline constexpr size_t kDirection = 3;
inline constexpr size_t kMultiColour = 4;
inline constexpr size_t kRed = 5;
inline constexpr size_t kGreen = 6;
inline constexpr size_t kBlue = 7;
inline constexpr size_t kEnabled = 13;
}  // namespace zonerec

// Zone effects; an enabled zone with any other value keeps what the pad's effect shows.
inline constexpr uint8_t kZoneBlink = 2;
inline constexpr uint8_t kZoneCycle = 3;
// Wheel entries a blinking multicoloured zone moves on at each switch.
inline constexpr uint8_t kZoneBlinkWheelStep = 14;

// What a zone effect carries from one pass to the next.
struct ZoneState {
    bool dark = false;      // a blinking zone in its off half
    uint64_t lastTick = 0;  // the animation tick of its last switch
    uint8_t wheel = 0;      // its place on the colour wheel
    uint8_t counter = 0;    // passes since its wheel place last moved
};

// Lays the enabled zones' own effects over the colours of the pad's effect, zone i on
// LED i: a blinking zone switches every (its speed's pad threshold) x 200 ms, measured in
// the animation's ticks of 1/64 s, showing its colour (or, with multicolour, its wheel
// colour) or black; a cycling zone moves one wheel entry on every time its counter reaches
// its speed's threshold. Disabled zones and the other zone effects leave the LED as it
// is. Returns whether a zone changes by itself.
bool RenderZones(std::span<const ZoneRecord> zones, std::span<ZoneState> states, uint64_t ticks,
                 std::span<KeyColour> colours);

}  // namespace halvex::lighting
