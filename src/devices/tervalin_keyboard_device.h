// The keyboard: its key table and LED map, its settings block, the macros it plays back,
// its notifications, and the controls of its page.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/key_table_page.h"
#include "devices/keyboard_block.h"
#include "devices/keyboard_keys.h"
#include "profile/keyboard_profiledata.h"

namespace halvex::devices {

class CTervalinKeyboardDevice : public KeyTablePage {
    Q_OBJECT
public:
    static constexpr int kCustomMode = 19;  // per-key colours from a colour page

    explicit CTervalinKeyboardDevice(QWidget* parent = nullptr);
    ~CTervalinKeyboardDevice() override;

    QString GetClass() const override { return QStringLiteral("TervalinKeyboardDevice"); }

    int loadLighting() override;
    void firstSync() override;
    void resync() override;
    void refreshPage() override;
    int writeSettings(int profile, int value, int flag, int width, int height,
                      LinkResult done = {}) override;
    void renderColours() override;
    void setAudioLevels(const int* values, int count) override;
    void setScreenColour(const int* values, int count) override;
    void setHostLighting(bool on) override;
    profile::CBasicProfiledata* basicProfile() override { return &profile_; }
    bool streams() const override;
    // Another program's colours: the host-driven mode byte, as for the music and screen.
    std::optional<uint8_t> hostDrivenCode() const override { return kHostDrivenCode; }

    // Colour pages of the custom mode 19, each 3 x N bytes at page x 512 of the device's
    // colour area with a key's red, green, blue at 3 x its LED index.
    // Reads the custom page from the keyboard into the profile and the colour list, and
    // sends it back; then `then`.
    void readColourPage(std::function<void()> then = {});
    // Sends the colour list as the custom page (mode 19 only).
    void writeColourPage();
    // After a profile was applied: the custom page of the profile, at the current
    // brightness, to the keyboard; `done` hears the link result.
    void applyColourPage(LinkResult done = {});
    // The user clicks key `id` in the custom mode: it takes the current colour; with a
    // page selected the page is saved and sent.
    void paintKey(int id);
    // The user picks custom page `page`: stored in the profile, shown and sent.
    void selectColourPage(int page);
    // What a click paints in the custom mode: the lighting colour, or black (unlit).
    void setPaintUnlit(bool unlit) { paintUnlit_ = unlit; }
    bool paintUnlit() const { return paintUnlit_; }
    // Every lit key takes the brightness factor of the current level.
    void setBrightnessAll();

    // Reads the device information block, the factory key table and the LED map, and
    // works out where each key sits; then `then`.
    void readKeyTables(std::function<void()> then = {});
    // Reads the active on-board profile's settings block into the profile and saves it;
    // then `then`.
    void readSettings(std::function<void()> then = {});
    // Applies the current profile to the keyboard in the order its parts depend on:
    // settings, then the macros the keys use, then the key table (left out when the
    // macros do not fit). `done` hears writeMacros' result.
    void applyProfile(std::function<void(int result)> done = {});
    // Takes the system settings shown on the page into the profile.
    void collectSettings() override;
    // System settings changed from outside the window: the page's options take them as
    // if clicked, then the change goes to the profile and the keyboard as the page's own;
    // `done` hears the write. Values outside their options are the caller's to refuse.
    struct SystemChange {
        std::optional<int> pollingRate;  // option 0-6
        std::optional<bool> winLock;
        std::optional<int> sleep;        // option 0-4
        std::optional<int> repeatDelay;  // option 0-3
        std::optional<int> repeatRate;   // 0-31
    };
    void changeSystemSettings(const SystemChange& change, LinkResult done);
    // A key press the keyboard reported: the key at `position` starts the reactive
    // preview of the current mode (phase 1 press, 2 release). Any thread.
    void triggerKey(int position, int phase);

    // Read-only views.
    const KeyboardBlock& settingsBlock() const { return block_; }
    profile::CKeyboardProfiledata& profileData() { return profile_; }
    // Mode set to the preview by the last lighting change.
    uint8_t previewMode() const;

protected:
    void initPage() override;
    void readKindSections() override;
    void onPageNotification(const ui::Notification& msg) override;
    void onDeviceEvent(uint16_t code, bool receiver) override;
    void profilesChangedOnDevice() override;
    void onProfileNibble(int nibble) override;
    void showSettings() override;
    void showLighting() override;
    size_t buildFrame(std::span<uint8_t> frame) override;
    WrittenSettings keepSettings() override;
    void restoreSettings(const WrittenSettings& kept) override;

private:
    bool isSettingControl(const QString& name) const;
    // The block copy into the lighting state and the profile (saved); the custom page
    // follows in mode 19; then `then`.
    void takeSettingsBlock(const std::function<void()>& then);
    // A colour page read from the keyboard into the profile (saved) and sent back.
    void takeColourPage(std::span<const uint8_t> page, int pageIndex, size_t length);
    void sendColourPage(int pageIndex, std::span<const uint8_t> page, LinkResult done = {});
    void restartPreview(bool modeChanged);
    // Loads custom page `page` of the profile into the colour list.
    void loadPageColours(int page);
    // A page's or frame's bytes: each mapped key's colour at 3 x its LED, scaled by its
    // brightness factor when `scaled`. Returns the length to send (3 x N).
    size_t buildPage(std::span<uint8_t> page, std::span<const KeyColour> colours, bool scaled);
    // The same from the colour list.
    size_t buildPageFromList(std::span<uint8_t> page, bool scaled);
    KeyboardBlockValues profileValues();
    void storeLighting(const KeyboardBlockValues& values);
    std::vector<int> modeCodes() const { return lists_.modeCodes(); }

    profile::CKeyboardProfiledata profile_;
    KeyboardBlock block_{};
    int selectedPage_ = -1;  // the custom page the user picked; -1 none yet
    bool paintUnlit_ = false;
};

}  // namespace halvex::devices
