// The keyboard: its key table and LED map, its settings block, the macros it plays back,
// its notifications, and the controls of its page.
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "devices/key_table_device.h"
#include "devices/keyboard_block.h"
#include "devices/keyboard_keys.h"
#include "devices/tervalin_usb_device.h"
#include "profile/keyboard_profiledata.h"

namespace halvex::devices {

class CTervalinKeyboardDevice : public CTervalinUSBDevice, public KeyTableDevice {
    Q_OBJECT
public:
    static constexpr int kCustomMode = 19;  // per-key colours from a colour page

    explicit CTervalinKeyboardDevice(QWidget* parent = nullptr);
    ~CTervalinKeyboardDevice() override;

    QString GetClass() const override { return QStringLiteral("TervalinKeyboardDevice"); }

    void initControls() override;
    void Notify(ui::Notification& msg) override;
    int loadLighting() override;
    void firstSync() override;
    void resync() override;
    void readStatus() override;
    bool isReachable() override;
    int loadProfile() override;
    void refreshPage() override;
    void restoreDefaults() override;
    int writeSettings(int profile, int value, int flag, int width, int height) override;
    void loadLists() override;
    void loadProfileFile() override;
    std::string profileName() const override;
    void saveProfile() override;
    void setAudioLight(const profile::AudioLightRecord& record) override;
    void renderColours() override;
    void setAudioLevels(const int* values, int count) override;
    void setScreenColour(const int* values, int count) override;
    void setHostLighting(bool on) override;
    profile::CBasicProfiledata* basicProfile() override { return &profile_; }
    bool streams() const override;

    // Colour pages of the custom mode 19, each 3 x N bytes at page x 512 of the device's
    // colour area with a key's red, green, blue at 3 x its LED index.
    // Reads the custom page from the keyboard into the profile and the colour list, and
    // sends it back.
    void readColourPage();
    // Sends the colour list as the custom page (mode 19 only).
    void writeColourPage();
    // After a profile was applied: the custom page of the profile, at the current
    // brightness, to the keyboard.
    void applyColourPage();
    // The user clicks key `id` in the custom mode: it takes the current colour; with a
    // page selected the page is saved and sent.
    void paintKey(int id);
    // The user picks custom page `page`: stored in the profile, shown and sent.
    void selectColourPage(int page);
    // Every lit key takes the brightness factor of the current level.
    void setBrightnessAll();

    // KeyTableDevice.
    void reconcileMacros() override;
    std::vector<int> usedMacros() override;
    int writeKeyTable(int layer, std::vector<profile::KeyRecord> keys) override;
    int prepareKeyTable(int layer) override;
    int writeMacros(const std::vector<int>& macros) override;

    // Reads the device information block, the factory key table and the LED map, and
    // works out where each key sits.
    void readKeyTables();
    // Reads the active on-board profile's settings block into the profile and saves it.
    void readSettings();
    // Applies the current profile to the keyboard in the order its parts depend on:
    // settings, then the macros the keys use, then the key table (left out when the
    // macros do not fit). Returns writeMacros' result.
    int applyProfile();
    // Takes the system settings shown on the page into the profile.
    void collectSettings();
    // A key press the keyboard reported: the key at `position` starts the reactive
    // preview of the current mode (phase 1 press, 2 release). Any thread.
    void triggerKey(int position, int phase);

    // Read-only views.
    KeyMaps keyMaps() const;
    const KeyboardBlock& settingsBlock() const { return block_; }
    int activeProfile() const { return activeProfile_; }
    std::span<const uint8_t> factoryTable() const { return factoryTable_; }
    const std::array<uint8_t, 6>& status() const { return status_; }
    profile::CKeyboardProfiledata& profileData() { return profile_; }
    const DeviceLists& lists() const { return lists_; }
    // Mode set to the preview by the last lighting change.
    uint8_t previewMode() const;
    // The shown name of a key's current code.
    QString keyName(int id);

    // ConnectionClient, on a reader thread.
    void onNotification(uint16_t code) override;

protected:
private:
    void initPage();
    // A settings control of the page changed: the profile and the keyboard follow.
    void settingChanged();
    bool isSettingControl(const QString& name) const;
    void showKeyNames();
    void showSettings();
    void restartPreview(bool modeChanged);
    // Loads custom page `page` of the profile into the colour list.
    void loadPageColours(int page);
    // A page's or frame's bytes: each mapped key's colour at 3 x its LED, scaled by its
    // brightness factor when `scaled`. Returns the length to send (3 x N).
    size_t buildPage(std::span<uint8_t> page, std::span<const KeyColour> colours, bool scaled);
    // The same from the colour list.
    size_t buildPageFromList(std::span<uint8_t> page, bool scaled);
    // Starts or stops the live frames as the mode and the connection say.
    void updateStreaming();
    // One live frame, on the frame writer's thread.
    size_t buildFrame(std::span<uint8_t> frame);
    std::string translate(std::string_view key);
    int macroCount();
    std::string macroListPath() const;
    KeyboardBlockValues profileValues();
    void storeLighting(const KeyboardBlockValues& values);
    std::vector<int> modeCodes() const { return lists_.modeCodes(); }

    profile::CKeyboardProfiledata profile_;
    std::string currentUuid_;
    std::array<uint8_t, link::kMaxTableSize> factoryTable_{};
    std::array<uint8_t, link::kMaxTableSize> ledMap_{};
    KeyMaps maps_;  // also read by the notification thread, under mapsLock_
    mutable std::mutex mapsLock_;
    KeyboardBlock block_{};
    int selectedPage_ = -1;  // the custom page the user picked; -1 none yet
    // The frame writer thread's own copy of the colour list.
    std::array<KeyColour, lighting::kReactiveKeys> frameColours_{};
    int activeProfile_ = 0;
    std::array<uint8_t, 6> status_{};
    QPointer<QWidget> textTest_;
};

}  // namespace halvex::devices
