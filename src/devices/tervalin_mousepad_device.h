// The lit mouse pad (cable only): no keys, 15 LEDs round its edge, and a short settings
// block per on-board profile with its lighting. Its page shows the LEDs, with the pad's
// effect and the profile's lighting zones, and the lighting panel.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "devices/mousepad_block.h"
#include "devices/tervalin_usb_device.h"
#include "lighting/mousepad_effects.h"
#include "profile/basic_profiledata.h"

namespace halvex::devices {

class CTervalinMousePadDevice : public CTervalinUSBDevice {
    Q_OBJECT
public:
    explicit CTervalinMousePadDevice(QWidget* parent = nullptr);
    ~CTervalinMousePadDevice() override;

    QString GetClass() const override { return QStringLiteral("TervalinMousePadDevice"); }

    void initControls() override;
    // The profile's lighting into the lighting state and the kept block, and the profile's
    // area records into the zone records.
    int loadLighting() override;
    // The information block; the block, so that what goes back keeps the pad's own
    // bytes; the profile, shown on the page; the preview.
    void firstSync() override;
    void resync() override;
    int loadProfile() override;
    void refreshPage() override;
    void restoreDefaults() override;
    // The kept block, with the mode's code and 4 - speed, at 64 x `profile`. Returns 1.
    int writeSettings(int profile, int value, int flag, int width, int height,
                      LinkResult done = {}) override;
    void loadLists() override;
    void loadProfileFile() override;
    std::string profileName() const override;
    void saveProfile() override;
    profile::CBasicProfiledata* basicProfile() override { return &profile_; }
    // Another program's colours: mode 11, where the device base streams its frames (past
    // the pad's own list, so sent as it is).
    std::optional<uint8_t> hostDrivenCode() const override { return kHostDrivenMode; }
    static constexpr uint8_t kHostDrivenMode = 11;

    // ConnectionClient, on the reader thread: 0x0401 asks for a resynchronisation.
    void onNotification(uint16_t code, bool receiver) override;
    std::string notificationExitLine() const override { return "MS设备同步线程设定退出"; }

    // Reads the active on-board profile's block into the kept copy (a failed read keeps
    // the last one); the preview follows the pad's mode and speed. The profile is left as
    // it is: it is what the next write sends. Then `then`.
    void readSettings(std::function<void()> then = {});

    // Read-only views.
    const MousePadBlock& settingsBlock() const { return block_; }
    profile::CBasicProfiledata& profileData() { return profile_; }

private:
    // Reads the active profile's block (after the information block, when asked) into the
    // kept copy; `then` hears false when the pad did not answer.
    void readBlock(bool withInfo, std::function<void(bool read)> then);
    void rebuildZones();

    profile::CBasicProfiledata profile_;
    MousePadBlock block_{};
    std::string currentUuid_;
    // The zones' animation, used under the colour-list lock only (the preview's frame
    // hook and rebuildZones).
    std::array<lighting::ZoneState, lighting::kMousePadLeds> zoneStates_{};
};

}  // namespace halvex::devices
