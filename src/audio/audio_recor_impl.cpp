/*
 * Checks a marker, then turns numbered commands into calls on the capture manager and the screen
 * sampler, which are given the same target. Set the target before starting capture, or the
 * starting notice reaches nobody.
 */
#include "audio/audio_recor_impl.h"

namespace halvex::audio {

CAudioRecorImpl::CAudioRecorImpl(platform::LoopbackFactory loopback,
                                 platform::ScreenGrabberFactory screen, NoticeDelivery& delivery,
                                 CaptureTiming timing)
    : manager_(std::move(loopback), delivery, timing), sampler_(std::move(screen), delivery) {}

CAudioRecorImpl::~CAudioRecorImpl() {
    sampler_.Stop();
    manager_.Stop();
}

bool CAudioRecorImpl::command(uint32_t marker, uint16_t command, intptr_t value) {
    if (marker != kMarker) {
        return false;
    }
    switch (command) {
        case kSetTarget:
            // The number must come from handleOf: it is cast straight back to an AudioTarget
            // pointer, which is not owned here and must stay valid while it is set.
            target_ = reinterpret_cast<AudioTarget*>(value);
            manager_.setTarget(target_);
            sampler_.setTarget(target_);
            return true;
        case kStartCapture:
            if (target_) {
                target_->onCaptureNotice(kNoticeCaptureStarting);
            }
            // The result of Start is not passed on: true means that the command was taken, not
            // that capture runs.
            manager_.Start();
            return true;
        case kStopCapture:
            if (target_) {
                target_->onCaptureNotice(kNoticeCaptureStopping);
            }
            manager_.Stop();
            return true;
        case kStartScreen:
            sampler_.Start();
            return true;
        case kStopScreen:
            sampler_.Stop();
            return true;
        default:
            return false;
    }
}

}  // namespace halvex::audio
