// One lighting mode of a device kind as the preview engine runs it: its step, what
// restarting and a key press do to it, and its pace.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "lighting/animation_state.h"
#include "lighting/key_colour.h"
#include "lighting/lighting_state.h"

namespace halvex::lighting {

// Writes the next frame of the effect into `colours` (one entry per UI key or LED).
// Returns whether the effect keeps changing by itself: false when the frame stays as it
// is until an input changes (a setting, a key press, audio or screen values), so the
// engine may sleep until then.
using StepFn = bool (*)(const LightingState& state, AnimationState& anim,
                        std::span<KeyColour> colours);
// Sets up the mode's own state when the effect (re)starts.
using InitFn = void (*)(const LightingState& state, AnimationState& anim);
// A key press (phase 1) or release (phase 2) of UI key `key`.
using TriggerFn = void (*)(const LightingState& state, AnimationState& anim, int key, int phase);

struct EffectMode {
    StepFn step = nullptr;  // null: the frame is left as it is
    InitFn init = nullptr;
    TriggerFn trigger = nullptr;
    // Ticks of 1/64 s between steps, by speed 0-4 (4 the fastest); 0 steps every tick.
    std::array<uint8_t, 5> thresholds{};
    bool hostDriven = false;  // frames go to the device (they are not only a preview)
};

// One row of a kind's mode table: what the mode runs. Its pace is the kind's speed row
// for the mode unless `unpaced`.
struct ModeRow {
    StepFn step = nullptr;
    InitFn init = nullptr;
    TriggerFn trigger = nullptr;
    bool hostDriven = false;
    bool unpaced = false;  // steps on every tick, whatever the speed
};

// Mode `mode` of a kind whose modes 0 .. N - 1 are `rows` and any other mode `beyond`,
// paced by `pace` (the kind's speed row of a mode).
template <size_t N>
EffectMode ModeFromTable(const std::array<ModeRow, N>& rows, const ModeRow& beyond,
                         std::array<uint8_t, 5> (*pace)(int), int mode) {
    const ModeRow& row =
        mode >= 0 && static_cast<size_t>(mode) < N ? rows[static_cast<size_t>(mode)] : beyond;
    EffectMode made{row.step, row.init, row.trigger, {}, row.hostDriven};
    if (!row.unpaced) {
        made.thresholds = pace(mode);
    }
    return made;
}

// A kind's mode `mode` from a table of its modes 0 .. kCount - 1 made once with kMake;
// any other mode gets kMake(kCount).
template <int kCount, EffectMode (*kMake)(int)>
const EffectMode& ModeOf(int mode) {
    static const std::array<EffectMode, kCount> modes = [] {
        std::array<EffectMode, kCount> made{};
        for (int m = 0; m < kCount; ++m) {
            made[static_cast<size_t>(m)] = kMake(m);
        }
        return made;
    }();
    static const EffectMode beyond = kMake(kCount);
    return mode >= 0 && mode < kCount ? modes[static_cast<size_t>(mode)] : beyond;
}

// The tick rate of the preview: the original ran on a tick count of about 1/64 s, and
// the speed thresholds count those ticks.
inline constexpr int kTicksPerSecond = 64;

}  // namespace halvex::lighting
