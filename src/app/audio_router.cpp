#include "app/audio_router.h"

#include <type_traits>

#include "app/display_check.h"
#include "platform/loopback_source.h"
#include "platform/screen_grabber.h"
#include "platform/trace.h"

namespace halvex::app {

namespace {

using audio::CAudioRecorImpl;

// The pages take the values as int.
static_assert(std::is_same_v<int32_t, int>);

// Frames of a device whose stream has not started yet go out at the cable's pace.
constexpr std::chrono::milliseconds kFastestFrames{10};

void note(const std::string& text) {
    trace::line(trace::Category::Audio, text);
}

bool isKeyboard(int kind) {
    return kind == audio::kKindKeyboard || kind == audio::kKindKeyboardReceiver;
}

bool isMouse(int kind) {
    return kind == audio::kKindMouse || kind == audio::kKindMouseReceiver;
}

}  // namespace

AudioRouter::AudioRouter(EntrySource entries, QObject* parent)
    : AudioRouter(
          std::move(entries), platform::makePulseLoopbackSource,
          [] { return platform::makeX11ScreenGrabber(); }, parent) {
    // XWayland's root window reads black: a Wayland session shares its screen through the
    // portal only.
    if (currentSessionKind() == SessionKind::Wayland) {
        portal_ = std::make_unique<ScreenCastPortal>(QDBusConnection::sessionBus());
        audio_.sampler().setFactory(portalGrabbers());
        connect(portal_.get(), &ScreenCastPortal::stateChanged, this, &AudioRouter::followModes,
                Qt::QueuedConnection);
    }
}

AudioRouter::AudioRouter(EntrySource entries, platform::LoopbackFactory loopback,
                         platform::ScreenGrabberFactory screen, QObject* parent)
    : QObject(parent),
      audio_(std::move(loopback), std::move(screen), delivery_),
      source_(std::move(entries)) {
    timer_.setInterval(kModeCheck);
    connect(&timer_, &QTimer::timeout, this, &AudioRouter::followModes);
}

AudioRouter::AudioRouter(EntrySource entries, platform::LoopbackFactory loopback,
                         QDBusConnection portalBus, QObject* parent)
    : AudioRouter(std::move(entries), std::move(loopback), platform::ScreenGrabberFactory{},
                  parent) {
    portal_ = std::make_unique<ScreenCastPortal>(std::move(portalBus));
    audio_.sampler().setFactory(portalGrabbers());
    connect(portal_.get(), &ScreenCastPortal::stateChanged, this, &AudioRouter::followModes,
            Qt::QueuedConnection);
}

platform::ScreenGrabberFactory AudioRouter::portalGrabbers() {
    ScreenCastPortal* portal = portal_.get();
    return [portal]() -> std::unique_ptr<platform::ScreenGrabber> {
        ScreenCastPortal::Stream stream = portal->takeStream();
        if (!stream.remote) {
            return nullptr;
        }
        return platform::makePipeWireScreenGrabber(stream.remote.release(), stream.node);
    };
}

AudioRouter::~AudioRouter() {
    // The stop commands need audio_, which is still whole here; the members are destroyed after
    // this body.
    stop();
}

bool AudioRouter::command(uint16_t command) {
    return audio_.command(CAudioRecorImpl::kMarker, command);
}

void AudioRouter::start() {
    if (started_) {
        return;
    }
    // Set before followModes(), which sends no command while this is false.
    started_ = true;
    audio_.command(CAudioRecorImpl::kMarker, CAudioRecorImpl::kSetTarget,
                   CAudioRecorImpl::handleOf(this));
    followModes();
    timer_.start();
}

void AudioRouter::stop() {
    timer_.stop();
    started_ = false;
    if (sampling_) {
        command(CAudioRecorImpl::kStopScreen);
        sampling_ = false;
    }
    if (portal_) {
        portal_->close();
    }
    if (capturing_) {
        command(CAudioRecorImpl::kStopCapture);
        capturing_ = false;
    }
}

void AudioRouter::followModes() {
    entries_.clear();
    if (source_) {
        source_(entries_);
    }
    kinds_.clear();
    bool music = false;
    bool screen = false;
    auto period = std::chrono::milliseconds::max();
    for (const Entry& entry : entries_) {
        kinds_.push_back(entry.kind);
        devices::CTervalinUSBDevice* page = entry.page.data();
        // A device shows nothing while it is away.
        if (!page || !page->connection().isOpen()) {
            continue;
        }
        const int mode = page->lightingState().mode;
        if (isKeyboard(entry.kind) && mode == kKeyboardMusicMode) {
            music = true;
        } else if (isMouse(entry.kind) && mode == kMouseMusicMode) {
            music = true;
        } else if (isKeyboard(entry.kind) && mode == kKeyboardScreenMode) {
            screen = true;
            const auto frames =
                page->frameWriter().running() ? page->frameWriter().period() : kFastestFrames;
            period = std::min(period, std::max(frames, kFastestFrames));
        }
    }
    if (!started_) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (music && capturing_ && !audio_.manager().link().hasThread() &&
        now - captureStarted_ >= kCaptureRetry) {
        capturing_ = false;  // it ended by itself: try again now and then
    }
    if (music && !capturing_) {
        captureStarted_ = now;
        capturing_ = true;
        heard_ = false;
        command(CAudioRecorImpl::kStartCapture);
    } else if (!music && capturing_) {
        capturing_ = false;
        command(CAudioRecorImpl::kStopCapture);
    }
    if (screen) {
        period_ = period;
        audio_.sampler().setPeriod(period_);
    }
    followScreen(screen);
}

void AudioRouter::followScreen(bool wanted) {
    const auto run = [this](bool on) {
        if (on != sampling_) {
            sampling_ = on;
            command(on ? CAudioRecorImpl::kStartScreen : CAudioRecorImpl::kStopScreen);
        }
    };
    // A sampler whose source failed or went away has ended by itself.
    const bool failed = sampling_ && !audio_.sampler().unavailableReason().empty();
    if (!portal_) {
        run(wanted);
        showScreenNote(wanted && failed ? ScreenNote::Unavailable : ScreenNote::None);
        return;
    }
    if (!wanted) {
        run(false);
        // Leaving the mode ends the sharing; coming back asks again (granted at once with
        // the kept token), also after a refusal.
        portal_->close();
        showScreenNote(ScreenNote::None);
        return;
    }
    if (failed) {
        run(false);
        portal_->streamEnded();
    }
    switch (portal_->state()) {
        case ScreenCastPortal::State::Idle:
            portal_->request();
            break;
        case ScreenCastPortal::State::Asking:
            break;
        case ScreenCastPortal::State::Ready:
            run(true);
            break;
        case ScreenCastPortal::State::Refused:
            run(false);
            showScreenNote(ScreenNote::Refused);
            return;
        case ScreenCastPortal::State::Unavailable:
            run(false);
            showScreenNote(ScreenNote::Unavailable);
            return;
        case ScreenCastPortal::State::Ended:
            run(false);
            showScreenNote(ScreenNote::Ended);
            return;
    }
    showScreenNote(ScreenNote::None);
}

QString AudioRouter::textIdOf(ScreenNote note) {
    switch (note) {
        case ScreenNote::Refused:
            return QStringLiteral("light_screen_refused");
        case ScreenNote::Unavailable:
            return QStringLiteral("light_screen_unavailable");
        case ScreenNote::Ended:
            return QStringLiteral("light_screen_ended");
        case ScreenNote::None:
            break;
    }
    return {};
}

void AudioRouter::showScreenNote(ScreenNote note) {
    screenNote_ = note;
    // Every keyboard's panel, so that a keyboard selected later shows it too.
    const QString id = textIdOf(note);
    for (const Entry& entry : entries_) {
        if (isKeyboard(entry.kind) && entry.page && entry.page->lightPanel()) {
            entry.page->lightPanel()->SetScreenNote(id);
        }
    }
}

devices::CTervalinUSBDevice* AudioRouter::current(bool keyboard) const {
    // The first entry in list order whose page still exists is taken; on null the callers drop the
    // values and count nothing.
    for (const Entry& entry : entries_) {
        if ((keyboard ? isKeyboard(entry.kind) : isMouse(entry.kind)) && entry.page) {
            return entry.page.data();
        }
    }
    return nullptr;
}

void AudioRouter::onSpectrum(const audio::Spectrum& spectrum) {
    if (!heard_) {
        heard_ = true;
        note("hearing sound");
    }
    // The levels come back through keyboardLevels() and mouseLevels(), as this object is also the
    // sink.
    bands_.update(spectrum, kinds_, *this);
}

void AudioRouter::keyboardLevels(const int* values, int count) {
    if (auto* page = current(true)) {
        page->setAudioLevels(values, count);
        ++keyboardCalls_;
    }
}

void AudioRouter::mouseLevels(const int* values, int count) {
    if (auto* page = current(false)) {
        page->setAudioLevels(values, count);
        ++mouseCalls_;
    }
}

void AudioRouter::onScreenColour(const audio::ScreenColour& values) {
    // Only the keyboard follows the screen.
    if (auto* page = current(true)) {
        page->setScreenColour(values.data(), static_cast<int>(values.size()));
        ++screenCalls_;
    }
}

void AudioRouter::onCaptureNotice(int notice) {
    note(notice == audio::kNoticeCaptureStarting ? "capture starting" : "capture stopping");
}

}  // namespace halvex::app
