// The audio command: one entry point that sets the target and starts and stops loopback
// capture and the screen colour sampler. A call must carry the program's marker; any other
// call does nothing.
#pragma once

#include <cstdint>

#include "audio/audio_manager.h"
#include "audio/audio_target.h"
#include "audio/screen_sampler.h"

namespace halvex::audio {

class CAudioRecorImpl {
public:
    static constexpr uint32_t kMarker = 0x48564C58;  // "HVLX"

    // Commands; the value is used by kSetTarget only.
    static constexpr uint16_t kSetTarget = 0;  // value: handleOf(target), 0 for none
    static constexpr uint16_t kStartCapture = 1;
    static constexpr uint16_t kStopCapture = 2;
    static constexpr uint16_t kStartScreen = 3;
    static constexpr uint16_t kStopScreen = 4;

    CAudioRecorImpl(platform::LoopbackFactory loopback, platform::ScreenGrabberFactory screen,
                    NoticeDelivery& delivery, CaptureTiming timing = {});
    // Stops capture and the sampler, waiting for their threads.
    ~CAudioRecorImpl();
    CAudioRecorImpl(const CAudioRecorImpl&) = delete;
    CAudioRecorImpl& operator=(const CAudioRecorImpl&) = delete;

    static intptr_t handleOf(AudioTarget* target) { return reinterpret_cast<intptr_t>(target); }

    // Returns whether the call was taken (right marker, known command).
    bool command(uint32_t marker, uint16_t command, intptr_t value = 0);

    AudioTarget* target() const { return target_; }
    CAudioManager& manager() { return manager_; }
    ScreenSampler& sampler() { return sampler_; }

private:
    AudioTarget* target_ = nullptr;
    CAudioManager manager_;
    ScreenSampler sampler_;
};

}  // namespace halvex::audio
