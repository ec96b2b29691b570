#include "app/main_wnd.h"

#include <algorithm>

#include "app/sync_lighting.h"
#include "app/window_cover.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>

#include "app/audio_router.h"
#include "app/auto_profile.h"
#include "app/desktop_notifier.h"
#include "app/device_control.h"
#include "app/music_lighting.h"
#include "app/program_bus.h"
#include "app/registered_messages.h"
#include "app/sdk_service.h"
#include "app/shell_router.h"
#include "app/sync_lighting.h"
#include "devices/device_registry.h"
#include "devices/key_table_page.h"
#include "devices/tervalin_keyboard_device.h"
#include "panels/macro_control_ui.h"
#include "panels/panel_registry.h"
#include "platform/loopback_source.h"
#include "platform/trace.h"
#include "ui/controls/device_option.h"
#include "ui/skin/controls.h"
#include "ui/skin/dialog_builder.h"
#include "ui/skin/menu_wnd.h"
#include "ui/skin/ui_handover.h"

namespace halvex::app {

namespace {

void note(const std::string& text) {
    trace::line(trace::Category::Ui, text);
}

}  // namespace

CMainWnd::CMainWnd() = default;

CMainWnd::~CMainWnd() {
    // The workers call back into this window, so they are stopped before its members go, even if
    // the window never passed through shutDown.
    stopWorkers();
    auto& resources = ui::CResourceManager::GetInstance();
    // The resource manager is shared by the whole program and would otherwise keep a pointer to a
    // destroyed window.
    resources.SetTextQueryInterface(nullptr);
}

void CMainWnd::InitWindow() {
    initInputHook();                      // main_wnd_hook.cpp
    control_ = new DeviceControl(*this);  // desktop integration
    new WindowCoverWatch(this);           // owned by the window; X11 only
    if (!notifier_) {
        notifier_ = new DesktopNotifier(this);
    }
    auto_ = new AutoProfile(*this);  // automatic profiles, after the control it listens to
    // The notifier is looked up on each switch: tests hand in one of their own.
    connect(auto_, &AutoProfile::profileCameOn, this,
            [this](const QString& device, const QString& profile, const QString& program) {
                const int kindRow = AutoProfile::kindNamed(device);
                if (notifier_ && kindRow >= 0) {
                    notifier_->profileCameOn(deviceName(kindRow), profile, program);
                }
            });
    auto& resources = ui::CResourceManager::GetInstance();
    resources.SetTextQueryInterface(this);
    resources.LoadLanguage(QStringLiteral("lan_cn.xml"));
    resources.ReloadText();

    for (size_t i = 0; i < kTitleBarControls.size(); ++i) {
        titleBar_[i] = FindControl(QString::fromLatin1(kTitleBarControls[i]));
    }
    // Game mode, cloud profiles and the screen light have no function yet: a user must
    // see that before clicking.
    for (const char* name : {"gamemodebtn", "cloudbtn", "smarteyesbtn"}) {
        ui::MarkUnavailable(FindControl(QString::fromLatin1(name)),
                            QString::fromLatin1(name) + QStringLiteral("_unavailable_tip"));
    }
    shell_ = new ShellRouter(*this);  // owned as a child
    const QIcon icon(QStringLiteral("skin:common/logo.svg"));
    setWindowIcon(icon);
    // Platforms without a screen have no tray to put the icon in.
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) {
        tray_.CreateTrayIcon(this, icon, QString::fromLatin1(kProductTitle));
    }
}

// Answers with an empty string for every control, so the window supplies no texts of its own.
QString CMainWnd::QueryControlText(const QString&, const QString&) {
    return {};
}

void CMainWnd::Notify(ui::Notification& msg) {
    if (msg.type != QLatin1String(ui::notify::kTimer)) {
        note("notify " + msg.type.toStdString() + " " + msg.senderName().toStdString());
    }
    // Lighting is asked first, and a notification it takes goes no further, not even to onClick.
    if (routeLighting(msg)) {
        return;
    }
    if (msg.type == QLatin1String(ui::notify::kWindowInit)) {
        windowInit();
    } else if (msg.type == QLatin1String(ui::notify::kClick)) {
        onClick(msg);
    } else if (msg.type == QLatin1String(ui::notify::kSelectChanged)) {
        onSelectChanged(msg);
    } else if (msg.type == QLatin1String(ui::notify::kItemSelect)) {
        routeProfileChoice(msg);
    }
}

void CMainWnd::windowInit() {
    if (bus_) {
        bus_->broadcastLightOwner(1, 1);  // this program now drives the lighting
    }
    shell_->applySavedLanguage();

    list_ = std::make_unique<DeviceList>(this);
    list_->onConnectedChanged = [this](int connected) {
        allowSameMode(connected > 1);
        if (control_) {
            control_->listChanged();  // desktop integration: arrivals and departures
        }
        sdkDevicesChanged();
        // Synchronised lighting needs two devices.
        if (connected <= 1) {
            for (const auto& entry : devices_) {
                if (entry.page) {
                    entry.page->setSyncLighting(false);  // the page's preview takes over
                } else if (entry.object) {
                    entry.device->commandLink().setSynchronisedLighting(false);
                }
            }
        }
    };
    // Every kind's UI but the headset's, whose UI is made when it is first plugged in.
    for (size_t kind = 0; kind + 1 < link::kDeviceKindCount; ++kind) {
        buildDeviceUi(static_cast<int>(kind));
    }
    showLightControlText();
    startSyncLighting();
    initMusicLighting();
    initSdkServer();

    hide();
    initialised_ = true;
    if (!power_) {
        listenForPower(std::make_unique<PowerEvents>());
    }
    // The slots start free (their constructor copied the interface table); discovery
    // fills them.
    discovery_ = std::make_unique<link::DeviceDiscovery>(slots_, *this);
    discovery_->start();
    // Music and screen lighting: the device list's entries, in kind-table order.
    audio_ = portalBus_ ? std::make_unique<AudioRouter>(
                              audioEntries(), platform::makePulseLoopbackSource, *portalBus_)
                        : std::make_unique<AudioRouter>(audioEntries());
    SetWindowTimer(kTimerSizing, 100);
}

AudioRouter::EntrySource CMainWnd::audioEntries() {
    return [this](std::vector<AudioRouter::Entry>& entries) {
        for (size_t kind = 0; kind < devices_.size(); ++kind) {
            entries.push_back(
                {link::deviceKindTable()[kind].type, devicePage(static_cast<int>(kind))});
        }
    };
}

void CMainWnd::useScreenPortal(const QDBusConnection& bus) {
    portalBus_ = bus;
    if (!audio_) {
        return;  // window initialisation makes the router
    }
    audio_->stop();
    audio_ = std::make_unique<AudioRouter>(audioEntries(), platform::makePulseLoopbackSource, bus);
    if (sized_) {
        audio_->start();
    }
}

void CMainWnd::listenForPower(std::unique_ptr<PowerEvents> events) {
    // The former source is destroyed by the assignment, and Qt drops its connections with it, so
    // no event is handled twice after a replacement.
    power_ = std::move(events);
    if (power_) {
        connect(power_.get(), &PowerEvents::suspending, this, &CMainWnd::onSuspend);
        connect(power_.get(), &PowerEvents::resumed, this, &CMainWnd::onResume);
    }
}

void CMainWnd::stopWorkers() {
    // Clients leave first: the devices get their own effects back while they can.
    sdk_.reset();
    stopSyncLighting();
    if (discovery_) {
        discovery_->stop();
    }
    if (audio_) {
        audio_->stop();
    }
}

// A row out of range gives null, -1 included, so a kind that was not found can be passed straight
// in. A row whose UI is not built has no object and gives null too.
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
    return devices_[static_cast<size_t>(kindRow)].page.data();
}

devices::CTervalinUSBDevice* CMainWnd::selectedPage() const {
    return list_ ? devicePage(list_->selectedKind()) : nullptr;
}

QWidget* CMainWnd::CreateControl(const QString& tag, QWidget* parent) {
    // The panels get the tag first; what they do not make falls through to the device pages.
    if (QWidget* panel = panels::CreatePanelControl(tag, parent, this, &GetPaintManager())) {
        return panel;
    }
    return devices::CreateDevicePage(tag, parent);
}

namespace {

// A string_view need not end in a zero byte, hence the explicit size.
QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

devices::CTervalinUSBDevice* CMainWnd::buildDevicePage(int kindRow, QWidget* power) {
    const QString pageSkin =
        fromView(link::devicePageTable()[static_cast<size_t>(kindRow)].pageSkin);
    const QString file = ui::CResourceManager::GetInstance().GetSkinFilePath(pageSkin);
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        return nullptr;
    }
    ui::CDialogBuilder builder;
    QWidget* root = builder.Create(pageSkin, this, &GetPaintManager(), nullptr);
    auto* page = qobject_cast<devices::CTervalinUSBDevice*>(root);
    if (!page) {
        note("device page " + pageSkin.toStdString() +
             " did not build: " + builder.GetLastErrorMessage().toStdString());
        delete root;  // not a device page: owned by nobody else
        return nullptr;
    }
    page->setPowerPanel(power);
    // Music and screen lighting follow the page's mode at once; queued, as the change is
    // made in the middle of the page's own work.
    connect(
        page, &devices::CTervalinUSBDevice::lightingFollowChanged, this,
        [this] {
            if (audio_) {
                audio_->followModes();
            }
        },
        Qt::QueuedConnection);
    connect(page, &devices::CTervalinUSBDevice::writeFailed, this,
            [this, kindRow] { deviceWriteFailed(kindRow); });
    page->setUpFromCatalogue(kindRow, &GetPaintManager(), this, pageSkin);
    watchMacroEditor(page);  // input hook (main_wnd_hook.cpp)
    if (auto* keys = qobject_cast<devices::KeyTablePage*>(page)) {
        // A battery falling low is told on the desktop.
        connect(keys, &devices::KeyTablePage::statusUpdated, this, [this, kindRow, keys] {
            if (notifier_) {
                notifier_->statusRead(kindRow, deviceName(kindRow), keys->status());
            }
        });
    }
    return page;
}

// Builds the indicator, the item and the page of one kind and gives all three to the list, which
// must exist by then. For a kind already built it returns true and changes nothing. On failure the
// entry stays without an object, so a later call tries again.
bool CMainWnd::buildDeviceUi(int kindRow) {
    if (kindRow < 0 || static_cast<size_t>(kindRow) >= devices_.size() || !list_) {
        return false;
    }
    auto& entry = devices_[static_cast<size_t>(kindRow)];
    if (entry.object) {
        return true;
    }
    const auto& kind = link::deviceKindTable()[static_cast<size_t>(kindRow)];
    ui::CDialogBuilder builder;
    std::unique_ptr<QWidget> power(builder.Create(
        QStringLiteral("XML\\CustomControlXML\\MpDevicePower.xml"), this, &GetPaintManager()));
    auto* item = qobject_cast<ui::CDeviceOptionUI*>(
        builder.Create(fromView(kind.optionSkin), this, &GetPaintManager()));
    // Held here until the list takes it, so the early returns below free the item as they do the
    // indicator.
    std::unique_ptr<ui::CDeviceOptionUI> itemOwner(item);
    if (!power || !item) {
        note("device UI of " + std::string(kind.kindName) + " did not build");
        return false;
    }
    QWidget* pageWidget = nullptr;
    if (auto* page = buildDevicePage(kindRow, power.get())) {
        entry = {page, &page->connection(), page};
        pageWidget = page;
    } else {
        // A kind whose page is not built yet: its links are still served, and its page
        // says so.
        pageWidget = builder.Create(QStringLiteral("XML\\DeviceXml\\pendingdevice.xml"), this,
                                    &GetPaintManager());
        if (!pageWidget) {
            note("no page for " + std::string(kind.kindName));
            return false;
        }
        auto* standIn = new StandInDevice(kindRow, this);  // owned by the window
        connect(standIn, &StandInDevice::synchronisedChanged, this, [this] { refreshOverlay(); });
        // Sends the same message as deviceReachable, with lParam 0 when the device is lost, so
        // both kinds of device take one path through HandleMessage.
        connect(standIn, &StandInDevice::reachableChanged, this,
                [this, kindRow](bool on) { SendMessage(kMsgReachable, kindRow, on ? 1 : 0); });
        entry = {standIn, &standIn->connection(), nullptr};
    }
    item->SetPictures(kind.type, kind.role);
    item->SetKindName(fromView(kind.kindName));
    list_->add(kindRow, itemOwner.release(), pageWidget, power.release());
    syncDeviceBuilt(kindRow);
    GetPaintManager().ApplyTexts();
    return true;
}

link::LinkedDevice* CMainWnd::deviceForSlot(int slot, bool create) {
    const int kind = link::deviceKindOfRow(slot);
    if (kind < 0) {
        return nullptr;
    }
    // If the build fails there is still no object, and device() below answers null.
    if (create && !devices_[static_cast<size_t>(kind)].object) {
        buildDeviceUi(kind);
    }
    return device(kind);
}

void CMainWnd::commandLinkOpened(link::LinkedDevice& device, int slot, bool receiver) {
    note("link opened: kind " + std::to_string(device.kindRow()) + " slot " + std::to_string(slot) +
         (receiver ? " (receiver)" : ""));
    // The count is read before the item is shown, so the first device to appear finds 0 and is
    // selected; later ones join the row and leave the selection alone.
    if (!receiver && list_) {
        // Through the receiver the item waits until the device answers there.
        list_->show(device.kindRow(), true, list_->connectedCount() == 0);
    }
    refreshOverlay();
}

void CMainWnd::commandLinkLost(link::LinkedDevice& device) {
    note("link lost: kind " + std::to_string(device.kindRow()));
    if (control_) {
        control_->linkLost(device.kindRow());  // desktop integration
    }
    removeItem(device.kindRow());
    refreshOverlay();
    sdkDevicesChanged();
}

void CMainWnd::useNotificationBus(const QDBusConnection& bus) {
    delete notifier_;
    notifier_ = new DesktopNotifier(bus, this);
}

void CMainWnd::deviceWriteFailed(int kindRow) {
    if (notifier_ && kindRow >= 0 && static_cast<size_t>(kindRow) < devices_.size()) {
        notifier_->deviceWriteFailed(deviceName(kindRow));
    }
}

QString CMainWnd::deviceName(int kindRow) const {
    const char* id = "unknow_device_name_text";
    switch (link::cableType(link::deviceKindTable()[static_cast<size_t>(kindRow)].type)) {
        case link::devtype::kKeyboard:
            id = "kb_device_name_text";
            break;
        case link::devtype::kMouse:
            id = "ms_device_name_text";
            break;
        case link::devtype::kMousePad:
            id = "hard_mp_device_name_text";
            break;
        case link::devtype::kHeadset:
            id = "hd_device_name_text";
            break;
        default:
            break;
    }
    return ui::CResourceManager::GetInstance().GetText(QString::fromLatin1(id));
}

void CMainWnd::removeItem(int kind) {
    if (notifier_) {
        notifier_->deviceLeft(kind);
    }
    if (!list_ || !list_->has(kind)) {
        return;
    }
    if (kind == list_->selectedKind()) {
        closeAuxiliaryWindows();
    }
    // A recording would go on into whichever page the list shows next, with the list
    // still locked.
    for (const auto& entry : devices_) {
        auto* keys = qobject_cast<devices::KeyTablePage*>(entry.page.data());
        macro::CMacroControlUI* editor = keys ? keys->macroEditor() : nullptr;
        if (editor && editor->recording()) {
            editor->stopRecording();
        }
    }
    list_->remove(kind);
}

void CMainWnd::closeAuxiliaryWindows() {
    settings_.close();
    if (shell_) {
        shell_->closeWindows();
    }
    if (music_) {
        music_->close();
    }
}

void CMainWnd::deviceReachable(link::LinkedDevice& device) {
    note("reachable: kind " + std::to_string(device.kindRow()));
    SendMessage(kMsgReachable, device.kindRow(), 1);
}

void CMainWnd::closeSettingsWindow() {
    settings_.close();
}

// Carries the work from discovery to the window's thread. The stop token goes along because
// stopWorkers runs on that same thread and could not serve this hand-over while it waits for
// discovery to end.
bool CMainWnd::interfaceArrived(int slot, std::stop_token stop) {
    return ui::runOnUiThread(
        mailbox_,
        [this, slot] {
            coordinator_.interfaceArrived(slot);
            // A window started hidden stays so when a device arrives; otherwise each arrival
            // brings it to the front.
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

// Arrives in HandleMessage as an activation with lParam 0, the start-up one, which sets
// discoveryPassed_ and so lets startupSettled become true.
void CMainWnd::firstPassDone() {
    // Through the mailbox, not a posted window message, so that the hand-over from the
    // discovery thread stays visible to the thread sanitizer.
    mailbox_.post([this] { SendMessage(UWM_ACTIVATE_MSG, 0, 0); });
}

void CMainWnd::interfacesDenied(const std::vector<std::string>& paths) {
    mailbox_.post([this, paths] {
        denied_ = paths;
        if (QWidget* note = FindControl(QStringLiteral("device_denied_note"))) {
            note->setVisible(!denied_.empty());
        }
        refreshOverlay();
    });
}

bool CMainWnd::startupSettled() const {
    if (!initialised_ || !sized_ || !discoveryPassed_) {
        return false;
    }
    // An open link that has not synchronised yet holds the answer back; a closed one does not, so
    // a computer without devices settles as well.
    for (const auto& entry : devices_) {
        if (entry.object && entry.device->commandLink().isOpen() && !entry.device->synchronised()) {
            return false;
        }
    }
    return true;
}

void CMainWnd::onClick(const ui::Notification& msg) {
    const QString name = msg.senderName();
    const auto is = [&name](const char* other) {
        return name.compare(QLatin1String(other), Qt::CaseInsensitive) == 0;
    };
    if (is("closebtn")) {
        // A keyboard that asks for it ends the program with the close button.
        auto* keyboard = qobject_cast<devices::CTervalinKeyboardDevice*>(selectedPage());
        if (keyboard && keyboard->profileData().CurrentKeyboardSettings().closeApp != 0) {
            close();
            return;
        }
        hideToTray();
    } else if (is("minbtn")) {
        SendSysCommand(ui::SysCommand::Minimize);
    } else if (is("maxbtn")) {
        SendSysCommand(ui::SysCommand::Maximize);
    } else if (is("restorebtn")) {
        SendSysCommand(ui::SysCommand::Restore);
    } else if (is("nodevice_ok_btn")) {
        hideToTray();
    } else if (is("setbtn")) {
        settings_.open(false);
    } else if (is("control_light_status")) {
        setLightControl(!lightControl_, true);
    } else if (is("device_select_prev")) {
        if (list_) {
            list_->previous();
        }
    } else if (is("device_select_next")) {
        if (list_) {
            list_->next();
        }
    } else if (!shell_->routeClick(msg) && !routeProfileClick(msg)) {
        routeDeviceClick(msg);
    }
}

void CMainWnd::onSelectChanged(const ui::Notification& msg) {
    if (routeFunctionTab(msg)) {
        return;
    }
    const QString name = msg.senderName();
    if (name == QLatin1String(ui::CDeviceOptionUI::kSelectName) && list_ && msg.wParam != 0) {
        // The items' options share one name, so the sending control decides which kind is meant;
        // -1 says that it lies in no item.
        const int kind = list_->kindOfControl(msg.sender);
        if (kind >= 0) {
            list_->userSelected(kind);
        }
    }
}

void CMainWnd::hideToTray() {
    // Without a tray there would be no way back to a hidden window but starting the
    // program again, so the close button ends the program instead.
    if (!ui::CTrayIcon::IsAvailable()) {
        close();
        return;
    }
    closeAuxiliaryWindows();
    hide();
    pauseStatusReads(true);
}

void CMainWnd::pauseStatusReads(bool paused) {
    for (const auto& entry : devices_) {
        if (entry.page) {
            entry.page->setStatusPaused(paused);
        }
    }
}

qintptr CMainWnd::HandleMessage(const ui::WindowMessage& msg, bool& handled) {
    handled = true;
    // While the machine sleeps only these are handled; the rest waits for the morning.
    const bool always = msg.message == UWM_ACTIVATE_MSG || msg.message == ui::kWmTimer ||
                        msg.message == UWM_LIGHT_CONTROL_MSG ||
                        msg.message == UWM_UPDATE_PROGRESS_MSG;
    if (!awake_ && !always) {
        handled = false;
        return 0;
    }
    if (shell_ && shell_->handleMessage(msg)) {
        return 0;
    }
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
    } else if (msg.message == UWM_LIGHT_CONTROL_MSG && UWM_LIGHT_CONTROL_MSG != 0) {
        if (msg.wParam == 1) {
            setLightControl(msg.lParam != 0, false);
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
        } else if (msg.wParam == kTimerGameRestore) {
            restoreGameLighting();
        } else if (msg.wParam == kTimerProfileSwitch) {
            switchProfile();
        }
    } else if (msg.message == kMsgOverlay) {
        refreshOverlay(msg.wParam);
        if (control_) {
            control_->firstSyncDone();  // desktop integration
        }
        sdkDevicesChanged();  // a device read for the first time
    } else if (msg.message == kMsgReachable) {
        const int kind = static_cast<int>(msg.wParam);
        if (list_ && list_->has(kind)) {
            if (msg.lParam == 0) {
                note("2.4gcesvdfherhue 1");
                removeItem(kind);
            } else if (!list_->item(kind)->IsConnected()) {
                list_->show(kind, true, list_->connectedCount() == 0);
            }
        }
        refreshOverlay();
    } else if (msg.message == kMsgShowSettingProgress) {
        if (QWidget* progress = FindControl(QStringLiteral("setting_progress"))) {
            progress->setVisible(true);
        }
    } else if (msg.message == ui::kMsgTrayIcon) {
        onTray(msg.lParam);
    } else if (msg.message == ui::kMsgMenuCommand) {
        note("menu " + msg.text.toStdString());
        if (msg.text == QLatin1String("exit")) {
            close();
        } else if (msg.text == QLatin1String("setwnd_menu")) {
            SendMessage(ui::kMsgOpenSettings);
        }
    } else if (msg.message == ui::kMsgOpenSettings) {
        settings_.open(true);
    } else if (msg.message == ui::kMsgUpdateBadge) {
        settings_.clearBadge();
    } else if (msg.message == ui::kMsgSdkServer) {
        return onSdkServerMessage(msg.wParam);
    } else if (msg.message == UWM_UPDATE_PROGRESS_MSG && UWM_UPDATE_PROGRESS_MSG != 0) {
        settings_.forwardProgress(msg.wParam, msg.lParam);
    } else if (const int game = gameMessageIndex(msg.message); game >= 0) {
        onGameMessage(msg.wParam, msg.lParam);
    } else {
        handled = false;
    }
    return 0;
}

void CMainWnd::refreshOverlay(qintptr state) {
    QWidget* overlay = FindControl(QStringLiteral("No_device_Link"));
    if (!overlay || !list_) {
        return;
    }
    // The selected device: the first connected and selected item's, else the last item's.
    int kind = list_->selectedKind();
    if (kind < 0) {
        for (int k = static_cast<int>(devices_.size()) - 1; k >= 0 && kind < 0; --k) {
            kind = list_->has(k) ? k : -1;
        }
    }
    const devices::DeviceConnection* connection = device(kind);
    const bool open = connection && connection->commandLink().isOpen();
    if (auto* page = devicePage(kind);
        page && link::cableType(page->typeCode()) == link::devtype::kKeyboard) {
        state = page->deviceInfo()[7];
    }
    const bool show = list_->connectedCount() == 0 || !open || (state != 0 && state != 1);
    // With nothing connected but a device that may not be opened, the overlay says why
    // instead of "no device".
    const bool denied = list_->connectedCount() == 0 && !denied_.empty();
    QWidget* title = FindControl(QStringLiteral("nodevice_text"));
    QWidget* hint = FindControl(QStringLiteral("nodevice_hint"));
    ui::SetTextId(
        title, denied ? QStringLiteral("device_denied_title") : QStringLiteral("no_device_text"));
    ui::SetTextId(hint,
                  denied ? QStringLiteral("device_denied_hint") : QStringLiteral("no_device_hint"));
    overlay->setVisible(show);
    if (show) {
        overlay->raise();
    }
}

void CMainWnd::activate() {
    if (list_ && list_->connectedCount() > 0) {
        refreshOverlay();
        // A keyboard that is not linked to its receiver shows the overlay again.
        for (const auto& entry : devices_) {
            auto* keyboard = qobject_cast<devices::CTervalinKeyboardDevice*>(entry.page.data());
            if (keyboard && keyboard->commandLink().isOpen()) {
                refreshOverlay();
                // Once the block was read again: the keyboard may be off its receiver now.
                keyboard->readDeviceInfo([this] { refreshOverlay(); });
                break;
            }
        }
    } else {
        refreshOverlay();
    }
    pauseStatusReads(false);
    SendSysCommand(ui::SysCommand::Restore);
    // Brought to the front and given the focus, as far as the window manager allows.
    raise();
    activateWindow();
}

void CMainWnd::setLightControl(bool on, bool broadcast) {
    lightControl_ = on;
    if (broadcast && bus_) {
        bus_->broadcastLightOwner(1, on ? 1 : 0);
    }
    showLightControlText();
    for (const auto& entry : devices_) {
        if (entry.page) {
            entry.page->setHostLighting(on);
        }
    }
}

void CMainWnd::showLightControlText() {
    // The button says who drives the lighting now, whoever changed it last; its tip says
    // what a click does.
    if (QWidget* control = FindControl(QStringLiteral("control_light_status"))) {
        ui::SetTextId(control,
                      lightControl_ ? QStringLiteral("控制灯光") : QStringLiteral("不控制灯光"));
        ui::SetToolTipId(control, lightControl_ ? QStringLiteral("control_light_release_tip")
                                                : QStringLiteral("control_light_take_tip"));
        control->setProperty("lightcontrol", lightControl_);
        control->style()->unpolish(control);
        control->style()->polish(control);
    }
}

void CMainWnd::releaseLighting() {
    for (const auto& entry : devices_) {
        if (entry.page) {
            entry.page->setHostLighting(false);
            entry.page->holdFrames(true);
        }
    }
}

void CMainWnd::onSuspend() {
    awake_ = false;
    releaseLighting();
}

void CMainWnd::onResume() {
    awake_ = true;
    for (const auto& entry : devices_) {
        if (entry.page) {
            entry.page->holdFrames(false);
            entry.page->setHostLighting(lightControl_);
        }
    }
    if (control_) {
        control_->resumed();  // desktop integration: the profiles are written again
    }
}

void CMainWnd::onGameMessage(qintptr kind, qintptr effect) {
    auto* page = selectedPage();
    if (page && kind >= 0 && kind <= 2) {
        // Only an effect of the device's own list; a number beyond it is not cut down to
        // one that happens to be.
        const std::vector<int> codes = page->lightingModeCodes();
        const int code = effect >= 0 && effect <= 0xFF ? static_cast<int>(effect) : -1;
        if (std::find(codes.begin(), codes.end(), code) == codes.end()) {
            note("game effect " + std::to_string(effect) + " is not one of the device's");
            return;  // refused: nothing changes, the window runs on as it was
        }
        // Another device's game effect ends when the selected one takes a new one.
        if (gamePage_ && gamePage_ != page) {
            gamePage_->restoreGameEffect();
        }
        page->setSyncLighting(false);
        if (page->applyGameEffect(static_cast<int>(kind), code)) {
            gamePage_ = page;
        }
    }
    // Every game message starts the wait for the device's own effect again.
    SetWindowTimer(kTimerGameRestore, 5000);
}

void CMainWnd::restoreGameLighting() {
    // The device that shows the game's effect, even when another one is selected now.
    if (auto* page = gamePage_.data()) {
        page->setSyncLighting(false);
        page->restoreGameEffect();
    }
    gamePage_.clear();
}

void CMainWnd::dpiSizing() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect monitor = screen ? screen->geometry() : QRect();
    dpi_ = ui::CPaintManagerUI::SkinDPIOr96(
        monitor.width() > 1500 && monitor.height() > 960 ? 144 : 96, "MAIN_WND DPI SET ERROR");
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
        // A left click toggles the window. A minimised one counts as hidden and is brought back,
        // sized anew for the screen it is on.
        if (isVisible() && !isMinimized()) {
            hide();
            pauseStatusReads(true);
        } else {
            dpiSizing();
            activate();
        }
        SendMessage(kMsgOverlay, 0, 0);
    } else if (mouseMessage == ui::kWmRButtonUp) {
        // The menu opens from a short timer, once this mouse message is done with, and not from
        // inside its handling.
        SetWindowTimer(kTimerTrayMenu, 10);
    }
}

void CMainWnd::openTrayMenu() {
    ui::CMenuWnd::Init(QStringLiteral("menu.xml"), QCursor::pos(), this);
}

void CMainWnd::setWindowActive(bool active) {
    for (const auto& entry : devices_) {
        if (entry.page) {
            entry.page->setWindowActive(active);
        }
    }
}

void CMainWnd::changeEvent(QEvent* event) {
    WindowImplBase::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        // The focus is one of two sources for this flag. The pointer is the other: entering the
        // window sets it without the focus, and leaving clears it even while the window has the
        // focus, so the latest event decides.
        setWindowActive(isActiveWindow());
    }
}

void CMainWnd::enterEvent(QEnterEvent* event) {
    WindowImplBase::enterEvent(event);
    setWindowActive(true);
}

void CMainWnd::leaveEvent(QEvent* event) {
    WindowImplBase::leaveEvent(event);
    setWindowActive(false);
}

void CMainWnd::closeEvent(QCloseEvent* event) {
    WindowImplBase::closeEvent(event);
    // The base class decides first; a close it refuses leaves the workers and the tray icon
    // running.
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
    closeAuxiliaryWindows();
    hide();
    stopWorkers();
    // The lighting goes back to the devices and to other programs.
    releaseLighting();
    if (bus_) {
        bus_->broadcastLightOwner(1, 0);
    }
    QCoreApplication::exit(0);
}

}  // namespace halvex::app
