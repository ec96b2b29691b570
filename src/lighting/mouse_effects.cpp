#include "lighting/mouse_effects.h"

#include <algorithm>
#include <array>

#include "lighting/basic_effects.h"
#include "lighting/tables.h"

namespace halvex::lighting {
namespace {

constexpr int kModeCount = 12;
constexpr uint8_t kBeatMusic = 5;  // the audio-light music mode whose beats light LEDs 7 and 13
constexpr int kBeatThreshold = 64;

// Mode 11 until the music effects come: the foreground colour on every LED. The frames
// go to the mouse.
bool StepMusic(const LightingState& state, AnimationState& anim, std::span<KeyColour> colours) {
    return StepForeground(state, anim, colours);
}

EffectMode NotYetBuilt(int mode) {
    return {StepStatic, nullptr, nullptr, MouseThresholds(mode), false};
}

// Every mode of the mouse's list, in one place: the common effects where the mouse uses
// them, the static colour for the mouse's own steps (later) and the custom effects.
EffectMode MakeMode(int mode) {
    EffectMode m{nullptr, nullptr, nullptr, MouseThresholds(mode), false};
    switch (mode) {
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
            m.step = StepFlash<MouseThresholds, 4>;
            break;
        case 7:
            m.step = EffectBreathFourColour;
            break;
        case 8:
            m.step = StepFlashFourColour<MouseThresholds, 8>;
            break;
        case 10:
            m.step = StepOff;
            break;
        case kMouseMusicMode:
            m.step = StepMusic;
            m.hostDriven = true;
            break;
        default:  // 0, 5, 6, 9: the mouse's own steps
            return NotYetBuilt(mode);
    }
    return m;
}

}  // namespace

const EffectMode& MouseMode(int mode) {
    return ModeOf<kModeCount, MakeMode>(mode);
}

bool MouseAudioLevels(const LightingState& state, AnimationState& anim, const int* values,
                      int count, int& beat) {
    StoreAudioLevels(anim, values, count, kMouseAudioValues);
    if (state.mode != kMouseMusicMode || anim.audioLight.mode != kBeatMusic) {
        return false;
    }
    beat += AudioBeatStep(std::span(anim.audio).first(kMouseAudioValues));
    if (beat < kBeatThreshold) {
        return false;
    }
    beat = 0;
    for (const int led : kMouseBeatLeds) {
        anim.reactive.intensity[static_cast<size_t>(led)] = 255;
    }
    return true;
}

}  // namespace halvex::lighting
