// The USB headset: its sound settings through the configuration library (equaliser,
// custom equaliser presets, microphone and monitoring, voice changer), its 21-byte
// lighting settings block per on-board profile, and its colours streamed to it as output
// reports of its own on every render while the program drives the lighting.
#pragma once

#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "devices/headset_block.h"
#include "devices/headset_sound.h"
#include "devices/tervalin_usb_device.h"
#include "headset/conf_library.h"
#include "profile/hs6533_profiledata.h"

class QComboBox;

namespace halvex::devices {

class CTervalinHS6533Device : public CTervalinUSBDevice {
    Q_OBJECT
public:
    explicit CTervalinHS6533Device(QWidget* parent = nullptr);
    ~CTervalinHS6533Device() override;

    QString GetClass() const override { return QStringLiteral("TervalinHS6533Device"); }

    // The folder whose SDK sub-folder holds the configuration library: the program's own
    // folder when the library is there, else the installed library folder, unless set
    // (tests hand it a simulated library). Process-wide, before the page is set up.
    static void setConfLibFolder(const std::string& folder);
    static std::string confLibFolder();

    void initControls() override;
    int loadLighting() override;
    void renderColours() override;
    // Listens for the headset's codes; the profile, then the headset's own block read into
    // it; the sound levels; the page; the preview.
    void firstSync() override;
    void resync() override;
    // The status record, its byte 3 saying whether the link runs through a receiver, to
    // the power indicator; a failed read leaves the indicator as it was.
    void readStatus() override;
    void linkClosed() override;
    int loadProfile() override;
    void loadProfileFile() override;
    void refreshPage() override;
    void restoreDefaults() override;
    // Returns 1; the block goes to the headset only while it is connected.
    int writeSettings(int profile, int value, int flag, int width, int height,
                      LinkResult done = {}) override;
    void loadLists() override;
    std::string profileName() const override { return profile_.GetProfilePath(); }
    void saveProfile() override { profile_.SaveProfile(); }
    profile::CBasicProfiledata* basicProfile() override { return &profile_; }
    void Notify(ui::Notification& msg) override;
    void onNotification(uint16_t code, bool receiver) override;
    std::string notificationExitLine() const override { return "MS设备同步线程设定退出"; }

    // The page set-up: the LED picture and the panels.
    void initPage();
    // Reads the active on-board profile's block into the kept copy (mode index and speed
    // 0-4; a failed read keeps the last one); the preview follows its lighting. Ends this
    // device's part in synchronised lighting. Then `then`.
    void readSettings(std::function<void()> then = {});

    // Synchronised lighting: a zone is one LED.
    int zoneCount() const override { return kHeadsetLeds; }

    // The sound settings, for the page's routing and for tests.
    HeadsetSound& sound() { return sound_; }
    // A change of the sound settings made outside the window: `change` runs on them and
    // the page shows the outcome, as after a change of its own controls.
    bool changeSound(const std::function<bool(HeadsetSound&)>& change) {
        const bool applied = change(sound_);
        showSound();
        return applied;
    }
    const HeadsetBlock& settingsBlock() const { return block_; }
    const std::array<uint8_t, 6>& status() const { return status_; }
    profile::CHs6533Profiledata& profileData() { return profile_; }
    // Colour frames sent to the headset since the page was made.
    uint64_t framesSent() const { return framesSent_; }

protected:
    void onDeviceTimer(int id) override;
    // Another program's colours go as the headset's colour reports, on the render timer.
    void directChanged() override;

private:
    // The headset's one collection carries its codes along with the protocol's replies:
    // the notification reader listens on the command interface's path.
    void listenForCodes();
    // Reads the active profile's block into the kept copy; `then` hears false when the
    // headset did not answer.
    void readBlock(std::function<void(bool read)> then);
    // The lighting state takes the kept block's lighting bytes.
    void takeBlockLighting();
    // The lighting state into the profile's lighting record, saved.
    void storeLighting();
    // The sound and voice-changer panels show the settings.
    void showSound();
    // The ten band sliders as they stand.
    headset::EqGains sliderGains() const;
    void onSoundNotification(const ui::Notification& msg);

    profile::CHs6533Profiledata profile_;
    headset::ConfLibrary library_;
    HeadsetSound sound_{profile_, library_};
    HeadsetBlock block_{};
    std::array<uint8_t, 6> status_{};
    bool statusReading_ = false;
    int activeProfile_ = 0;
    std::string currentUuid_;
    uint64_t framesSent_ = 0;
    QPointer<QWidget> soundPanel_;
    QPointer<QWidget> magicPanel_;
    QPointer<QWidget> ledPicture_;
};

}  // namespace halvex::devices
