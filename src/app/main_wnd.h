// The program's main window. For now it is the shell: title bar, device area with its
// no-device overlay, tray icon and tray menu, activation, sizing and shut-down.
#pragma once

#include <QPointer>
#include <array>
#include <memory>

#include "app/program_bus.h"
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
    // Music and screen lighting; null before window initialisation.
    AudioRouter* audioRouter() const { return audio_.get(); }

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

protected:
    void InitWindow() override;
    qintptr HandleMessage(const ui::WindowMessage& msg, bool& handled) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void windowInit();
    void onClick(const ui::Notification& msg);
    void activate();
    void refreshOverlay();
    void dpiSizing();
    void onTray(qintptr mouseMessage);
    void openTrayMenu();
    void hideToTray();
    void shutDown();

    void stopWorkers();
    // Builds the device page of a kind and makes the device's set-up calls; null when the
    // kind has no page (yet) or the page skin does not build.
    devices::CTervalinUSBDevice* buildDevicePage(int kindRow);

    std::array<QPointer<QWidget>, kTitleBarControls.size()> titleBar_;
    ui::UiMailbox mailbox_;  // work handed over by the discovery thread
    link::SlotList slots_;
    link::LinkCoordinator coordinator_{slots_, *this};
    // One per device kind, made when first needed and owned through the Qt tree: the
    // kind's page, or a stand-in for kinds whose page does not exist yet; each owns the
    // kind's connection.
    struct DeviceEntry {
        QPointer<QObject> object;
        devices::DeviceConnection* device = nullptr;
    };
    std::array<DeviceEntry, link::kDeviceKindCount> devices_;
    std::unique_ptr<link::DeviceDiscovery> discovery_;
    std::unique_ptr<AudioRouter> audio_;
    bool discoveryPassed_ = false;
    ui::CTrayIcon tray_;
    QPointer<ProgramBus> bus_;
    int dpi_ = 96;
    bool initialised_ = false;
    bool sized_ = false;
    bool shutDown_ = false;
    bool startHidden_ = false;
};

}  // namespace halvex::app
