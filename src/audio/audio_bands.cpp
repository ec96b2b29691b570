#include "audio/audio_bands.h"

#include <cstdlib>

namespace halvex::audio {

namespace {

// A device hears from the main window when its counter has passed this.
constexpr int kFramesPerCall = 2;

}  // namespace

void AudioBands::fold(Levels& levels, size_t bands) const {
    // Four bins per band; the fifth bin of each group is not used.
    for (size_t g = 0; g < bands; ++g) {
        const size_t k = 5 * g;
        levels[g] = (levels[g] + change_[k] + change_[k + 1] + change_[k + 2] + change_[k + 3]) / 4;
    }
}

void AudioBands::update(const Spectrum& spectrum, std::span<const int> entryKinds,
                        BandLevelSink& sink) {
    ++keyboardFrames_;
    ++mouseFrames_;
    for (size_t k = 0; k < kSpectrumSize; ++k) {
        change_[k] = std::abs(spectrum[k] - previous_[k]);
    }
    previous_ = spectrum;
    for (const int kind : entryKinds) {
        if (kind == kKindKeyboard || kind == kKindKeyboardReceiver) {
            fold(keyboard_, kKeyboardBands);
            if (keyboardFrames_ > kFramesPerCall) {
                sink.keyboardLevels(keyboard_.data(), kLevelValues);
                keyboardFrames_ = 0;
            }
        } else if (kind == kKindMouse || kind == kKindMouseReceiver) {
            fold(mouse_, kMouseBands);
            if (mouseFrames_ > kFramesPerCall) {
                sink.mouseLevels(mouse_.data(), kLevelValues);
                mouseFrames_ = 0;
            }
        }
    }
}

}  // namespace halvex::audio
