// The receiver of what the audio code finds: the main window in the program. Every call
// comes on the thread the notices are delivered on.
#pragma once

#include "audio/screen_sampling.h"
#include "audio/spectrum_analysis.h"

namespace halvex::audio {

// What the capture notices tell the target.
inline constexpr int kNoticeCaptureStopping = 3;
inline constexpr int kNoticeCaptureStarting = 4;

class AudioTarget {
public:
    virtual ~AudioTarget() = default;
    // The spectrum of one packet.
    virtual void onSpectrum(const Spectrum& spectrum) = 0;
    // Mean red, green, blue and their deviations from one screen grab.
    virtual void onScreenColour(const ScreenColour& values) = 0;
    // Capture is about to start (kNoticeCaptureStarting) or stop (kNoticeCaptureStopping).
    virtual void onCaptureNotice(int notice) = 0;
};

}  // namespace halvex::audio
