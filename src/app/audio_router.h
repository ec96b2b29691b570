// Music and screen lighting in the window: owns loopback capture and the screen sampler
// (through the audio command), runs capture only while some device shows a music mode
// and the sampler only while the keyboard shows the screen mode, at the pace of the
// devices' frames, and hands what they find to the device pages: band levels from each
// spectrum, the screen's colour statistics. Everything here runs on the user-interface
// thread; the workers' notices reach it through its own mailbox.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "app/screen_cast_portal.h"
#include "audio/audio_bands.h"
#include "audio/audio_recor_impl.h"
#include "audio/audio_target.h"
#include "audio/notice_delivery.h"
#include "devices/tervalin_usb_device.h"
#include "ui/skin/ui_handover.h"

namespace halvex::app {

// The audio code's notices, run on the user-interface thread while the worker waits;
// abandoned when the worker is asked to stop.
class MailboxDelivery final : public audio::NoticeDelivery {
public:
    explicit MailboxDelivery(ui::UiMailbox& mailbox) : mailbox_(mailbox) {}
    bool deliver(const std::function<void()>& notice, std::stop_token stop) override {
        return ui::runOnUiThread(mailbox_, notice, stop);
    }

private:
    ui::UiMailbox& mailbox_;
};

class AudioRouter final : public QObject, public audio::AudioTarget, private audio::BandLevelSink {
    Q_OBJECT
public:
    // One entry of the device list: its kind (device type code) and its page, if any.
    struct Entry {
        int kind = 0;
        QPointer<devices::CTervalinUSBDevice> page;
    };
    // Fills the list with the device list's entries, in list order.
    using EntrySource = std::function<void(std::vector<Entry>& entries)>;

    static constexpr int kKeyboardMusicMode = 29;
    static constexpr int kKeyboardScreenMode = 30;
    static constexpr int kMouseMusicMode = 11;
    // How often the pages' modes are looked at besides when a page says its lighting
    // changed (the main window calls followModes then).
    static constexpr std::chrono::milliseconds kModeCheck{1000};
    // A capture that stopped by itself (no sound server) is tried again this seldom.
    static constexpr std::chrono::seconds kCaptureRetry{30};

    // Why the screen mode shows no screen, said beside the mode on the lighting panel.
    enum class ScreenNote { None, Refused, Unavailable, Ended };

    // With PulseAudio capture and the screen as the session offers it: the X11 grab in an
    // X11 session, the desktop portal on the session bus in a Wayland one.
    explicit AudioRouter(EntrySource entries, QObject* parent = nullptr);
    // With a fixed grabber.
    AudioRouter(EntrySource entries, platform::LoopbackFactory loopback,
                platform::ScreenGrabberFactory screen, QObject* parent = nullptr);
    // With the screen-sharing portal on `portalBus`.
    AudioRouter(EntrySource entries, platform::LoopbackFactory loopback, QDBusConnection portalBus,
                QObject* parent = nullptr);
    ~AudioRouter() override;

    // Makes itself the audio code's target and starts following the pages' modes.
    void start();
    // Stops capture and the sampler and follows the modes no more.
    void stop();
    // Looks at the pages' modes now and starts or stops capture and the sampler.
    void followModes();

    bool capturing() const { return capturing_; }
    bool sampling() const { return sampling_; }
    std::chrono::milliseconds samplingPeriod() const { return period_; }
    const audio::AudioBands& bands() const { return bands_; }
    // Hand-overs to the pages since the router was made.
    uint64_t keyboardLevelCalls() const { return keyboardCalls_; }
    uint64_t mouseLevelCalls() const { return mouseCalls_; }
    uint64_t screenColourCalls() const { return screenCalls_; }
    audio::CAudioRecorImpl& audio() { return audio_; }
    // The screen-sharing portal; null when the screen is grabbed.
    ScreenCastPortal* portal() const { return portal_.get(); }
    ScreenNote screenNote() const { return screenNote_; }
    // The language id of a note's text; empty for None.
    static QString textIdOf(ScreenNote note);

    // audio::AudioTarget.
    void onSpectrum(const audio::Spectrum& spectrum) override;
    void onScreenColour(const audio::ScreenColour& values) override;
    void onCaptureNotice(int notice) override;

private:
    // audio::BandLevelSink: the current keyboard and mouse.
    void keyboardLevels(const int* values, int count) override;
    void mouseLevels(const int* values, int count) override;
    devices::CTervalinUSBDevice* current(bool keyboard) const;
    bool command(uint16_t command);
    // Starts or stops the sampler as the screen mode is `wanted`, asking the portal first
    // where there is one, and says on the keyboards' panels why no screen is shown.
    void followScreen(bool wanted);
    void showScreenNote(ScreenNote note);
    platform::ScreenGrabberFactory portalGrabbers();

    ui::UiMailbox mailbox_;
    MailboxDelivery delivery_{mailbox_};
    std::unique_ptr<ScreenCastPortal> portal_;  // before the sampler, which reads from it
    audio::CAudioRecorImpl audio_;              // after the mailbox: its workers go first
    audio::AudioBands bands_;
    EntrySource source_;
    std::vector<Entry> entries_;
    std::vector<int> kinds_;
    QTimer timer_;
    bool started_ = false;
    bool heard_ = false;  // a spectrum came since capture started
    bool capturing_ = false;
    bool sampling_ = false;
    ScreenNote screenNote_ = ScreenNote::None;
    std::chrono::milliseconds period_{audio::ScreenSampler::kDefaultPeriod};
    std::chrono::steady_clock::time_point captureStarted_{};
    uint64_t keyboardCalls_ = 0;
    uint64_t mouseCalls_ = 0;
    uint64_t screenCalls_ = 0;
};

}  // namespace halvex::app
