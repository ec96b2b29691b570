// Music and screen lighting in the window: owns loopback capture and the screen sampler
// (through the audio command), runs capture only while some device shows a music mode
// and the sampler only while the keyboard shows the screen mode, at the pace of the
// devices' frames, and hands what they find to the device pages: band levels from each
// spectrum, the screen's colour statistics. Everything here runs on the user-interface
// thread; the workers' notices reach it through its own mailbox.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <vector>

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

    // With PulseAudio capture and the X11 screen grabber.
    explicit AudioRouter(EntrySource entries, QObject* parent = nullptr);
    AudioRouter(EntrySource entries, platform::LoopbackFactory loopback,
                platform::ScreenGrabberFactory screen, QObject* parent = nullptr);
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

    ui::UiMailbox mailbox_;
    MailboxDelivery delivery_{mailbox_};
    audio::CAudioRecorImpl audio_;  // after the mailbox: its workers go first
    audio::AudioBands bands_;
    EntrySource source_;
    std::vector<Entry> entries_;
    std::vector<int> kinds_;
    QTimer timer_;
    bool started_ = false;
    bool heard_ = false;  // a spectrum came since capture started
    bool capturing_ = false;
    bool sampling_ = false;
    std::chrono::milliseconds period_{audio::ScreenSampler::kDefaultPeriod};
    std::chrono::steady_clock::time_point captureStarted_{};
    uint64_t keyboardCalls_ = 0;
    uint64_t mouseCalls_ = 0;
    uint64_t screenCalls_ = 0;
};

}  // namespace halvex::app
