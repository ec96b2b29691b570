/*
 * Maps headset mode numbers to their effect steps and provides the headset's own wave. The other
 * modes reuse the shared effects, the mouse pad's chases and the custom effect player, with the
 * mouse pad's speed thresholds.
 */
#include "lighting/headset_effects.h"

#include "lighting/basic_effects.h"
#include "lighting/custom_effect.h"
#include "lighting/mousepad_effects.h"
#include "lighting/tables.h"

namespace halvex::lighting {
namespace {

constexpr int kModeCount = 9;

EffectMode MakeMode(int mode) {
    EffectMode m{nullptr, nullptr, nullptr, MousePadThresholds(mode), false};
    switch (mode) {
        case kHeadsetWaveMode:
            m.step = HeadsetWave;
            break;
        case 1:
            m.step = EffectSpectrum;
            break;
        case 2:
            m.step = EffectBreath;
            break;
        case 3:
            m.step = StepStatic;
            break;
        case 4:
            // The template argument repeats the case number, so the blink time comes from this
            // mode's own speed row.
            m.step = StepFlash<MousePadThresholds, 4>;
            break;
        case 6:
            m.step = StepRunningChase;
            m.init = InitChase;
            break;
        case 7:
            m.step = StepMirroredChase;
            m.init = InitChase;
            break;
        case 8:
            m.step = StepOff;
            break;
        default:  // 5 and past off: the custom effect, without a threshold
            m.step = PlayCustomEffectAlongLeds;
            // Zero thresholds step the player on every tick; it counts passes to keep its own
            // pace.
            m.thresholds = {};
            break;
    }
    return m;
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
