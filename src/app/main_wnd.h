// The program's main window. For now it is the shell: title bar, device area with its
// no-device overlay, tray icon and tray menu, activation, sizing and shut-down.
#pragma once

#include <QPointer>
#include <array>

#include "app/program_bus.h"
#include "ui/skin/resource_manager.h"
#include "ui/skin/tray_icon.h"
#include "ui/skin/window_impl_base.h"
#include "ui/skin/window_style.h"

namespace halvex::app {

class CMainWnd : public ui::WindowImplBase, public ui::IQueryControlText {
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

    // Where the lighting-ownership broadcast goes; may stay unset.
    void setBus(ProgramBus* bus) { bus_ = bus; }
    // Initialisation and the first sizing are done, and every present device has been
    // read for the first time.
    bool startupSettled() const;
    QWidget* titleBarControl(size_t i) const { return titleBar_[i]; }
    const ui::CTrayIcon& tray() const { return tray_; }

    void Notify(ui::Notification& msg) override;
    QString QueryControlText(const QString& id, const QString& type) override;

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

    std::array<QPointer<QWidget>, kTitleBarControls.size()> titleBar_;
    ui::CTrayIcon tray_;
    QPointer<ProgramBus> bus_;
    int dpi_ = 96;
    bool initialised_ = false;
    bool sized_ = false;
    bool shutDown_ = false;
};

}  // namespace halvex::app
