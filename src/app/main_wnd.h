// The program's main window: title bar, the device list with the devices' pages and power
// indicators, the no-device overlay, tray icon and menu, activation, sizing, lighting
// control, suspend and resume, the routing of the skin's notifications to the selected
// device, and shut-down.
#pragma once

#include <QPointer>
#include <array>
#include <memory>
#include <optional>

#include "app/audio_router.h"
#include "app/device_hook.h"
#include "app/device_list.h"
#include "app/power_events.h"
#include "app/program_bus.h"
#include "app/settings_launcher.h"
#include "app/stand_in_device.h"
#include "devices/tervalin_usb_device.h"
#include "link/discovery.h"
#include "link/link_coordinator.h"
#include "link/slot_list.h"
#include "ui/skin/resource_manager.h"
#include "ui/skin/tray_icon.h"
#include "ui/skin/ui_handover.h"
#include "ui/skin/window_impl_base.h"
#include "ui/skin/window_style.h"

namespace halvex::app {

class AudioRouter;
class SyncLighting;
class ShellRouter;
class MusicLighting;
class DeviceControl;
class AutoProfile;
class DesktopNotifier;
class SdkService;

class CMainWnd : public ui::WindowImplBase,
                 public ui::IQueryControlText,
                 public link::LinkHost,
                 public link::DiscoveryEvents {
    Q_OBJECT
public:
    static constexpr uint32_t kStyle = ui::style::kPopup | ui::style::kVisible |
                                       ui::style::kClipSiblings | ui::style::kClipChildren |
                                       ui::style::kCaption | ui::style::kSysMenu |
                                       ui::style::kMinimizeBox;
    static constexpr int kCreateWidth = 800;
    static constexpr int kCreateHeight = 572;
    static constexpr int kWidth = 1000;
    static constexpr int kHeight = 640;

    // Timers of the window.
    static constexpr int kTimerSizing = 1011;
    static constexpr int kTimerTrayMenu = 1032;
    static constexpr int kTimerProfileSwitch = 1055;
    static constexpr int kTimerGameRestore = 1066;
    // Messages of the window.
    static constexpr uint32_t kMsgShowSettingProgress = 3072;
    static constexpr uint32_t kMsgOverlay = 3330;
    static constexpr uint32_t kMsgReachable = 3331;

    // Names of the title-bar controls, found when the window is created.
    static constexpr std::array<const char*, 9> kTitleBarControls = {
        "closebtn",    "maxbtn",   "restorebtn",   "minbtn", "skinbtn",
        "gamemodebtn", "cloudbtn", "smarteyesbtn", "setbtn"};

    CMainWnd();
    ~CMainWnd() override;

    QString GetWindowClassName() const override { return QStringLiteral("MainWnd"); }
    QString GetSkinFile() const override { return QStringLiteral("XML_MAIN"); }

    // The window stays hidden after start-up and when devices arrive, until another
    // instance or the tray calls it up.
    void setStartHidden(bool hidden) { startHidden_ = hidden; }
    // Where the lighting-ownership broadcast goes; may stay unset.
    void setBus(ProgramBus* bus) { bus_ = bus; }
    // Initialisation and the first sizing are done, and every present device has been
    // read for the first time.
    bool startupSettled() const;
    QWidget* titleBarControl(size_t i) const { return titleBar_[i]; }
    const ui::CTrayIcon& tray() const { return tray_; }

    // The interface slots and the device objects behind them.
    const link::SlotList& interfaceSlots() const { return slots_; }
    devices::DeviceConnection* device(int kindRow) const;
    // The device's page, for kinds that have one; null otherwise.
    devices::CTervalinUSBDevice* devicePage(int kindRow) const;
    // The device list; null before initialisation.
    DeviceList* deviceList() const { return list_.get(); }
    // The page of the selected device; null when none is selected or it has no page.
    devices::CTervalinUSBDevice* selectedPage() const;
    // Whether this program drives the devices' lighting (another program may take over).
    bool lightingControl() const { return lightControl_; }
    bool awake() const { return awake_; }
    // Writes kind `kindRow`'s macros and key table as the apply actions do; `done` hears
    // the macros' result; for tests.
    void applyMacrosAndKeysOf(int kindRow, std::function<void(int result)> done) {
        if (auto* page = devicePage(kindRow)) {
            applyMacrosAndKeys(*page, [done](int result, int) { done(result); });
        }
    }
    // Suspend and resume as logind announces them (tests hand in their own bus).
    void listenForPower(std::unique_ptr<PowerEvents> events);
    // The settings window, while it is open.
    ui::CSetWnd* settingsWindow() const { return settings_.window(); }
    // Music and screen lighting; null before window initialisation.
    AudioRouter* audioRouter() const { return audio_.get(); }
    // Desktop notifications; null before the window is created. `bus` replaces the session
    // bus (tests run a notification service of their own).
    DesktopNotifier* desktopNotifier() const { return notifier_; }
    // A write to the device of kind `kindRow` failed after its retries: the desktop is told
    // (user-interface thread; the devices' writers report here).
    void deviceWriteFailed(int kindRow);
    void useNotificationBus(const QDBusConnection& bus);
    // The screen mode shares the screen through the portal on `bus` from now on, whatever
    // the session (tests run a portal of their own).
    void useScreenPortal(const QDBusConnection& bus);
    // --- Language, background and dialog windows (shell_router.*) ---
    // Null before the window is created.
    ShellRouter* shell() const { return shell_; }

    // --- synchronised lighting (main_wnd_sync.cpp) ---
    // The "deng_same_mode" action: the selected device's effect on every open device.
    // False when nothing changed.
    bool applySameMode();
    SyncLighting* syncLighting() const { return sync_.get(); }
    // --- end synchronised lighting ---
    // --- lighting panel and music window (main_wnd_lighting.cpp) ---
    // The music styles and their window; null before window initialisation.
    MusicLighting* musicLighting() const { return music_.get(); }
    // --- end lighting panel and music window ---

    // --- Input hook and its receivers (main_wnd_hook.cpp) ---
    // The hook that key capture and macro recording install.
    CDeviceHook& deviceHook();
    // Replaces the source of input before the hook is first used (tests use a display of
    // their own).
    void setHookCaptureFactory(CDeviceHook::CaptureFactory factory);
    // --- end of input hook ---

    void Notify(ui::Notification& msg) override;
    // The device classes that page skins name (the device registry).
    QWidget* CreateControl(const QString& tag, QWidget* parent) override;
    QString QueryControlText(const QString& id, const QString& type) override;

    // Device objects and their links (UI thread).
    link::LinkedDevice* deviceForSlot(int slot, bool create) override;
    void commandLinkOpened(link::LinkedDevice& device, int slot, bool receiver) override;
    void commandLinkLost(link::LinkedDevice& device) override;
    void deviceReachable(link::LinkedDevice& device) override;
    void closeSettingsWindow() override;

    // Discovery thread: arrivals and removals are handled on the UI thread meanwhile.
    bool interfaceArrived(int slot, std::stop_token stop) override;
    bool interfaceRemoved(int slot, std::stop_token stop) override;
    void firstPassDone() override;
    void interfacesDenied(const std::vector<std::string>& paths) override;
    // The catalogued interfaces that may not be opened, as discovery told them last.
    const std::vector<std::string>& deniedInterfaces() const { return denied_; }

    // --- Desktop integration (main_wnd_desktop.cpp, device_control.*): the devices
    // steered from the session bus and halvexctl, and profiles written again after a
    // sleep and when a device comes back.
    // Null before window initialisation.
    DeviceControl* deviceControl() const;
    // Profile `index` of the page's list becomes current and is written to the device,
    // as a choice in the profile strip does; `done` hears how the writing went (without
    // one a failure is shown in the window). False when the page has no such profile.
    bool switchProfileOf(devices::CTervalinUSBDevice& page, int index,
                         devices::LinkResult done = {});
    // Writes the page's current profile to its device: the settings, the keyboard's
    // colour page, the macros and the key table. `done` hears the first link result
    // that was not a success (1 when all went), once everything was sent; without one a
    // failure is shown in the window.
    void applyCurrentProfile(devices::CTervalinUSBDevice& page, devices::LinkResult done = {});
    // --- end of desktop integration
    // Profiles that follow the programs the user runs (auto_profile.*); null before
    // window initialisation.
    AutoProfile* autoProfile() const;

    // --- SDK server (main_wnd_sdk.cpp, sdk_service.*): other lighting programs drive the
    // devices. The command line asks for it for this run, before window initialisation;
    // an empty address or a negative port leaves the settings file's. Without a call the
    // settings file decides; runs that are no user's session (halvexctl's, a picture)
    // keep it off whatever the file says.
    void requestSdkServer(const QString& address, int port);
    void keepSdkServerOff() { sdkRequest_.off = true; }
    // Null before window initialisation.
    SdkService* sdkService() const;
    // --- end of SDK server

protected:
    void InitWindow() override;
    qintptr HandleMessage(const ui::WindowMessage& msg, bool& handled) override;
    void closeEvent(QCloseEvent* event) override;
    // The window's activation and the pointer entering or leaving it reach every device.
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void windowInit();
    void onClick(const ui::Notification& msg);
    void onSelectChanged(const ui::Notification& msg);
    void activate();
    // The no-device overlay for the selected device; `state` as message 3330 carries it.
    void refreshOverlay(qintptr state = 0);
    void onGameMessage(qintptr kind, qintptr effect);
    // A device kind's name as the user reads it, in the chosen language.
    QString deviceName(int kindRow) const;
    // The device behind item `kind` is gone: with it the windows that belong to the
    // selected device close, and a running macro recording stops.
    void removeItem(int kind);
    // The settings, about, colour-picker, skin and music windows close.
    void closeAuxiliaryWindows();
    // Device actions (main_wnd_actions.cpp); a route returns whether it took the
    // notification.
    bool routeDeviceClick(const ui::Notification& msg);
    bool routeFunctionTab(const ui::Notification& msg);
    // The profile strip's commands, and a choice in its list (deferred by timer 1055).
    bool routeProfileClick(const ui::Notification& msg);
    bool routeProfileChoice(const ui::Notification& msg);
    void switchProfile();
    void resetProfile(devices::CTervalinUSBDevice& page, panels::CDeviceProfileUI& panel);
    void showProfileResult(profile::ProfileResult result);
    void keyClick(devices::CTervalinUSBDevice& page, int id);
    // Writes the macros the device's keys use, then its key table; a result above 0 (the
    // macros do not fit) is shown and leaves the key table unwritten. `done` hears the
    // macros' result and the first link result that was not a success.
    void applyMacrosAndKeys(devices::CTervalinUSBDevice& page,
                            std::function<void(int result, int linkResult)> done);
    // Function tab 1-8 of a control name; 0 for other names.
    static int functionTabOf(const QString& name);
    void restoreGameLighting();
    void setLightControl(bool on, bool broadcast);
    void showLightControlText();
    // Every page lets go of its device's lighting: no live frames, no host lighting.
    void releaseLighting();
    void onSuspend();
    void onResume();
    // Every page: paused status reads (the window is hidden) or not.
    void pauseStatusReads(bool paused);
    void setWindowActive(bool active);
    void dpiSizing();
    void onTray(qintptr mouseMessage);
    void openTrayMenu();
    void hideToTray();
    void shutDown();

    // --- lighting panel and music window (main_wnd_lighting.cpp) ---
    void initMusicLighting();
    void restoreMusicDefaults();
    // Whether the panels may offer their lighting to every device (two or more connected).
    void allowSameMode(bool allowed);
    // A change on the selected device's lighting panel; whether it took the notification.
    bool routeLighting(const ui::Notification& msg);
    void applyPanelLighting(devices::CTervalinUSBDevice& page,
                            const panels::CLightControlUI& panel);
    void applyPanelAudioLight(devices::CTervalinUSBDevice& page, panels::CLightControlUI& panel,
                              bool takeColour);
    std::unique_ptr<MusicLighting> music_;
    // --- end lighting panel and music window ---
    // Input hook (main_wnd_hook.cpp).
    void initInputHook();
    void onHookMessage(const HookMessage& message, const platform::InputRecord& record);
    void onMacroRecording(int hookMode);
    void showKeyFocusNote(bool shown);
    void watchMacroEditor(devices::CTervalinUSBDevice* page);

    void stopWorkers();
    AudioRouter::EntrySource audioEntries();
    // --- SDK server (main_wnd_sdk.cpp) ---
    void initSdkServer();
    // The devices may have changed: the server's clients hear when their list did.
    void sdkDevicesChanged();
    // The settings window's switch (ui::kMsgSdkServer); its answer.
    qintptr onSdkServerMessage(qintptr wParam);
    // --- end SDK server
    // --- synchronised lighting (main_wnd_sync.cpp) ---
    void startSyncLighting();
    void stopSyncLighting();
    void updateSyncDevices();
    // A kind's page and item exist: it joins the thread's devices and its choice counts.
    void syncDeviceBuilt(int kindRow);
    // Every page's flag follows its item's synchronisation choice.
    void followSynchroChoices();
    // --- end synchronised lighting ---
    // Builds a kind's item, power indicator and page (its own, or a page saying that its
    // settings are not available yet, with a stand-in serving its links) and makes the
    // set-up calls. False when the kind's pieces do not build: the device has no UI then.
    bool buildDeviceUi(int kindRow);
    devices::CTervalinUSBDevice* buildDevicePage(int kindRow, QWidget* power);

    std::array<QPointer<QWidget>, kTitleBarControls.size()> titleBar_;
    ui::UiMailbox mailbox_;  // work handed over by the discovery thread
    link::SlotList slots_;
    link::LinkCoordinator coordinator_{slots_, *this};
    // One per device kind, made when first needed and owned through the Qt tree: the
    // kind's page, or a stand-in for kinds whose page does not exist yet; each owns the
    // kind's connection.
    struct DeviceEntry {
        QPointer<QObject> object;  // the page, or the stand-in
        devices::DeviceConnection* device = nullptr;
        QPointer<devices::CTervalinUSBDevice> page;  // null for a stand-in
    };
    std::array<DeviceEntry, link::kDeviceKindCount> devices_;
    std::unique_ptr<link::DeviceDiscovery> discovery_;
    std::unique_ptr<AudioRouter> audio_;
    std::optional<QDBusConnection> portalBus_;  // the screen portal's bus, when named
    bool discoveryPassed_ = false;
    ui::CTrayIcon tray_;
    QPointer<ProgramBus> bus_;
    // The device showing a game's effect until timer 1066 brings its own back.
    QPointer<devices::CTervalinUSBDevice> gamePage_;
    int dpi_ = 96;
    bool initialised_ = false;
    bool sized_ = false;
    bool shutDown_ = false;
    bool startHidden_ = false;
    bool lightControl_ = true;
    bool awake_ = true;
    std::unique_ptr<DeviceList> list_;
    std::unique_ptr<PowerEvents> power_;
    std::unique_ptr<CDeviceHook> hook_;  // input hook (main_wnd_hook.cpp)
    CDeviceHook::CaptureFactory hookFactory_;
    SettingsLauncher settings_{*this};     // the settings window and the update check
    std::unique_ptr<SyncLighting> sync_;   // synchronised lighting
    ShellRouter* shell_ = nullptr;         // owned as a child
    QPointer<DeviceControl> control_;      // desktop integration: a child of the window
    DesktopNotifier* notifier_ = nullptr;  // owned as a child
    QPointer<AutoProfile> auto_;           // automatic profiles: a child of the window
    std::vector<std::string> denied_;      // interfaces that may not be opened
    // SDK server: made at window initialisation.
    std::unique_ptr<SdkService> sdk_;
    struct SdkRequest {
        bool asked = false;
        bool off = false;
        QString address;
        int port = -1;
    } sdkRequest_;
};

}  // namespace halvex::app
