#include "app/main_wnd.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QStackedWidget>

#include "app/audio_router.h"
#include "app/program_bus.h"
#include "app/registered_messages.h"
#include "devices/device_registry.h"
#include "platform/trace.h"
#include "ui/skin/dialog_builder.h"
#include "ui/skin/menu_wnd.h"
#include "ui/skin/ui_handover.h"

namespace halvex::app {

namespace {

void note(const std::string& text) {
    trace::line(trace::Category::Ui, text);
}

// The DPIs the skin is drawn for; anything else falls back to 96.
bool supportedDpi(int dpi) {
    switch (dpi) {
        case 48:
        case 72:
        case 96:
        case 120:
        case 144:
        case 168:
        case 192:
            return true;
        default:
            return false;
    }
}

}  // namespace

CMainWnd::CMainWnd() = default;

CMainWnd::~CMainWnd() {
    stopWorkers();
    auto& resources = ui::CResourceManager::GetInstance();
    resources.SetTextQueryInterface(nullptr);
}

void CMainWnd::InitWindow() {
    auto& resources = ui::CResourceManager::GetInstance();
    resources.SetTextQueryInterface(this);
    resources.LoadLanguage(QStringLiteral("lan_cn.xml"));
    resources.ReloadText();

    for (size_t i = 0; i < kTitleBarControls.size(); ++i) {
        titleBar_[i] = FindControl(QString::fromLatin1(kTitleBarControls[i]));
    }
    const QIcon icon(QStringLiteral("skin:common/logo.svg"));
    setWindowIcon(icon);
    // Platforms without a screen have no tray to put the icon in.
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) {
        tray_.CreateTrayIcon(this, icon, QString::fromLatin1(kProductTitle));
    }
}

QString CMainWnd::QueryControlText(const QString&, const QString&) {
    return {};
}

void CMainWnd::Notify(ui::Notification& msg) {
    if (msg.type != QLatin1String(ui::notify::kTimer)) {
        note("notify " + msg.type.toStdString() + " " + msg.senderName().toStdString());
    }
    if (msg.type == QLatin1String(ui::notify::kWindowInit)) {
        windowInit();
    } else if (msg.type == QLatin1String(ui::notify::kClick)) {
        onClick(msg);
    }
}

void CMainWnd::windowInit() {
    if (bus_) {
        bus_->broadcastLightOwner(1, 1);  // this program now drives the lighting
    }
    // The saved language choice belongs to the language settings; until they exist the
    // window shows the English texts.
    auto& resources = ui::CResourceManager::GetInstance();
    resources.SetLanguage(QStringLiteral("English"));
    resources.LoadLanguage(QStringLiteral("lan_en.xml"));
    resources.ReloadText();

    hide();
    initialised_ = true;
    // The slots start free (their constructor copied the interface table); discovery
    // fills them.
    discovery_ = std::make_unique<link::DeviceDiscovery>(slots_, *this);
    discovery_->start();
    // Music and screen lighting: the device list's entries, in kind-table order.
    audio_ = std::make_unique<AudioRouter>([this](std::vector<AudioRouter::Entry>& entries) {
        for (size_t kind = 0; kind < devices_.size(); ++kind) {
            entries.push_back(
                {link::deviceKindTable()[kind].type, devicePage(static_cast<int>(kind))});
        }
    });
    SetWindowTimer(kTimerSizing, 100);
}

void CMainWnd::stopWorkers() {
    if (discovery_) {
        discovery_->stop();
    }
    if (audio_) {
        audio_->stop();
    }
}

devices::DeviceConnection* CMainWnd::device(int kindRow) const {
    if (kindRow < 0 || static_cast<size_t>(kindRow) >= devices_.size()) {
        return nullptr;
    }
    const auto& entry = devices_[static_cast<size_t>(kindRow)];
    return entry.object ? entry.device : nullptr;
}

devices::CTervalinUSBDevice* CMainWnd::devicePage(int kindRow) const {
    if (kindRow < 0 || static_cast<size_t>(kindRow) >= devices_.size()) {
        return nullptr;
    }
    return qobject_cast<devices::CTervalinUSBDevice*>(
        devices_[static_cast<size_t>(kindRow)].object.data());
}

QWidget* CMainWnd::CreateControl(const QString& tag, QWidget* parent) {
    return devices::CreateDevicePage(tag, parent);
}

devices::CTervalinUSBDevice* CMainWnd::buildDevicePage(int kindRow) {
    const std::string_view skin = link::devicePageTable()[static_cast<size_t>(kindRow)].pageSkin;
    const QString pageSkin = QString::fromUtf8(skin.data(), static_cast<qsizetype>(skin.size()));
    auto* pages = qobject_cast<QStackedWidget*>(FindControl(QStringLiteral("device_switch")));
    const QString file = ui::CResourceManager::GetInstance().GetSkinFilePath(pageSkin);
    if (!pages || file.isEmpty() || !QFileInfo::exists(file)) {
        return nullptr;
    }
    ui::CDialogBuilder builder;
    QWidget* root = builder.Create(pageSkin, this, &GetPaintManager(), pages);
    auto* page = qobject_cast<devices::CTervalinUSBDevice*>(root);
    if (!page) {
        note("device page " + pageSkin.toStdString() +
             " did not build: " + builder.GetLastErrorMessage().toStdString());
        delete root;  // not a device: take it out of the page stack again
        return nullptr;
    }
    pages->addWidget(page);
    page->setUpFromCatalogue(kindRow, &GetPaintManager(), this, pageSkin);
    GetPaintManager().ApplyTexts();
    return page;
}

link::LinkedDevice* CMainWnd::deviceForSlot(int slot, bool create) {
    const int kind = link::deviceKindOfRow(slot);
    if (kind < 0) {
        return nullptr;
    }
    auto& entry = devices_[static_cast<size_t>(kind)];
    if (!entry.object && create) {
        if (auto* page = buildDevicePage(kind)) {
            entry = {page, &page->connection()};
        } else {
            auto* standIn = new StandInDevice(kind, this);  // owned by the window
            connect(standIn, &StandInDevice::synchronisedChanged, this, &CMainWnd::refreshOverlay);
            entry = {standIn, &standIn->connection()};
        }
    }
    return entry.object ? entry.device : nullptr;
}

void CMainWnd::commandLinkOpened(link::LinkedDevice& device, int slot, bool receiver) {
    note("link opened: kind " + std::to_string(device.kindRow()) + " slot " + std::to_string(slot) +
         (receiver ? " (receiver)" : ""));
    refreshOverlay();
}

void CMainWnd::commandLinkLost(link::LinkedDevice& device) {
    note("link lost: kind " + std::to_string(device.kindRow()));
    refreshOverlay();
}

void CMainWnd::deviceReachable(link::LinkedDevice& device) {
    note("reachable: kind " + std::to_string(device.kindRow()));
    refreshOverlay();
}

void CMainWnd::closeSettingsWindow() {}

bool CMainWnd::interfaceArrived(int slot, std::stop_token stop) {
    return ui::runOnUiThread(
        mailbox_,
        [this, slot] {
            coordinator_.interfaceArrived(slot);
            if (startHidden_) {
                refreshOverlay();
            } else {
                activate();
            }
        },
        stop);
}

bool CMainWnd::interfaceRemoved(int slot, std::stop_token stop) {
    return ui::runOnUiThread(
        mailbox_, [this, slot] { coordinator_.interfaceRemoved(slot); }, stop);
}

void CMainWnd::firstPassDone() {
    // Through the mailbox, not a posted window message, so that the hand-over from the
    // discovery thread stays visible to the thread sanitizer.
    mailbox_.post([this] { SendMessage(UWM_ACTIVATE_MSG, 0, 0); });
}

bool CMainWnd::startupSettled() const {
    if (!initialised_ || !sized_ || !discoveryPassed_) {
        return false;
    }
    for (const auto& entry : devices_) {
        if (entry.object && entry.device->commandLink().isOpen() && !entry.device->synchronised()) {
            return false;
        }
    }
    return true;
}

void CMainWnd::onClick(const ui::Notification& msg) {
    const QString name = msg.senderName();
    if (name.compare(QLatin1String("closebtn"), Qt::CaseInsensitive) == 0) {
        hideToTray();
    } else if (name.compare(QLatin1String("minbtn"), Qt::CaseInsensitive) == 0) {
        SendSysCommand(ui::SysCommand::Minimize);
    } else if (name.compare(QLatin1String("maxbtn"), Qt::CaseInsensitive) == 0) {
        SendSysCommand(ui::SysCommand::Maximize);
    } else if (name.compare(QLatin1String("restorebtn"), Qt::CaseInsensitive) == 0) {
        SendSysCommand(ui::SysCommand::Restore);
    } else if (name.compare(QLatin1String("nodevice_ok_btn"), Qt::CaseInsensitive) == 0) {
        hide();
    }
}

void CMainWnd::hideToTray() {
    // Without a tray there would be no way back to a hidden window but starting the
    // program again, so the close button ends the program instead.
    if (!ui::CTrayIcon::IsAvailable()) {
        close();
        return;
    }
    hide();
}

qintptr CMainWnd::HandleMessage(const ui::WindowMessage& msg, bool& handled) {
    handled = true;
    if (msg.message == UWM_ACTIVATE_MSG && UWM_ACTIVATE_MSG != 0) {
        note("activate " + std::to_string(msg.wParam) + " " + std::to_string(msg.lParam));
        discoveryPassed_ = true;
        // Start-up's own activation (lParam 0) leaves a window started hidden alone; a
        // second instance (lParam 1) calls it up.
        if (msg.lParam != 0) {
            startHidden_ = false;
        }
        if (startHidden_) {
            refreshOverlay();
        } else {
            activate();
        }
    } else if (msg.message == ui::kWmTimer) {
        KillWindowTimer(static_cast<int>(msg.wParam));
        if (msg.wParam == kTimerSizing) {
            dpiSizing();
            update();
            sized_ = true;
            if (audio_) {
                audio_->start();
            }
        } else if (msg.wParam == kTimerTrayMenu) {
            openTrayMenu();
        }
    } else if (msg.message == devices::kMsgFirstSyncDone ||
               msg.message == devices::kMsgReachableChanged) {
        refreshOverlay();
    } else if (msg.message == ui::kMsgTrayIcon) {
        onTray(msg.lParam);
    } else if (msg.message == ui::kMsgMenuCommand) {
        note("menu " + msg.text.toStdString());
        if (msg.text == QLatin1String("exit")) {
            close();
        }
    } else {
        handled = false;
    }
    return 0;
}

void CMainWnd::refreshOverlay() {
    // Until the device list exists, the overlay is up while no device's link is open.
    bool anyOpen = false;
    for (const auto& entry : devices_) {
        anyOpen = anyOpen || (entry.object && entry.device->commandLink().isOpen());
    }
    // Until the device list exists, the first connected device with a page is shown.
    if (auto* pages = qobject_cast<QStackedWidget*>(FindControl(QStringLiteral("device_switch")))) {
        for (size_t kind = 0; kind < devices_.size(); ++kind) {
            auto* page = devicePage(static_cast<int>(kind));
            if (page && page->commandLink().isOpen()) {
                pages->setCurrentWidget(page);
                break;
            }
        }
    }
    if (QWidget* overlay = FindControl(QStringLiteral("No_device_Link"))) {
        overlay->setVisible(!anyOpen);
        if (!anyOpen) {
            overlay->raise();
        }
    }
}

void CMainWnd::activate() {
    refreshOverlay();
    SendSysCommand(ui::SysCommand::Restore);
    // Brought to the front and given the focus, as far as the window manager allows.
    raise();
    activateWindow();
}

void CMainWnd::dpiSizing() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect monitor = screen ? screen->geometry() : QRect();
    int dpi = monitor.width() > 1500 && monitor.height() > 960 ? 144 : 96;
    if (!supportedDpi(dpi)) {
        note("MAIN_WND DPI SET ERROR");
        dpi = 96;
    }
    dpi_ = dpi;
    const bool wasShown = isVisible() && !isMinimized();
    ui::CPaintManagerUI::SetAllDPI(96);
    resize(kWidth, kHeight);
    ui::CPaintManagerUI::SetAllDPI(dpi_);
    CenterWindow();
    setVisible(wasShown);
}

void CMainWnd::onTray(qintptr mouseMessage) {
    if (mouseMessage == ui::kWmLButtonUp) {
        startHidden_ = false;
        if (isVisible() && !isMinimized()) {
            hide();
        } else {
            dpiSizing();
            activate();
        }
        refreshOverlay();
    } else if (mouseMessage == ui::kWmRButtonUp) {
        SetWindowTimer(kTimerTrayMenu, 10);
    }
}

void CMainWnd::openTrayMenu() {
    ui::CMenuWnd::Init(QStringLiteral("menu.xml"), QCursor::pos(), this);
}

void CMainWnd::closeEvent(QCloseEvent* event) {
    WindowImplBase::closeEvent(event);
    if (event->isAccepted()) {
        shutDown();
    }
}

void CMainWnd::shutDown() {
    if (shutDown_) {
        return;
    }
    shutDown_ = true;
    tray_.DeleteTrayIcon();
    note("退出测试");
    hide();
    stopWorkers();
    QCoreApplication::exit(0);
}

}  // namespace halvex::app
