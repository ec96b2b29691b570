// What the pages of the devices with a key table and on-board macros share (keyboards
// and mice): the key table read from the device and written back, the macro image, the
// profile's loading and saving, the notification codes both understand, the status read
// through the receiver, the key pictures and the plumbing of the settings controls.
#pragma once

#include <QString>
#include <array>
#include <filesystem>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "devices/block_lighting.h"
#include "devices/key_table.h"
#include "devices/key_table_device.h"
#include "devices/tervalin_usb_device.h"
#include "macro/macro_store.h"
#include "profile/basic_profiledata.h"

namespace halvex::panels {
class CKeySetControlUI;
}
namespace halvex::macro {
class CMacroControlUI;
}

namespace halvex::devices {

class KeyTablePage : public CTervalinUSBDevice, public KeyTableDevice {
    Q_OBJECT
public:
    // `keys` must outlive the page (the kinds' sets are static); `profile` is the
    // subclass's profile data, used only once the subclass is built.
    KeyTablePage(const KeySet& keys, profile::CBasicProfiledata& profile, QWidget* parent);

    void initControls() override;
    void Notify(ui::Notification& msg) override;
    void readStatus() override;
    void isReachable(std::function<void(bool)> then) override;
    int loadProfile() override;
    void restoreDefaults() override;
    void loadLists() override;
    void loadProfileFile() override;
    std::string profileName() const override;
    void saveProfile() override;
    void setAudioLight(const profile::AudioLightRecord& record) override;
    profile::CBasicProfiledata* basicProfile() override { return &basicProfile_; }

    // KeyTableDevice.
    void reconcileMacros() override;
    std::vector<int> usedMacros() override;
    int writeKeyTable(int layer, std::vector<profile::KeyRecord> keys,
                      LinkResult done = {}) override;
    int prepareKeyTable(int layer, LinkResult done = {}) override;
    void writeMacros(const std::vector<int>& macros, MacrosDone done = {}) override;
    // The macros the keys use, then the key table unless they do not fit; `done` hears
    // writeMacros' result.
    void writeMacrosAndKeys(std::function<void(int result)> done);

    // Read-only views.
    KeyMaps keyMaps() const;
    int activeProfile() const { return activeProfile_; }
    std::span<const uint8_t> factoryTable() const { return factoryTable_; }
    const std::array<uint8_t, 6>& status() const { return status_; }

signals:
    // A status record was read (status() holds it).
    void statusUpdated();

public:
    // The shown name of a key's current code.
    QString keyName(int id);

    // --- Key assignment (key_table_page_keys.cpp) ---
    // A key of the picture picked: the key-assignment panel shows its assignment.
    void selectKey(int id) override;
    // The page's key-assignment panel, made inside "KeySetControlItem" on first use; null
    // when the page has no such place.
    panels::CKeySetControlUI* keySetPanel();
    // The panel's code for the picked key: into the key list, saved, sent to the device
    // (with the macro image when it plays a macro) and shown on the picture. 1 when sent.
    int applyKeyAssignment();
    // Key `id` takes `code` as through the panel; `done` hears the key table's write.
    int assignKey(int id, const profile::KeyAssignment& code, LinkResult done = {});
    // The macro editor's import of a macro file, without its file dialog.
    macro::MacroResult importMacroFile(const std::filesystem::path& file);
    // Deletes macro `index` as the editor's delete does; false, and nothing deleted, when
    // a key of the current profile plays it or there is no such macro.
    bool deleteUnboundMacro(int index);
    // A settings change made outside the window, once the page's controls show it: as
    // a change of the controls, with `done` hearing the write.
    void settingChanged(LinkResult done);
    // A key pressed while the panel's key box has the focus.
    void captureKey(uint8_t scanCode, bool extended);
    // The page's macro editor, made inside "MacroControlItem" on first use.
    macro::CMacroControlUI* macroEditor();
    // Makes both panels (when the page has their places).
    void initKeyPanels();
    // --- end of key assignment ---

    // ConnectionClient, on a reader thread: resynchronisation requests (0x0401, 0x0402),
    // the on-board profile switch (0x10xx, 0x11xx) and whatever the kind handles itself.
    void onNotification(uint16_t code, bool receiver) override;

protected:
    // Finds the kind's own controls and panels; runs at the end of initControls.
    virtual void initPage() = 0;
    // Reads the kind's own profile sections (loading a profile, restoring defaults).
    virtual void readKindSections() = 0;
    // A notification of one of the page's own controls (the page is the sender's
    // ancestor and the program is not changing the control itself).
    virtual void onPageNotification(const ui::Notification& /*msg*/) {}
    // Codes other than the resynchronisation requests, on the reader thread, before the
    // profile switch is looked at.
    virtual void onDeviceEvent(uint16_t /*code*/, bool /*receiver*/) {}
    // 0x0402: the profiles were changed on the device (reader thread).
    virtual void profilesChangedOnDevice() {}
    // 0x11xx also carries a nibble (user-interface thread, before refreshPage).
    virtual void onProfileNibble(int /*nibble*/) {}
    // A status record was read.
    virtual void statusRead() {}
    // Through its receiver the device's commands go only once the receiver says it
    // reaches the peripheral (the mouse); the keyboard sends them whenever its link is open.
    virtual bool asksReceiver() const { return false; }

    // Reads the device information block, the factory key table and, when asked, the LED
    // map, and works out where each key sits. A refused table size always stops the read
    // (without ConfigEnd); with `stopOnError` so does the first command that fails,
    // leaving the tables and maps of the last full read. `then` hears false when it
    // stopped (or the receiver did not reach a device that asks it).
    void readKeyTables(bool withLedMap, bool stopOnError, std::function<void(bool read)> then);

    // A settings control changed: the profile takes the page's values, is saved and shown,
    // and the device is written.
    void settingChanged();
    // The page's settings into the profile, and the profile's onto the page.
    virtual void collectSettings() {}
    virtual void showSettings() {}
    void showKeyNames();
    std::string translate(std::string_view key);
    std::string macroListPath() const;
    int macroCount();

    // Options and checks of the page by name; missing controls read as clear.
    void selectOption(const QString& name, bool on);
    bool optionSelected(const QString& name) const;
    // The first selected of prefix + 0 .. count - 1; `fallback` when none is.
    int firstSelected(const char* prefix, int count, int fallback) const;
    static QString optionName(const char* prefix, int index);

    // The lighting bytes of a block and the profile's lighting record.
    BlockLighting blockLightingOfProfile();
    // The profile's lighting record with the block's lighting (the mode as held).
    profile::LightInfoRecord lightInfoWith(const BlockLighting& read);
    void adoptLighting(const BlockLighting& read);

    const KeySet& keys_;
    profile::CBasicProfiledata& basicProfile_;
    std::string currentUuid_;
    std::array<uint8_t, link::kMaxTableSize> factoryTable_{};
    std::array<uint8_t, link::kMaxTableSize> ledMap_{};
    int activeProfile_ = 0;
    std::array<uint8_t, 6> status_{};
    bool statusReading_ = false;
    QPointer<QWidget> textTest_;

private:
    void keySetButton(const QString& name);
    void deleteMacro(int index);
    void deleteMacroConfirmed(int index);
    void macroNamesChanged();
    QPointer<panels::CKeySetControlUI> keySetPanel_;
    // What the on-screen keyboard's room was taken from, to be shown again.
    std::vector<QPointer<QWidget>> hiddenForKeyboard_;
    QPointer<macro::CMacroControlUI> macroEditor_;

    KeyMaps maps_;  // also read by the notification threads, under mapsLock_
    mutable std::mutex mapsLock_;
};

}  // namespace halvex::devices
