#include "devices/tervalin_usb_device.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <algorithm>

#include "lighting/basic_effects.h"
#include "lighting/custom_effect.h"
#include "lighting/reactive.h"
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
constexpr int kPictureFrameMs = 33;

}  // namespace

CTervalinUSBDevice::CTervalinUSBDevice(QWidget* parent) : QWidget(parent) {
    setProperty("skinClass", GetClass());
}

CTervalinUSBDevice::~CTervalinUSBDevice() {
    stopNotificationThreads();
    frames_.stop();
    if (preview_) {
        preview_->stop();
    }
    if (manager_) {
        manager_->RemoveNotifier(this);
    }
    timers_.clear();
    command_.closeAll();
}

void CTervalinUSBDevice::setLedCount(int count) {
    ledCount_ = std::max(count, 0);
    const auto size = static_cast<size_t>(ledCount_);
    buffers_.setLedCount(size);
    shown_.assign(size, KeyColour{});
}

void CTervalinUSBDevice::setKindRow(int row) {
    kindRow_ = row;
    connection_.setKindRow(row);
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
    if (auto* power = powerPanel()) {
        // Hidden until the device reports its battery.
        power->SetDeviceInfo(kind.type, 0);
        power->ShowPower(false);
    }
    initControls();
    // The page serves the device by cable and through its receiver alike, so the strip
    // gets the cable type.
    initProfilePanel(kind.type);
}

panels::CMpDevicePowerUI* CTervalinUSBDevice::powerPanel() const {
    return qobject_cast<panels::CMpDevicePowerUI*>(powerPanel_.data());
}

void CTervalinUSBDevice::initLightPanel() {
    lightPanel_ = findChild<panels::CLightControlUI*>();
    if (lightPanel_ && kindRow_ >= 0) {
        lightPanel_->SetDeviceKind(link::deviceKindTable()[static_cast<size_t>(kindRow_)].type);
    }
}

QSize CTervalinUSBDevice::screenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize();
}

void CTervalinUSBDevice::initProfilePanel(int typeCode) {
    profilePanel_ = findChild<panels::CDeviceProfileUI*>();
    if (!profilePanel_) {
        return;
    }
    profilePanel_->SetDeviceKind(typeCode);
    profilePanel_->SetProfileFolder(userDataFolder(), defaultProfilePath());
    profilePanel_->LoadProfileList();
    profilePanel_->SelectTab(1);
}

void CTervalinUSBDevice::initControls() {
    keyControls_.clear();
    lightControls_.clear();
    if (pageSkin_.isEmpty()) {
        return;
    }
    // A page without a key picture (the headset's) still has function pages.
    functionSwitch_ = findChild<QWidget*>(QStringLiteral("device_function_switch"));
    keyFunctionSwitch_ = findChild<QWidget*>(QStringLiteral("device_key_function_switch"));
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

// --- base behaviour of the virtual operations ------------------------------------------

int CTervalinUSBDevice::loadLighting() {
    return 0;
}

void CTervalinUSBDevice::resync() {}

bool CTervalinUSBDevice::isReachable() {
    return true;
}

int CTervalinUSBDevice::loadProfile() {
    return 0;
}

void CTervalinUSBDevice::refreshPage() {}

void CTervalinUSBDevice::restoreDefaults() {}

int CTervalinUSBDevice::writeSettings(int, int, int, int, int) {
    return 0;
}

void CTervalinUSBDevice::loadLists() {}

void CTervalinUSBDevice::loadProfileFile() {}

std::string CTervalinUSBDevice::profileName() const {
    return {};
}

void CTervalinUSBDevice::saveProfile() {}

void CTervalinUSBDevice::setAudioLight(const profile::AudioLightRecord& record) {
    audioLight_ = record;
    if (lightPanel_) {
        lightPanel_->SetAudioLight(record);
    }
    pushAudioLight();
}

void CTervalinUSBDevice::pushAudioLight() {
    const profile::AudioLightRecord& r = audioLight_;
    buffers_.withFrame([&r](lighting::ColourBuffers::Frame& frame) {
        frame.anim.audioLight = {r.audioMode,
                                 {r.bkColorR, r.bkColorG, r.bkColorB},
                                 {r.fgColorR, r.fgColorG, r.fgColorB},
                                 r.sevenColorFlags,
                                 r.colorTypeFlags};
    });
    if (preview_) {
        preview_->wake();
    }
}

profile::AudioLightRecord CTervalinUSBDevice::audioLight(bool takeColour) {
    if (lightPanel_) {
        bool ok = false;
        const profile::AudioLightRecord record = lightPanel_->GetAudioLight(takeColour, &ok);
        if (ok) {
            audioLight_ = record;
        }
    }
    return audioLight_;
}

void CTervalinUSBDevice::selectKey(int id) {
    selectedKey_ = id;
}

void CTervalinUSBDevice::setAudioLevels(const int*, int) {}

void CTervalinUSBDevice::setScreenColour(const int*, int) {}

void CTervalinUSBDevice::readDeviceInfo() {
    if (connected()) {
        command_.ReadDeviceInfo(info_);
    }
}

bool CTervalinUSBDevice::applyLightRecord(const profile::LightInfoRecord& light) {
    profile::CBasicProfiledata* data = basicProfile();
    if (!data) {
        return false;
    }
    data->WriteLightInfo(light);
    saveProfile();
    loadLighting();
    // The mouse's block also carries the screen's size.
    const QSize screen = screenSize();
    writeSettings(0, 0, 1, screen.width(), screen.height());
    refreshPage();
    return true;
}

void CTervalinUSBDevice::applyGameEffect(int kind, int effect) {
    profile::CBasicProfiledata* data = basicProfile();
    if (!data || kind < 0 || kind > 2) {
        return;
    }
    profile::LightInfoRecord light = data->ReadLightInfo();
    if (kind == 0) {
        // Effects 0 and above 20 do not come back well: effect 1 does instead.
        light.oldLedmode =
            light.selectItem == 0 || light.selectItem > 20 ? uint8_t{1} : light.selectItem;
    }
    light.selectItem = static_cast<uint8_t>(effect & 0xFF);
    applyLightRecord(light);
}

void CTervalinUSBDevice::restoreGameEffect() {
    profile::CBasicProfiledata* data = basicProfile();
    if (!data) {
        return;
    }
    profile::LightInfoRecord light = data->ReadLightInfo();
    light.selectItem = light.oldLedmode;
    applyLightRecord(light);
}

// --- lighting -------------------------------------------------------------------------

void CTervalinUSBDevice::effectStatic() {
    buffers_.withFrame([this](lighting::ColourBuffers::Frame& frame) {
        lighting::EffectStatic(lighting_, frame.colours);
    });
}

void CTervalinUSBDevice::effectOff() {
    buffers_.withFrame(
        [](lighting::ColourBuffers::Frame& frame) { lighting::EffectOff(frame.colours); });
}

void CTervalinUSBDevice::renderColours() {
    showColours(true);
}

void CTervalinUSBDevice::showColours(bool lit) {
    const uint64_t version = buffers_.version();
    if (version == shownVersion_ && lit == shownLit_) {
        return;  // nothing new to show
    }
    shownVersion_ = version;
    shownLit_ = lit;
    const size_t count = std::min(buffers_.copyColours(shown_), lightControls_.size());
    for (size_t i = 0; i < count; ++i) {
        const KeyColour c = lit ? shown_[i] : KeyColour{};
        if (auto* control = lightControls_[i].data()) {
            control->setLightColour(c.red, c.green, c.blue, c.factor);
        }
        if (i < secondLightControls_.size() && secondLightControls_[i]) {
            secondLightControls_[i]->setLightColour(c.red, c.green, c.blue, c.factor);
        }
    }
}

void CTervalinUSBDevice::setLightingState(const LightingState& state) {
    lighting_ = state;
    if (preview_) {
        preview_->setState(state);
    }
}

void CTervalinUSBDevice::applyLightChange(const profile::LightInfoRecord& light) {
    profile::CBasicProfiledata* data = basicProfile();
    if (!data) {
        return;
    }
    // The user's own change ends this device's part in synchronised lighting.
    command_.setSynchronisedLighting(false);
    data->WriteLightInfo(light);
    LightingState state = lighting_;
    state.mode = light.selectItem;
    state.brightness = light.light;
    state.speed = light.speed;
    state.direction = light.fx;
    state.multiColour = light.multiColor;
    state.red = light.red;
    state.green = light.green;
    state.blue = light.blue;
    state.reserved = light.zzccLedMode;
    state.customPage = light.customGroup;
    setLightingState(state);
    saveProfile();
    loadLighting();
    const QSize screen = screenSize();
    writeSettings(0, 0, 1, screen.width(), screen.height());
}

void CTervalinUSBDevice::holdFrames(bool held) {
    framesHeld_ = held;
    updateStreaming();
}

void CTervalinUSBDevice::updateStreaming() {
    if (!streams() || !connected() || framesHeld_) {
        frames_.stop();
        return;
    }
    frames_.start([this](std::span<uint8_t> frame) { return buildFrame(frame); },
                  std::chrono::milliseconds(receiverMode() ? 50 : 10));
}

void CTervalinUSBDevice::takeLighting(const profile::LightInfoRecord& light) {
    lighting_.mode = light.selectItem;
    lighting_.brightness = light.light;
    lighting_.speed = light.speed;
    lighting_.direction = light.fx;
    lighting_.multiColour = light.multiColor;
    lighting_.red = light.red;
    lighting_.green = light.green;
    lighting_.blue = light.blue;
    lighting_.reserved = light.zzccLedMode;
    lighting_.customPage = light.customGroup;
}

void CTervalinUSBDevice::takeCustomEffect() {
    profile::CBasicProfiledata* data = basicProfile();
    if (!data) {
        return;
    }
    const std::vector<profile::EffectStep> read = data->ReadCustomEffect();
    std::vector<lighting::CustomStep> steps;
    steps.reserve(read.size());
    for (const profile::EffectStep& s : read) {
        steps.push_back({s.ledRegMode, s.ledBrightness, s.ledSpeed, s.ledDirection, s.ledMultiColor,
                         s.red, s.green, s.blue, s.time});
    }
    buffers_.withFrame([&steps](lighting::ColourBuffers::Frame& frame) {
        lighting::SetCustomEffect(frame.anim, steps);
    });
}

void CTervalinUSBDevice::applyLightingState(bool restart) {
    setLightingState(lighting_);
    if (restart && preview_) {
        preview_->restartEffect();
    }
    updateStreaming();
    updatePreviewRunning();
}

void CTervalinUSBDevice::makePreview(lighting::PreviewEngine::ModeLookup modes,
                                     std::string exitLine) {
    preview_ = std::make_unique<lighting::PreviewEngine>(buffers_, modes, std::move(exitLine));
}

void CTervalinUSBDevice::startPreview() {
    if (!preview_) {
        return;
    }
    previewStarted_ = true;
    updatePreviewRunning();
    preview_->start();
}

void CTervalinUSBDevice::updatePreviewRunning() {
    // While the device follows the synchronised effect the colours come from its thread.
    if (preview_) {
        preview_->setPaused(!(previewStarted_ && connected() && (isVisible() || streams()) &&
                              !command_.synchronisedLighting()));
    }
}

void CTervalinUSBDevice::setSyncLighting(bool on) {
    command_.setSynchronisedLighting(on);
    updatePreviewRunning();
    if (!on && preview_) {
        preview_->wake();  // a still effect draws itself over the last common colour
    }
}

void CTervalinUSBDevice::setZoneColour(int zone, uint8_t red, uint8_t green, uint8_t blue,
                                       uint8_t brightness) {
    // The flag is looked at under the colour-list lock: once it is cleared, the preview's
    // next frame (drawn under the same lock) can no longer be overwritten.
    buffers_.withFrame([&](lighting::ColourBuffers::Frame& frame) {
        if (command_.synchronisedLighting() && zone >= 0 &&
            static_cast<size_t>(zone) < frame.colours.size()) {
            frame.colours[static_cast<size_t>(zone)] = {red, green, blue, brightness};
        }
    });
}

void CTervalinUSBDevice::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updatePreviewRunning();
    if (connected() && optionShown_ && !timerPending(timer::kRender)) {
        setDeviceTimer(timer::kRender, 0);
    }
}

void CTervalinUSBDevice::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    killDeviceTimer(timer::kRender);
    updatePreviewRunning();
}

void CTervalinUSBDevice::decayKey(int key, int effect) {
    buffers_.withFrame([&](lighting::ColourBuffers::Frame& frame) {
        lighting::DecayKey(frame.anim.reactive, key, effect);
    });
}

void CTervalinUSBDevice::triggerRing() {
    buffers_.withFrame(
        [](lighting::ColourBuffers::Frame& frame) { lighting::TriggerRing(frame.anim.reactive); });
}

void CTervalinUSBDevice::rotateRing(bool up) {
    buffers_.withFrame([up](lighting::ColourBuffers::Frame& frame) {
        lighting::RotateRing(frame.anim.reactive, up);
    });
}

void CTervalinUSBDevice::clearReactive() {
    buffers_.withFrame([](lighting::ColourBuffers::Frame& frame) {
        lighting::ClearReactive(frame.anim.reactive);
    });
}

uint8_t CTervalinUSBDevice::reactiveIntensity(int key) const {
    return buffers_.withFrame([key](const lighting::ColourBuffers::Frame& frame) -> uint8_t {
        return key >= 0 && static_cast<size_t>(key) < lighting::kReactiveKeys
                   ? frame.anim.reactive.intensity[static_cast<size_t>(key)]
                   : 0;
    });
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

// --- connection ----------------------------------------------------------------------

void CTervalinUSBDevice::linkClosed() {
    frames_.stop();
    updatePreviewRunning();  // paused: the colour list keeps its last frame
    killDeviceTimer(timer::kArrival);
    killDeviceTimer(timer::kRender);
    killDeviceTimer(timer::kStatus);
    killDeviceTimer(timer::kPresence);
    optionShown_ = false;
}

void CTervalinUSBDevice::startFirstSyncTimer(std::chrono::milliseconds delay) {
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
    const bool connected = this->connected();
    const bool receiver = receiverMode();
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
            // Nothing to draw on a page nobody sees; showing it starts the timer again.
            if (!isVisible()) {
                return;
            }
            renderColours();
            if (connected) {
                // The live frames have a thread of their own; the picture needs no more
                // than about 30 frames a second.
                setDeviceTimer(timer::kRender, receiver ? 50 : kPictureFrameMs);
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

void CTervalinUSBDevice::showLighting() {
    if (!lightPanel_) {
        return;
    }
    std::vector<std::string> names;
    std::vector<int> visible;
    for (const LightMode& mode : lists_.modes) {
        names.push_back(mode.name);
        visible.push_back(mode.visible ? 1 : 0);
    }
    // Brightness and speed both run 0-4 on every kind.
    lightPanel_->SetEffectList(names, visible, 4, 4);
    if (profile::CBasicProfiledata* data = basicProfile()) {
        lightPanel_->SetLightInfo(data->ReadLightInfo());
    }
    lightPanel_->SetAudioLight(audioLight_);
}

}  // namespace halvex::devices
