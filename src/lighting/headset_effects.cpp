#include "lighting/headset_effects.h"

#include "lighting/basic_effects.h"
#include "lighting/mousepad_effects.h"
#include "lighting/tables.h"

namespace halvex::lighting {
namespace {

constexpr int kModeCount = 9;

// The headset runs the mouse pad's modes, but for a wave of its own.
EffectMode MakeMode(int mode) {
    EffectMode made = MousePadMode(mode);
    if (mode == kHeadsetWaveMode) {
        made.step = HeadsetWave;
    }
    return made;
}

}  // namespace

bool HeadsetWave(const LightingState& state, AnimationState& anim, std::span<KeyColour> colours) {
    uint8_t& position = anim.counters.position;
    const uint8_t level = BrightnessFactor(state.brightness);
    if (state.multiColour != 0) {
        position = StepCounter(state.direction != 0, kWheelSize, position, 1);
        for (size_t i = 0; i < colours.size(); ++i) {
            // LEDs sit 16 wheel entries apart: at position 5 the first shows entry 6 and the
            // second entry 22.
            colours[i] = EffectColour(state, static_cast<unsigned>(position + 1 + 16 * i), level);
        }
        return true;
    }
    position = StepCounter(state.direction != 0, kWaveSize, position, 3);
    for (size_t i = 0; i < colours.size(); ++i) {
        // At position 6 the first two LEDs read entries 6 and 16. Level 200 with a wave value of
        // 128 gives 25600 >> 8 = 100.
        const uint8_t wave = kWaveTable[(position + 10 * i) % kWaveSize];
        colours[i] = EffectColour(state, 0, static_cast<uint8_t>((level * wave) >> 8));
    }
    return true;
}

const EffectMode& HeadsetMode(int mode) {
    // The table is built on the first call, and the returned reference stays valid afterwards.
    // Negative modes and those from 9 up get the custom effect.
    return ModeOf<kModeCount, MakeMode>(mode);
}

}  // namespace halvex::lighting
