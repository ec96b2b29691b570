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

std::array<EffectMode, kModeCount> MakeModes() {
    std::array<EffectMode, kModeCount> modes{};
    for (int mode = 0; mode < kModeCount; ++mode) {
        modes[static_cast<size_t>(mode)] = MakeMode(mode);
    }
    return modes;
}

}  // namespace

const EffectMode& MouseMode(int mode) {
    static const std::array<EffectMode, kModeCount> modes = MakeModes();
    static const EffectMode beyond = NotYetBuilt(kModeCount);
    if (mode < 0 || mode >= kModeCount) {
        return beyond;
    }
    return modes[static_cast<size_t>(mode)];
}

bool MouseAudioLevels(const LightingState& state, AnimationState& anim, const int* values,
                      int count, int& beat) {
    const int stored = values == nullptr ? 0 : std::clamp<int>(count, 0, kMouseAudioValues);
    std::copy(values, values + stored, anim.audio.begin());
    if (state.mode != kMouseMusicMode || anim.audioLight.mode != kBeatMusic) {
        return false;
    }
    // Louder is smaller: s = 600 - v x 600 / 2000, or 500 past full scale.
    int64_t sum = 0;
    for (size_t i = 0; i < kMouseAudioValues; ++i) {
        const int64_t p = int64_t{anim.audio[i]} * 600 / 2000;
        sum += p > 600 ? 500 : 600 - p;
    }
    std::fill_n(anim.audio.begin(), kMouseAudioValues, 0);
    const int64_t average = sum / static_cast<int64_t>(kMouseAudioValues);
    beat += static_cast<int>(9 - average * 9 / 600);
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
