// The common base of every peripheral: at once the device's page (a skin container) and
// its model. It owns the peripheral's two protocol links, what was read from it, the
// lighting state the page previews, and the operations that read the device, apply a
// profile and write it back. Everything here runs on the user-interface thread unless
// a comment says otherwise.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devices/device_lists.h"
#include "devices/notification_reader.h"
#include "link/catalogue.h"
#include "link/device_link.h"
#include "link/link_coordinator.h"
#include "profile/profile_records.h"
#include "ui/controls/device_key_button.h"
#include "ui/skin/notify.h"
#include "ui/skin/paint_manager.h"
#include "ui/skin/ui_handover.h"
#include "ui/skin/window_impl_base.h"

class QTimer;

namespace halvex::devices {

// Messages a device sends to the main window.
inline constexpr uint32_t kMsgFirstSyncDone = 0x0D02;     // wParam: the link-state byte
inline constexpr uint32_t kMsgReachableChanged = 0x0D03;  // wParam: kind row, lParam: 1 shown

// Timers of the device's item in the device list.
namespace timer {
inline constexpr int kRender = 1000;
inline constexpr int kArrival = 1001;
inline constexpr int kResync = 1002;
inline constexpr int kStatus = 1005;
inline constexpr int kPresence = 1007;
}  // namespace timer

// Page types: which function page the device page shows.
namespace page {
inline constexpr int kLighting = 1;
inline constexpr int kKeys = 2;
inline constexpr int kMacros = 3;
inline constexpr int kSystem = 4;
inline constexpr int kPointer = 5;
}  // namespace page

struct LightingState {
    uint8_t mode = 0;
    uint8_t brightness = 0;  // level 0-4
    uint8_t speed = 0;       // 0-4
    uint8_t direction = 0;
    uint8_t multiColour = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t reserved = 0;
    uint8_t customPage = 0;

    bool operator==(const LightingState&) const = default;
};

struct AnimationCounters {
    uint8_t position = 0;
    uint8_t step = 0;
    uint8_t blinkPhase = 0;
    uint64_t lastTick = 0;
};

// One entry of the per-key colour list.
struct KeyColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t factor = 0;  // brightness factor 0-255
};
inline constexpr size_t kZoneRecordSize = 14;
using ZoneRecord = std::array<uint8_t, kZoneRecordSize>;

inline constexpr size_t kReactiveKeys = 170;
inline constexpr size_t kRingSize = 23;

// One step of an animation counter: up by `step` below `limit` (else back to 0), or down
// by `step` while the result (modulo 256) stays below `limit` (else limit - step).
uint8_t StepCounter(bool up, uint8_t limit, uint8_t value, uint8_t step);

class CTervalinUSBDevice : public QWidget, public ui::INotifyUI, public link::LinkedDevice {
    Q_OBJECT
public:
    explicit CTervalinUSBDevice(QWidget* parent = nullptr);
    ~CTervalinUSBDevice() override;

    virtual QString GetClass() const { return QStringLiteral("TervalinUSBDevice"); }

    // Set-up calls of the main window, in this order, right after the page is built.
    void attachManager(ui::CPaintManagerUI* manager) { manager_ = manager; }
    void setPageSkin(const QString& path) { pageSkin_ = path; }
    void setMainWindow(ui::WindowImplBase* window) { mainWnd_ = window; }
    void setKeyCount(int count) { keyCount_ = count; }
    void setLedCount(int count);
    void setKindRow(int row) { kindRow_ = row; }
    void setBatteryDisplay(bool on) { batteryDisplay_ = on; }
    void setExtraPreviewLed(int led) { extraPreviewLed_ = led; }
    void setHandedText(const QString& text) { handedText_ = text; }
    void setKindName(const std::string& name) { kindName_ = name; }
    void setPowerPanel(QWidget* panel) { powerPanel_ = panel; }
    void setSlotRecord(const link::InterfaceSlot& slot) override;
    void setLightPrefix(const std::string& prefix) { lightPrefix_ = prefix; }
    // Makes every set-up call from the catalogue row of `kindRow`.
    void setUpFromCatalogue(int kindRow, ui::CPaintManagerUI* manager,
                            ui::WindowImplBase* mainWindow, const QString& pageSkin);

    // LinkedDevice.
    link::CDeviceLink& commandLink() override { return command_; }
    link::CDeviceLink& notificationLink() { return notification_; }
    int kindRow() const override { return kindRow_; }
    bool showsBattery() const override { return batteryDisplay_; }
    bool hasOptionButton() const override { return true; }
    // Notification interfaces: type 1 is the cable path, type 9 the receiver's.
    void openNotification(const std::string& path, int type) override;
    void reopenNotification(const std::string& path, int type);
    void closeNotification(int type) override;
    bool notificationOpen(int type) const;
    void linkClosed() override;
    void startFirstSyncTimer(std::chrono::milliseconds delay) override;
    void startPresenceCheck(std::chrono::milliseconds delay) override;
    bool synchronised() const override { return synchronised_; }

    // Virtual operations, with the base behaviour.
    virtual void initControls();
    virtual int loadLighting() { return 0; }
    virtual void effectBreath() {}
    virtual void effectBreathFourColour() {}
    virtual void effectStatic();
    virtual void effectSpectrum() {}
    virtual void effectFlash() {}
    virtual void effectFlashFourColour() {}
    virtual void effectOff();
    virtual void renderColours();
    void setKeyColour(int index, uint32_t colour);
    uint32_t getKeyColour(int index) const;
    void firstSync() override {}
    virtual void resync() {}
    void readStatus() override {}
    virtual bool isReachable() { return true; }
    virtual int loadProfile() { return 0; }
    virtual int saveState() { return 0; }
    virtual void refreshPage() {}
    virtual void reconcileMacros() {}
    virtual void restoreDefaults() {}
    virtual std::vector<int> usedMacros() { return {}; }
    virtual int writeKeyTable(int /*layer*/, std::vector<profile::KeyRecord> /*keys*/) { return 0; }
    virtual int prepareKeyTable(int /*layer*/) { return 0; }
    virtual int prepareSecondKeyTable(int /*layer*/) { return 0; }
    virtual int writeSecondKeyTable(int /*layer*/) { return 0; }
    virtual int writeMacros(const std::vector<int>& /*macros*/) { return 0; }
    virtual int writeSettings(int /*profile*/, int /*value*/, int /*flag*/, int /*width*/,
                              int /*height*/) {
        return 0;
    }
    virtual void loadLists() {}
    void addLightZone(int led, const ZoneRecord& zone);
    void decayKey(int key, int effect);
    void triggerRing();
    void rotateRing(bool up);
    void clearReactive();
    void showFunctionPage(int pageType);
    int pageType() const { return pageType_; }
    virtual void loadProfileFile() {}
    virtual std::string profileName() const { return {}; }
    virtual void saveProfile() {}
    void setModelIndex(int index) { modelIndex_ = index; }
    int modelIndex() const { return modelIndex_; }
    void setLightingState(const LightingState& state) { lighting_ = state; }
    const LightingState& lightingState() const { return lighting_; }
    virtual void setAudioLight(const profile::AudioLightRecord& record) { audioLight_ = record; }
    virtual profile::AudioLightRecord audioLight() { return audioLight_; }
    virtual void selectKey(int id) { selectedKey_ = id; }
    void selectSecondKey(int index) { selectedSecondKey_ = index; }
    virtual void setAudioLevels(const int* /*values*/, int /*count*/) {}
    virtual void setScreenColour(const int* /*values*/, int /*count*/) {}

    // Skin notifications of controls on this page.
    void Notify(ui::Notification& msg) override;

    // State the main window sets.
    void setWindowActive(bool on) { windowActive_ = on; }
    void setStatusPaused(bool on);
    void setHostLighting(bool on) { hostLighting_ = on; }

    // Read-only views, for the panels and for tests.
    const std::array<uint8_t, link::kDeviceInfoSize>& deviceInfo() const { return info_; }
    const link::InterfaceSlot& slotRecord() const { return slot_; }
    int typeCode() const { return typeCode_; }
    int keyCount() const { return keyCount_; }
    int ledCount() const { return ledCount_; }
    int selectedKey() const { return selectedKey_; }
    const std::string& kindName() const { return kindName_; }
    // Null when the page has no such control.
    ui::CDeviceKeyButtonUI* keyControl(int id) const;
    ui::CDeviceKeyButtonUI* lightControl(int index) const;
    size_t keyControlCount() const { return keyControls_.size(); }
    size_t lightControlCount() const { return lightControls_.size(); }
    uint8_t reactiveIntensity(int key) const;
    void setReactiveIntensity(int key, uint8_t value);
    std::array<uint8_t, kRingSize> ring() const;
    void setRing(const std::array<uint8_t, kRingSize>& ring);
    ZoneRecord zone(int led) const;
    // The option button's state until the device list exists.
    bool optionShown() const { return optionShown_; }
    bool timerPending(int id) const;

    // Folders of the device's data: the shipped defaults and the user's own.
    std::string defaultProfilePath() const;
    std::string userDataFolder() const;

    // Work handed from the device's own threads to the user-interface thread.
    ui::UiMailbox& mailbox() { return mailbox_; }

protected:
    // The device-list item's timers, hosted by the page until the device list exists.
    void setDeviceTimer(int id, int delayMs);
    void killDeviceTimer(int id);
    virtual void onDeviceTimer(int id);
    // Delivers a message to the main window, when there is one.
    void sendToMainWindow(uint32_t message, qintptr wParam, qintptr lParam);
    // The control of the page with this name; null when missing.
    QWidget* findPageControl(const QString& name) const;
    // A report's code from a notification interface, on its reader thread.
    virtual void onNotification(uint16_t /*code*/) {}
    // Traced when a notification thread ends.
    virtual std::string notificationExitLine() const { return "MS 设备同步线程设定退出"; }
    // Stops both notification threads; subclasses call it first in their destructors,
    // since the threads call into them.
    void stopNotificationThreads();
    // Marks a finished first synchronisation for the start-up check.
    void setSynchronised(bool on) { synchronised_ = on; }

    link::CDeviceLink command_;
    link::CDeviceLink notification_;
    link::InterfaceSlot slot_;
    int typeCode_ = 0;
    int role_ = 0;
    int kindRow_ = -1;
    int pageType_ = page::kLighting;
    int modelIndex_ = 0;
    QPointer<ui::WindowImplBase> mainWnd_;
    QPointer<ui::CPaintManagerUI> manager_;  // the main window's; it may go first

    QString pageSkin_;
    QString handedText_;
    std::string lightPrefix_;
    std::string kindName_;

    int ledCount_ = 0;
    int keyCount_ = 0;
    int extraPreviewLed_ = -1;
    int selectedKey_ = -1;
    int selectedSecondKey_ = -1;

    std::array<uint8_t, link::kDeviceInfoSize> info_{};

    std::vector<QPointer<ui::CDeviceKeyButtonUI>> keyControls_;
    std::vector<QPointer<ui::CDeviceKeyButtonUI>> lightControls_;
    QPointer<QWidget> selectPanel_;
    QPointer<QWidget> functionSwitch_;
    QPointer<QWidget> keyFunctionSwitch_;
    QPointer<QWidget> powerPanel_;
    QPointer<QWidget> lightPanel_;

    LightingState lighting_;
    profile::AudioLightRecord audioLight_;
    AnimationCounters counters_;
    DeviceLists lists_;

    // Written by the preview thread, read here; guarded by colourLock_.
    std::vector<KeyColour> colours_;
    std::vector<KeyColour> shown_;  // the copy renderColours works from
    // Guarded by zoneLock_ during a preview step.
    std::vector<ZoneRecord> zones_;
    std::array<uint8_t, kReactiveKeys> intensity_{};
    std::array<uint8_t, kRingSize> ring_{};
    mutable std::mutex colourLock_;
    mutable std::mutex zoneLock_;

    std::atomic<bool> windowActive_{false};
    std::atomic<bool> statusPaused_{false};
    std::atomic<bool> batteryDisplay_{false};
    std::atomic<bool> hostLighting_{false};

    bool optionShown_ = false;
    int unreachableTries_ = 0;

private:
    NotificationReader directReader_;
    NotificationReader receiverReader_;
    std::atomic<bool> directOpen_{false};
    std::atomic<bool> receiverOpen_{false};
    std::map<int, std::unique_ptr<QTimer>> timers_;
    ui::UiMailbox mailbox_{this};
    bool synchronised_ = false;
};

}  // namespace halvex::devices
