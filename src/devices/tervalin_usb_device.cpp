#include "devices/tervalin_usb_device.h"

#include <QStackedWidget>
#include <QTimer>
#include <algorithm>

#include "platform/trace.h"
#include "profile/data_paths.h"
#include "ui/controls/device_key_button.h"
#include "ui/skin/control_name.h"
#include "ui/skin/controls.h"
#include "ui/skin/paint_manager.h"
#include "ui/skin/window_impl_base.h"

namespace halvex::devices {

namespace {

void note(const std::string& text) {
    trace::line(trace::Category::Device, text);
}

constexpr int kUnreachableTriesWrap = 20;

}  // namespace

uint8_t StepCounter(bool up, uint8_t limit, uint8_t value, uint8_t step) {
    if (up) {
        const int next = value + step;
        return next < limit ? static_cast<uint8_t>(next) : 0;
    }
    const auto next = static_cast<uint8_t>(value - step);
    return next < limit ? next : static_cast<uint8_t>(limit - step);
}

CTervalinUSBDevice::CTervalinUSBDevice(QWidget* parent) : QWidget(parent) {
    setProperty("skinClass", GetClass());
}

CTervalinUSBDevice::~CTervalinUSBDevice() {
    stopNotificationThreads();
    if (manager_) {
        manager_->RemoveNotifier(this);
    }
    timers_.clear();
    std::lock_guard lock(command_.transferLock());
    command_.setOpen(false);
    command_.directTransport().close();
    command_.receiverTransport().close();
}

void CTervalinUSBDevice::setLedCount(int count) {
    ledCount_ = std::max(count, 0);
    const auto size = static_cast<size_t>(ledCount_);
    {
        std::lock_guard lock(colourLock_);
        colours_.assign(size, KeyColour{});
        shown_.assign(size, KeyColour{});
    }
    std::lock_guard lock(zoneLock_);
    zones_.assign(size, ZoneRecord{});
}

void CTervalinUSBDevice::setSlotRecord(const link::InterfaceSlot& slot) {
    slot_ = slot;
    typeCode_ = slot.type;
    role_ = slot.role;
}

void CTervalinUSBDevice::setUpFromCatalogue(int kindRow, ui::CPaintManagerUI* manager,
                                            ui::WindowImplBase* mainWindow,
                                            const QString& pageSkin) {
    const auto& kind = link::deviceKindTable()[static_cast<size_t>(kindRow)];
    const auto& pageEntry = link::devicePageTable()[static_cast<size_t>(kindRow)];
    attachManager(manager);
    setPageSkin(pageSkin);
    setMainWindow(mainWindow);
    setKeyCount(pageEntry.keyCount);
    setLedCount(pageEntry.ledCount);
    setKindRow(kindRow);
    setBatteryDisplay(pageEntry.batteryFlag != 0);
    setExtraPreviewLed(pageEntry.extraPreviewLed);
    setKindName(std::string(kind.kindName));
    setModelIndex(kind.modelIndex);
    setLightPrefix(std::string(pageEntry.lightPrefix));
    initControls();
}

void CTervalinUSBDevice::initControls() {
    keyControls_.clear();
    lightControls_.clear();
    if (pageSkin_.isEmpty()) {
        return;
    }
    selectPanel_ = findChild<QWidget*>(QStringLiteral("SelectPanel"));
    if (!selectPanel_) {
        return;
    }
    keyControls_.resize(static_cast<size_t>(std::max(keyCount_, 0)));
    lightControls_.resize(static_cast<size_t>(std::max(ledCount_, 0)));
    for (auto* button :
         selectPanel_->findChildren<ui::CDeviceKeyButtonUI*>(Qt::FindDirectChildrenOnly)) {
        const ui::ControlName name = ui::splitControlName(button->objectName());
        if (!name.index || *name.index < 0) {
            continue;
        }
        const auto index = static_cast<size_t>(*name.index);
        if (name.prefix.compare(QLatin1String("key_"), Qt::CaseInsensitive) == 0 &&
            index < keyControls_.size()) {
            keyControls_[index] = button;
        } else if (name.prefix == QLatin1String("light_") && index < lightControls_.size()) {
            lightControls_[index] = button;
        }
    }
    functionSwitch_ = findChild<QWidget*>(QStringLiteral("device_function_switch"));
    keyFunctionSwitch_ = findChild<QWidget*>(QStringLiteral("device_key_function_switch"));
}

ui::CDeviceKeyButtonUI* CTervalinUSBDevice::keyControl(int id) const {
    if (id < 0 || static_cast<size_t>(id) >= keyControls_.size()) {
        return nullptr;
    }
    return keyControls_[static_cast<size_t>(id)];
}

ui::CDeviceKeyButtonUI* CTervalinUSBDevice::lightControl(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= lightControls_.size()) {
        return nullptr;
    }
    return lightControls_[static_cast<size_t>(index)];
}

QWidget* CTervalinUSBDevice::findPageControl(const QString& name) const {
    return findChild<QWidget*>(name);
}

void CTervalinUSBDevice::effectStatic() {
    const uint8_t factor =
        std::array<uint8_t, 5>{0, 80, 135, 195, 255}[std::min<size_t>(lighting_.brightness, 4)];
    std::lock_guard lock(colourLock_);
    for (auto& colour : colours_) {
        colour = {lighting_.red, lighting_.green, lighting_.blue, factor};
    }
}

void CTervalinUSBDevice::effectOff() {
    std::lock_guard lock(colourLock_);
    std::fill(colours_.begin(), colours_.end(), KeyColour{});
}

void CTervalinUSBDevice::renderColours() {
    {
        std::lock_guard lock(colourLock_);
        std::copy(colours_.begin(), colours_.end(), shown_.begin());
    }
    const size_t count = std::min(shown_.size(), lightControls_.size());
    for (size_t i = 0; i < count; ++i) {
        if (auto* control = lightControls_[i].data()) {
            const KeyColour& c = shown_[i];
            control->setLightColour(c.red, c.green, c.blue, c.factor);
        }
    }
}

void CTervalinUSBDevice::setKeyColour(int index, uint32_t colour) {
    std::lock_guard lock(colourLock_);
    if (index < 0 || static_cast<size_t>(index) >= colours_.size()) {
        return;
    }
    colours_[static_cast<size_t>(index)] = {
        static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
        static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 24)};
}

uint32_t CTervalinUSBDevice::getKeyColour(int index) const {
    std::lock_guard lock(colourLock_);
    if (index < 0 || static_cast<size_t>(index) >= colours_.size()) {
        return 0;
    }
    const KeyColour& c = colours_[static_cast<size_t>(index)];
    return uint32_t{c.red} | uint32_t{c.green} << 8 | uint32_t{c.blue} << 16 |
           uint32_t{c.factor} << 24;
}

void CTervalinUSBDevice::addLightZone(int led, const ZoneRecord& zone) {
    std::lock_guard lock(zoneLock_);
    if (led >= 0 && static_cast<size_t>(led) < zones_.size()) {
        zones_[static_cast<size_t>(led)] = zone;
    }
}

ZoneRecord CTervalinUSBDevice::zone(int led) const {
    std::lock_guard lock(zoneLock_);
    if (led < 0 || static_cast<size_t>(led) >= zones_.size()) {
        return {};
    }
    return zones_[static_cast<size_t>(led)];
}

void CTervalinUSBDevice::decayKey(int key, int effect) {
    if (key < 0 || static_cast<size_t>(key) >= kReactiveKeys) {
        return;
    }
    // Fade steps by intensity band: >= 144, 128, 112, 96, 80, 64, 32, > 16, 1-16.
    static constexpr uint8_t kEffect0[] = {40, 40, 30, 30, 30, 30, 15, 8, 1};
    static constexpr uint8_t kEffect11[] = {45, 40, 35, 30, 25, 20, 10, 5, 1};
    static constexpr uint8_t kEffect29[] = {40, 35, 30, 25, 20, 10, 5, 2, 1};
    static constexpr uint8_t kOther[] = {40, 40, 30, 30, 30, 30, 10, 8, 1};
    static constexpr uint8_t kBands[] = {144, 128, 112, 96, 80, 64, 32, 17, 1};
    const uint8_t* steps = effect == 0    ? kEffect0
                           : effect == 11 ? kEffect11
                           : effect == 29 ? kEffect29
                                          : kOther;
    uint8_t& v = intensity_[static_cast<size_t>(key)];
    for (size_t band = 0; band < std::size(kBands); ++band) {
        if (v >= kBands[band]) {
            v = static_cast<uint8_t>(v > steps[band] ? v - steps[band] : 0);
            return;
        }
    }
}

void CTervalinUSBDevice::triggerRing() {
    for (size_t i = 0; i < 9; ++i) {
        if (ring_[i] != 0 && ring_[i] < kReactiveKeys) {
            intensity_[ring_[i]] = 255;
        }
    }
}

void CTervalinUSBDevice::rotateRing(bool up) {
    if (up) {
        std::rotate(ring_.rbegin(), ring_.rbegin() + 1, ring_.rend());
    } else {
        std::rotate(ring_.begin(), ring_.begin() + 1, ring_.end());
    }
}

void CTervalinUSBDevice::clearReactive() {
    intensity_.fill(0);
    ring_.fill(0);
}

uint8_t CTervalinUSBDevice::reactiveIntensity(int key) const {
    std::lock_guard lock(colourLock_);
    return key >= 0 && static_cast<size_t>(key) < kReactiveKeys
               ? intensity_[static_cast<size_t>(key)]
               : 0;
}

void CTervalinUSBDevice::setReactiveIntensity(int key, uint8_t value) {
    std::lock_guard lock(colourLock_);
    if (key >= 0 && static_cast<size_t>(key) < kReactiveKeys) {
        intensity_[static_cast<size_t>(key)] = value;
    }
}

void CTervalinUSBDevice::setRing(const std::array<uint8_t, kRingSize>& ring) {
    std::lock_guard lock(colourLock_);
    ring_ = ring;
}

std::array<uint8_t, kRingSize> CTervalinUSBDevice::ring() const {
    std::lock_guard lock(colourLock_);
    return ring_;
}

void CTervalinUSBDevice::showFunctionPage(int type) {
    pageType_ = type;
    int functionTab = -1;  // -1: leave it
    int keyFunctionTab = -1;
    const bool keyboardOrMouse = kindName_ == "keyboard" || kindName_ == "mouse";
    if (type == 4 && !keyboardOrMouse) {
        type = 7;
    }
    switch (type) {
        case 2:
        case 6:
            keyFunctionTab = 1;
            break;
        case 3:
        case 8:
            functionTab = 1;
            break;
        case 4:
            functionTab = 3;
            break;
        case 5:
            functionTab = 2;
            break;
        case 7:
            keyFunctionTab = 2;
            break;
        default:
            keyFunctionTab = 0;
            break;
    }
    if (type != 3 && type != 4 && type != 5 && type != 8) {
        functionTab = 0;
    }
    if (functionTab >= 0 && functionSwitch_) {
        ui::SelectItem(functionSwitch_, functionTab, false);
    }
    if (keyFunctionTab >= 0 && keyFunctionSwitch_) {
        ui::SelectItem(keyFunctionSwitch_, keyFunctionTab, false);
    }
}

void CTervalinUSBDevice::Notify(ui::Notification& msg) {
    // Only notifications of this page's own controls concern the device.
    if (!msg.sender || msg.sender == this || !isAncestorOf(msg.sender)) {
        return;
    }
    note("测试成功   、n");
}

void CTervalinUSBDevice::setStatusPaused(bool on) {
    if (batteryDisplay_) {
        statusPaused_ = on;
    }
}

std::string CTervalinUSBDevice::defaultProfilePath() const {
    return profile::DefaultProfilePath(kindName_);
}

std::string CTervalinUSBDevice::userDataFolder() const {
    return profile::DeviceDataDir(kindName_);
}

void CTervalinUSBDevice::sendToMainWindow(uint32_t message, qintptr wParam, qintptr lParam) {
    if (mainWnd_) {
        mainWnd_->SendMessage(message, wParam, lParam);
    }
}

// --- links ---------------------------------------------------------------------------

void CTervalinUSBDevice::openNotification(const std::string& path, int type) {
    const bool receiver = link::isReceiverType(type);
    auto& transport =
        receiver ? notification_.receiverTransport() : notification_.directTransport();
    {
        std::lock_guard lock(receiver ? notification_.notificationLock()
                                      : notification_.transferLock());
        transport.close();
        if (!transport.open(path, true, true, true, false)) {
            return;
        }
        (receiver ? receiverOpen_ : directOpen_).store(true);
    }
    (receiver ? receiverReader_ : directReader_)
        .start(
            transport, [this](uint16_t code) { onNotification(code); }, notificationExitLine());
}

void CTervalinUSBDevice::reopenNotification(const std::string& path, int type) {
    closeNotification(type);
    openNotification(path, type);
}

void CTervalinUSBDevice::closeNotification(int type) {
    const bool receiver = link::isReceiverType(type);
    // The thread first: it must not be reading from the transport as it closes.
    (receiver ? receiverReader_ : directReader_).stop();
    std::lock_guard lock(receiver ? notification_.notificationLock()
                                  : notification_.transferLock());
    (receiver ? receiverOpen_ : directOpen_).store(false);
    (receiver ? notification_.receiverTransport() : notification_.directTransport()).close();
}

bool CTervalinUSBDevice::notificationOpen(int type) const {
    return (link::isReceiverType(type) ? receiverOpen_ : directOpen_).load();
}

void CTervalinUSBDevice::stopNotificationThreads() {
    directReader_.stop();
    receiverReader_.stop();
}

void CTervalinUSBDevice::linkClosed() {
    synchronised_ = false;
    killDeviceTimer(timer::kArrival);
    killDeviceTimer(timer::kRender);
    killDeviceTimer(timer::kStatus);
    killDeviceTimer(timer::kPresence);
    optionShown_ = false;
}

void CTervalinUSBDevice::startFirstSyncTimer(std::chrono::milliseconds delay) {
    synchronised_ = false;
    setDeviceTimer(timer::kArrival, static_cast<int>(delay.count()));
}

void CTervalinUSBDevice::startPresenceCheck(std::chrono::milliseconds delay) {
    setDeviceTimer(timer::kPresence, static_cast<int>(delay.count()));
}

// --- timers of the device's item ------------------------------------------------------

void CTervalinUSBDevice::setDeviceTimer(int id, int delayMs) {
    auto& slot = timers_[id];
    if (!slot) {
        slot = std::make_unique<QTimer>();
        slot->setSingleShot(true);
        QObject::connect(slot.get(), &QTimer::timeout, this, [this, id] { onDeviceTimer(id); });
    }
    slot->start(std::max(delayMs, 0));
}

void CTervalinUSBDevice::killDeviceTimer(int id) {
    if (const auto it = timers_.find(id); it != timers_.end()) {
        it->second->stop();
    }
}

bool CTervalinUSBDevice::timerPending(int id) const {
    const auto it = timers_.find(id);
    return it != timers_.end() && it->second->isActive();
}

void CTervalinUSBDevice::onDeviceTimer(int id) {
    const bool connected = command_.isOpen();
    const bool receiver = command_.mode() == link::DeviceLinkMode::Receiver;
    switch (id) {
        case timer::kArrival:
            if (!connected) {
                return;
            }
            if (receiver && !isReachable()) {
                unreachableTries_ = (unreachableTries_ + 1) % kUnreachableTriesWrap;
                if (optionShown_) {
                    optionShown_ = false;
                    sendToMainWindow(kMsgReachableChanged, kindRow_, 0);
                }
                setDeviceTimer(timer::kArrival, 3000);
                return;
            }
            if (receiver) {
                sendToMainWindow(kMsgReachableChanged, kindRow_, 1);
            }
            optionShown_ = true;
            firstSync();
            setDeviceTimer(timer::kRender, 5);
            if (batteryDisplay_ && connected) {
                setDeviceTimer(timer::kStatus, 50);
            }
            if (receiver) {
                setDeviceTimer(timer::kPresence, 2000);
            }
            return;
        case timer::kRender:
            renderColours();
            if (connected) {
                setDeviceTimer(timer::kRender, receiver ? 50 : 10);
            }
            return;
        case timer::kResync:
            resync();
            return;
        case timer::kStatus:
            readStatus();
            if (batteryDisplay_) {
                setDeviceTimer(timer::kStatus, 5000);
            }
            return;
        case timer::kPresence: {
            if (!connected || !receiver) {
                return;
            }
            const bool reachable = isReachable();
            if (reachable && !optionShown_) {
                sendToMainWindow(kMsgReachableChanged, kindRow_, 1);
                optionShown_ = true;
                readStatus();
            } else if (!reachable && optionShown_) {
                sendToMainWindow(kMsgReachableChanged, kindRow_, 0);
                optionShown_ = false;
            }
            setDeviceTimer(timer::kPresence, 3000);
            return;
        }
        default:
            return;
    }
}

}  // namespace halvex::devices
