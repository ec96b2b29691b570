#include "audio/audio_manager.h"

namespace halvex::audio {

CAudioManager::CAudioManager(platform::LoopbackFactory factory, NoticeDelivery& delivery,
                             CaptureTiming timing)
    : link_(std::move(factory), delivery, timing) {}

bool CAudioManager::Start() {
    if (link_.hasThread()) {
        return true;
    }
    return link_.Open(this) && link_.Start();
}

void CAudioManager::Stop() {
    if (link_.hasThread()) {
        link_.Stop();
        link_.Close();
    }
}

void CAudioManager::onData(const uint8_t* bytes, size_t count) {
    analyser_.analyseBytes(std::span<const uint8_t>(bytes, count), spectrum_);
    if (target_) {
        target_->onSpectrum(spectrum_);
        spectrum_.fill(0);
    }
}

void CAudioManager::onError() {
    // The link's thread is alive during its notices and starts over by itself (or gives
    // up after a few failures in a row), so this only confirms that it runs.
    Start();
}

}  // namespace halvex::audio
