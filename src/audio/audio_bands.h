// What the main window makes of each spectrum: the change from the previous one, folded
// into 25 band levels for keyboards and 10 for mice, handed to the current keyboard and
// mouse on every third spectrum. Pure arithmetic on the user-interface thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "audio/spectrum_analysis.h"

namespace halvex::audio {

// Device-list entry kinds, as device type codes.
inline constexpr int kKindKeyboard = 1;
inline constexpr int kKindKeyboardReceiver = 9;
inline constexpr int kKindMouse = 2;
inline constexpr int kKindMouseReceiver = 6;

inline constexpr size_t kKeyboardBands = 25;
inline constexpr size_t kMouseBands = 10;
// The levels go out followed by zeros, as this many values.
inline constexpr int kLevelValues = 500;

// Who receives the levels: the current keyboard and mouse objects.
class BandLevelSink {
public:
    virtual ~BandLevelSink() = default;
    virtual void keyboardLevels(const int* values, int count) = 0;
    virtual void mouseLevels(const int* values, int count) = 0;
};

class AudioBands {
public:
    // One spectrum. `entryKinds` are the kinds of the device list's entries in list
    // order: each keyboard entry (1 or 9) updates the keyboard levels and each mouse entry
    // (2 or 6) the mouse levels, once per entry; others are skipped.
    void update(const Spectrum& spectrum, std::span<const int> entryKinds, BandLevelSink& sink);

    std::span<const int, kKeyboardBands> keyboardLevels() const {
        return std::span<const int, kKeyboardBands>(keyboard_.data(), kKeyboardBands);
    }
    std::span<const int, kMouseBands> mouseLevels() const {
        return std::span<const int, kMouseBands>(mouse_.data(), kMouseBands);
    }
    const Spectrum& previous() const { return previous_; }
    int keyboardFrames() const { return keyboardFrames_; }
    int mouseFrames() const { return mouseFrames_; }

private:
    // Levels first, then zeros up to kLevelValues: the form the devices are handed.
    using Levels = std::array<int, kLevelValues>;
    void fold(Levels& levels, size_t bands) const;

    Spectrum previous_{};
    Spectrum change_{};
    Levels keyboard_{};
    Levels mouse_{};
    int keyboardFrames_ = 0;
    int mouseFrames_ = 0;
};

}  // namespace halvex::audio
