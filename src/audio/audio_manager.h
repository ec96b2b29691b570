// The process's capture listener: it owns the capture link and the analysis buffers,
// keeps the stream format, turns every packet into a spectrum for the target and starts
// capture again after an error.
#pragma once

#include "audio/audio_target.h"
#include "audio/capture_link.h"
#include "audio/spectrum_analysis.h"

namespace halvex::audio {

class CAudioManager final : public IPlaybackCaptureEvent {
public:
    CAudioManager(platform::LoopbackFactory factory, NoticeDelivery& delivery,
                  CaptureTiming timing = {});

    // The target of the spectra; null sends them nowhere.
    void setTarget(AudioTarget* target) { target_ = target; }

    // Opens and starts the link unless its thread runs; false when it could not start.
    bool Start();
    // Stops the link's thread and closes the link.
    void Stop();

    // IPlaybackCaptureEvent.
    void onStarted(int) override {}
    void onStopped() override {}
    void onFormat(const WaveFormat& format) override { format_ = format; }
    void onData(const uint8_t* bytes, size_t count) override;
    void onError() override;

    const WaveFormat& format() const { return format_; }
    CaptureLink& link() { return link_; }

private:
    CaptureLink link_;
    WaveFormat format_;
    SpectrumAnalyser analyser_;
    Spectrum spectrum_{};
    AudioTarget* target_ = nullptr;
};

}  // namespace halvex::audio
