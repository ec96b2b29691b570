#include "devices/tervalin_usb_device.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "devices/block_lighting.h"
#include "lighting/basic_effects.h"
#include "lighting/custom_effect.h"
#include "lighting/reactive.h"
#include "platform/trace.h"
#include "profile/data_paths.h"
#include "ui/controls/device_key_button.h"
#include "ui/controls/device_picture.h"
#include "ui/dialogs/message_box.h"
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

CTervalinUSBDevice::CTervalinUSBDevice(QWidget* parent) : QWidget(parent) {
    setProperty("skinClass", GetClass());
    // From whichever thread changes the colours next, once the frame timer has stopped.
    buffers_.setChangeNotice([this] { mailbox_.post([this] { wakeRender(); }); });
}

void CTervalinUSBDevice::wakeRender() {
    renderIdleTicks_ = 0;
    if (connected() && optionShown_ && (pictureSeen() || hostLighting_) &&
        !timerPending(timer::kRender)) {
        setDeviceTimer(timer::kRender, 0);
    }
}

void CTervalinUSBDevice::scheduleRender(int intervalMs) {
    const uint64_t version = buffers_.version();
    if (version != renderVersion_) {
        renderVersion_ = version;
        renderIdleTicks_ = 0;
    } else if (++renderIdleTicks_ >= kRenderIdleTicks && !streams()) {
        // Nothing moved for a while: no more looking until the colours change.
        buffers_.armChangeNotice();
        if (buffers_.version() == version || !buffers_.disarmChangeNotice()) {
            return;
        }
    }
    setDeviceTimer(timer::kRender, intervalMs);
}

CTervalinUSBDevice::~CTervalinUSBDevice() {
    stopDeviceThreads();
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

// Keeps the shared colour list and the page's copy at the same length. A negative count becomes 0,
// which leaves both empty.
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

// kindRow indexes both tables directly, so it must be a valid row. The values have to be stored
// before the last steps: initControls() sizes its lists from the key and LED counts and needs the
// page skin, and initProfilePanel() builds its folder paths from the kind name.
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

// Null both when no panel was set or it has been destroyed, and when the widget is of another
// class.
panels::CMpDevicePowerUI* CTervalinUSBDevice::powerPanel() const {
    return qobject_cast<panels::CMpDevicePowerUI*>(powerPanel_.data());
}

// Needs the kind row to be set first: with kindRow_ still at -1 the panel is found but gets no
// device type.
void CTervalinUSBDevice::initLightPanel() {
    lightPanel_ = findChild<panels::CLightControlUI*>();
    if (lightPanel_ && kindRow_ >= 0) {
        lightPanel_->SetDeviceKind(link::deviceKindTable()[static_cast<size_t>(kindRow_)].type);
    }
}

// Without a primary screen the result is the invalid QSize(), not a zero-sized one.
QSize CTervalinUSBDevice::screenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize();
}

// A page without a profile strip is left alone. Otherwise the strip learns the device type and the
// folders before it is asked to load the list.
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
    attachPicture(selectPanel_);
}

void CTervalinUSBDevice::attachPicture(QWidget* container) {
    if (!container || ui::DevicePicture::of(container)) {
        return;
    }
    picture_ = new ui::DevicePicture(container);  // owned by the container
    // A picture nobody sees (another page, the window minimised or covered) is not drawn,
    // and the preview waits unless the device takes its frames.
    QObject::connect(picture_, &ui::DevicePicture::seenChanged, this, [this](bool seen) {
        updatePreviewRunning();
        if (seen && connected() && optionShown_ && !timerPending(timer::kRender)) {
            setDeviceTimer(timer::kRender, 0);
        }
    });
}

bool CTervalinUSBDevice::pictureSeen() const {
    return picture_ ? picture_->seen() : isVisible();
}

int CTervalinUSBDevice::pictureFrameMs() const {
    // No faster than the screen shows them.
    const QScreen* screen = this->screen();
    const qreal refresh = screen ? screen->refreshRate() : 0.0;
    const int frame = refresh > 1.0 ? static_cast<int>(std::ceil(1000.0 / refresh)) : 0;
    return std::max(kPictureFrameMs, frame);
}

// Null for an index outside the list, and also for a slot that no button filled or whose button
// has since been destroyed.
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

void CTervalinUSBDevice::isReachable(std::function<void(bool)> then) {
    if (then) {
        deliver([then] { then(true); });
    }
}

int CTervalinUSBDevice::loadProfile() {
    return 0;
}

void CTervalinUSBDevice::refreshPage() {}

void CTervalinUSBDevice::restoreDefaults() {}

int CTervalinUSBDevice::writeSettings(int, int, int, int, int, LinkResult done) {
    if (done) {
        deliver([done] { done(kNotConnected); });
    }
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

// The record is copied into the animation state under the lock, and the preview is woken only
// afterwards, so that it finds the new values.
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

// The panel's answer replaces the stored record only when it reports success; without a panel, or
// when it fails, the last stored record is returned unchanged.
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

void CTervalinUSBDevice::readDeviceInfo(std::function<void()> then) {
    if (!connected()) {
        if (then) {
            deliver(then);
        }
        return;
    }
    auto info = std::make_shared<std::array<uint8_t, link::kDeviceInfoSize>>(info_);
    transfer(
        "info", [info](link::CDeviceLink& l, std::stop_token) { return l.ReadDeviceInfo(*info); },
        [this, info, then](int) {
            // What a failed read left is taken as it is, as a read into the block would.
            info_ = *info;
            if (then) {
                then();
            }
        });
}

bool CTervalinUSBDevice::applyLightRecord(const profile::LightInfoRecord& light, LinkResult done) {
    profile::CBasicProfiledata* data = basicProfile();
    if (!data) {
        return false;
    }
    gameEffectShown_ = false;  // the user's own change replaces a game's effect
    beginSettingsChange();
    data->WriteLightInfo(light);
    // Saved, and shown on the page, with the write's result (see writeChange).
    profileDirty_ = true;
    loadLighting();
    writeChange(std::move(done));
    refreshSoon();
    return true;
}

void CTervalinUSBDevice::flushProfile() {
    if (profileDirty_) {
        profileDirty_ = false;
        saveProfile();
    }
}

void CTervalinUSBDevice::refreshSoon() {
    if (refreshPending_) {
        return;
    }
    refreshPending_ = true;
    // A while, not at once: a stream of changes is shown at a pace the eye can follow.
    QTimer::singleShot(50, this, [this] { refreshNow(); });
}

void CTervalinUSBDevice::refreshNow() {
    if (refreshPending_) {
        refreshPending_ = false;
        refreshPage();
    }
}

// --- device work ----------------------------------------------------------------------

namespace {

// A request the device lost, or says arrived damaged (it then did nothing), can go again:
// a settings block sent twice leaves the device as sent once.
bool worthAnotherTry(int result) {
    return result == link::kLinkNoReply || result == link::kLinkStatusFF;
}

int writeSettingsBlock(link::CDeviceLink& l, uint16_t offset, std::span<const uint8_t> block,
                       bool askReceiver, std::stop_token stop) {
    if (askReceiver && l.mode() == link::DeviceLinkMode::Receiver && !l.QueryReceiverLink()) {
        return l.isOpen() ? link::kLinkUnreachable : link::kLinkNoReply;
    }
    int result = link::kLinkOk;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int begin = l.ConfigBegin();
        const int write = l.WriteSettings(offset, block);
        const int end = l.ConfigEnd();
        result = begin != link::kLinkOk ? begin : write != link::kLinkOk ? write : end;
        if (!worthAnotherTry(result) || !l.isOpen() || stop.stop_requested()) {
            break;
        }
        note("settings block not taken (" + std::to_string(result) + "), sent again");
    }
    return result;
}

}  // namespace

void CTervalinUSBDevice::deliver(std::function<void()> task) {
    mailbox_.post(std::move(task));
}

bool CTervalinUSBDevice::transfer(std::string merge, TransferQueue::Work work, LinkResult then) {
    return connection_.transfer(std::move(merge), std::move(work), std::move(then));
}

void CTervalinUSBDevice::afterTransfers(std::function<void()> then) {
    transfer(
        {}, [](link::CDeviceLink&, std::stop_token) { return link::kLinkOk; },
        [then](int) {
            if (then) {
                then();
            }
        });
}

void CTervalinUSBDevice::readProfileBlock(
    uint8_t active, size_t stride, size_t size, bool withInfo,
    std::function<void(int result, ProfileBlockRead& read)> take,
    std::function<void(bool read)> then) {
    if (!connected()) {
        if (then) {
            deliver([then] { then(false); });
        }
        return;
    }
    auto read = std::make_shared<ProfileBlockRead>(
        ProfileBlockRead{info_, active, std::vector<uint8_t>(size)});
    transfer(
        {},
        [read, withInfo, stride](link::CDeviceLink& l, std::stop_token) {
            if (withInfo) {
                l.ConfigBegin();
                l.ReadDeviceInfo(read->info);
                l.ConfigEnd();
            }
            if (const int r = l.ReadSettings(0, std::span(&read->active, 1)); r != link::kLinkOk) {
                return r;
            }
            return l.ReadSettings(static_cast<uint16_t>(stride * read->active), read->block);
        },
        [read, take, then](int result) {
            if (take) {
                take(result, *read);
            }
            if (then) {
                then(result == link::kLinkOk);
            }
        });
}

void CTervalinUSBDevice::writeProfileBlock(int profile, size_t stride,
                                           std::span<const uint8_t> block, LinkResult done) {
    sendSettings(static_cast<uint16_t>(stride * static_cast<size_t>(std::max(profile, 0))),
                 {block.begin(), block.end()}, false, std::move(done));
}

void CTervalinUSBDevice::sendSettings(uint16_t offset, std::vector<uint8_t> block, bool askReceiver,
                                      LinkResult done) {
    ++settingsWrites_;
    settingsRefused_ = false;
    const auto finish = [this, done](int result) {
        if (done) {
            done(result);
        } else if (result != link::kLinkOk && result != kNotConnected) {
            showWriteFailure(result);
        }
    };
    if (!connected()) {
        deliver([finish] { finish(kNotConnected); });
        return;
    }
    // While another program drives the LEDs the device stays in its host-driven mode;
    // the rest of the block is the profile's.
    if (const auto code = hostDrivenCode(); code && direct_ && block.size() > blocklight::kMode) {
        block[blocklight::kMode] = *code;
    }
    const bool queued = transfer(
        "settings",
        [block = std::move(block), offset, askReceiver](link::CDeviceLink& l,
                                                        std::stop_token stop) {
            return writeSettingsBlock(l, offset, block, askReceiver, stop);
        },
        [this, wanted = keepSettings(), finish](int result) {
            if (result == link::kLinkOk) {
                confirmed_ = wanted;
            }
            finish(result);
        });
    if (!queued) {
        // Not a write the device will see: the latest is still the one before.
        --settingsWrites_;
        settingsRefused_ = true;
    }
}

void CTervalinUSBDevice::beginSettingsChange() {
    beforeChange_ = keepSettings();
    if (!confirmed_.valid || confirmed_.profile != profileName()) {
        confirmed_ = beforeChange_;
    }
}

void CTervalinUSBDevice::writeChange(LinkResult done) {
    const QSize screen = screenSize();
    // The number of this write, known once writeSettings has handed it on; its result
    // always comes later.
    auto number = std::make_shared<uint64_t>(0);
    writeSettings(0, 0, 1, screen.width(), screen.height(), [this, number, done](int result) {
        // The changes this write carried are saved and shown before anyone hears of it.
        flushProfile();
        refreshNow();
        // Only the latest write speaks for the profile: a newer one is on its way.
        const bool latest = *number == settingsWrites_;
        const bool sent = result != kNotConnected && result != kTransferRefused;
        if (result != link::kLinkOk && sent && latest && confirmed_.valid &&
            confirmed_.profile == profileName()) {
            note("the device did not take the change (" + std::to_string(result) +
                 "): the profile gets back what the device holds");
            restoreSettings(confirmed_);
            saveProfile();
            loadLighting();
            refreshPage();
            // A lost reply may hide a change the device made after all, and a refused
            // chunk may follow one it took: what the profile holds again goes once more,
            // for no one to wait for.
            if (result != link::kLinkUnreachable && result != link::kLinkWriteFailed &&
                connected()) {
                const QSize size = screenSize();
                writeSettings(0, 0, 1, size.width(), size.height(), [](int) {});
            }
        }
        if (done) {
            done(result);
        } else if (result != link::kLinkOk && result != kNotConnected) {
            showWriteFailure(result);
        }
    });
    *number = settingsWrites_;
    if (settingsRefused_ && beforeChange_.valid) {
        // The device has too much waiting to take this change: it never goes, so the
        // profile is as it was before it, at once (later changes build on that). Saved
        // with the next write's result.
        restoreSettings(beforeChange_);
        profileDirty_ = true;
        loadLighting();
        refreshSoon();
    }
    beforeChange_.valid = false;
}

WrittenSettings CTervalinUSBDevice::keepSettings() {
    WrittenSettings kept;
    kept.valid = true;
    kept.profile = profileName();
    if (profile::CBasicProfiledata* data = basicProfile()) {
        kept.light = data->ReadLightInfo();
    }
    return kept;
}

void CTervalinUSBDevice::restoreSettings(const WrittenSettings& kept) {
    if (profile::CBasicProfiledata* data = basicProfile()) {
        data->WriteLightInfo(kept.light);
    }
}

void CTervalinUSBDevice::showWriteFailure(int result) {
    note("a write to the " + kindName_ + " failed: " + std::to_string(result));
    // One message at a time: a device that stopped answering fails every change.
    if (failureShown_) {
        return;
    }
    emit writeFailed();  // the desktop hears of it too, also with the window hidden
    if (!window()->isVisible()) {
        return;
    }
    failureShown_ = true;
    ui::ShowMessageId(window(), QStringLiteral("message_text_write_failed"),
                      ui::MessageButtons::Ok);
    failureShown_ = false;
}

bool CTervalinUSBDevice::applyGameEffect(int kind, int effect) {
    profile::CBasicProfiledata* data = basicProfile();
    if (!data || kind < 0 || kind > 2) {
        return false;
    }
    const std::vector<int> codes = lightingModeCodes();
    if (std::find(codes.begin(), codes.end(), effect) == codes.end()) {
        trace::line(trace::Category::Lighting,
                    kindName_ + ": game effect " + std::to_string(effect) + " refused");
        return false;
    }
    // The device and the preview take the game's effect from the working entry for as
    // long as they read it; the entry then holds the user's own record again, so no save
    // (now or by a later change) can keep the game's effect.
    const profile::LightInfoRecord own = data->ReadLightInfo();
    profile::LightInfoRecord shown = own;
    shown.selectItem = static_cast<uint8_t>(effect);
    data->WriteLightInfo(shown);
    loadLighting();
    const QSize screen = screenSize();
    writeSettings(
        0, 0, 1, screen.width(), screen.height(), [this, own, name = profileName()](int result) {
            // Whatever a failed change later puts back, it is never the game's.
            if (result == link::kLinkOk && confirmed_.valid && confirmed_.profile == name) {
                confirmed_.light = own;
            }
            if (result != link::kLinkOk && result != kNotConnected) {
                showWriteFailure(result);
            }
        });
    data->WriteLightInfo(own);
    gameEffectShown_ = true;
    return true;
}

void CTervalinUSBDevice::restoreGameEffect() {
    profile::CBasicProfiledata* data = basicProfile();
    if (!data || !gameEffectShown_) {
        return;
    }
    gameEffectShown_ = false;
    loadLighting();
    const QSize screen = screenSize();
    writeSettings(0, 0, 1, screen.width(), screen.height());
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
    // The version is read before the colours are copied. If another thread changes them in
    // between, the copy is newer than the remembered version and the next call merely draws once
    // more; read the other way round, a change could be missed.
    const uint64_t version = buffers_.version();
    // `lit` is part of the test because switching between lit and dark changes the picture even
    // when no colour has changed.
    if (version == shownVersion_ && lit == shownLit_) {
        return;  // nothing new to show
    }
    shownVersion_ = version;
    shownLit_ = lit;
    // The copy and the controls can differ in length, so only indexes valid in both are drawn:
    // none at all on a page whose light controls were never collected.
    const size_t count = std::min(buffers_.copyColours(shown_), lightControls_.size());
    for (size_t i = 0; i < count; ++i) {
        // Unlit lights get a default KeyColour, while shown_ keeps the real colours.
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
    emit lightingFollowChanged();
}

void CTervalinUSBDevice::applyLightChange(const profile::LightInfoRecord& light) {
    profile::CBasicProfiledata* data = basicProfile();
    if (!data) {
        return;
    }
    // The user's own change ends this device's part in synchronised lighting, and
    // replaces a game's effect.
    command_.setSynchronisedLighting(false);
    gameEffectShown_ = false;
    beginSettingsChange();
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
    writeChange({});
}

void CTervalinUSBDevice::holdFrames(bool held) {
    framesHeld_ = held;
    updateStreaming();
}

void CTervalinUSBDevice::updateStreaming() {
    if (!(streams() || direct_) || !connected() || framesHeld_) {
        frames_.stop();
    } else {
        // Another program's frames go when it sends them; the modes' at every period.
        frames_.start([this](std::span<uint8_t> frame) { return nextFrame(frame); },
                      std::chrono::milliseconds(receiverMode() ? 50 : 10), direct_);
    }
    emit lightingFollowChanged();
}

size_t CTervalinUSBDevice::nextFrame(std::span<uint8_t> frame) {
    if (!direct_) {
        return buildFrame(frame);
    }
    // The other program's colours change when it sends them: the device gets each once,
    // and the newest again after a while in case a frame was lost.
    const uint64_t version = buffers_.version();
    const auto now = std::chrono::steady_clock::now();
    if (version == directVersion_ && now - directSentAt_ < FrameWriter::kRefresh) {
        return 0;
    }
    directVersion_ = version;
    directSentAt_ = now;
    return buildFrame(frame);
}

size_t CTervalinUSBDevice::buildFrame(std::span<uint8_t> frame) {
    return frameOfColours(frame, static_cast<size_t>(std::max(ledCount_, 0)));
}

size_t CTervalinUSBDevice::frameOfColours(std::span<uint8_t> frame, size_t leds) {
    const size_t count = buffers_.copyColours(frameColours_);
    const size_t length = std::min(frame.size(), 3 * leds);
    const bool exact = exactFrames();
    std::fill(frame.begin(), frame.end(), uint8_t{0});
    for (size_t i = 0; i < count && 3 * i + 2 < length; ++i) {
        const KeyColour& c = frameColours_[i];
        const auto channel = [&](uint8_t v) {
            return exact ? v : static_cast<uint8_t>((v * c.factor) >> 8);
        };
        frame[3 * i] = channel(c.red);
        frame[3 * i + 1] = channel(c.green);
        frame[3 * i + 2] = channel(c.blue);
    }
    return length;
}

// --- direct mode ------------------------------------------------------------------------

void CTervalinUSBDevice::startDirect(const QString& client) {
    directClient_ = client;
    showDirectClient();
    if (direct_) {
        return;
    }
    trace::line(trace::Category::Lighting,
                kindName_ + ": driven by " + client.toStdString() + " (direct)");
    // Dark until the program's first colours, and nothing of the preview's over them.
    buffers_.withFrame([](lighting::ColourBuffers::Frame& frame) {
        std::fill(frame.colours.begin(), frame.colours.end(), KeyColour{0, 0, 0, 255});
    });
    direct_ = true;
    updatePreviewRunning();
    updateStreaming();
    if (connected() && hostDrivenCode()) {
        const QSize screen = screenSize();
        writeSettings(0, 0, 1, screen.width(), screen.height(), [this](int result) {
            if (result != link::kLinkOk) {
                note("the block for another program's colours was not taken: " +
                     std::to_string(result));
            }
        });
    }
    directChanged();
}

void CTervalinUSBDevice::stopDirect() {
    if (!direct_) {
        return;
    }
    trace::line(trace::Category::Lighting,
                kindName_ + ": " + directClient_.toStdString() + " no longer drives it");
    direct_ = false;
    directClient_.clear();
    showDirectClient();
    // The device's own effect: the preview draws it again, the block carries its mode.
    loadLighting();
    updatePreviewRunning();
    updateStreaming();
    if (preview_) {
        preview_->wake();
    }
    if (connected() && hostDrivenCode()) {
        const QSize screen = screenSize();
        writeSettings(0, 0, 1, screen.width(), screen.height(), [this](int result) {
            if (result != link::kLinkOk) {
                note("the device's own block was not taken back: " + std::to_string(result));
            }
        });
    }
    directChanged();
}

void CTervalinUSBDevice::setDirectColours(std::span<const KeyColour> colours) {
    if (!direct_) {
        return;
    }
    buffers_.withFrame([&](lighting::ColourBuffers::Frame& frame) {
        std::copy_n(colours.begin(), std::min(colours.size(), frame.colours.size()),
                    frame.colours.begin());
    });
    frames_.poke();
}

void CTervalinUSBDevice::showDirectClient() {
    if (lightPanel_) {
        lightPanel_->SetExternalControl(directClient_);
    }
}

void CTervalinUSBDevice::hideHostMode(std::span<uint8_t> block, std::span<const int> codes) const {
    const auto code = hostDrivenCode();
    if (direct_ && code && block.size() > blocklight::kMode && block[blocklight::kMode] == *code) {
        block[blocklight::kMode] = ListCode(lighting_.mode, codes);
    }
}

// Changes lighting_ only; the preview doesn't see it until applyLightingState() hands the state
// on.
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
    // Reading and converting the steps happens before the lock is taken, so the preview is held up
    // only while the finished list is handed over. An empty effect is handed over as an empty
    // list.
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

// The new state goes in before the restart, so that the effect begins again with its new settings.
// Streaming and the pause are decided last, because both can depend on the mode.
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

// Does nothing until makePreview() has been called. The started flag is set first because
// updatePreviewRunning() tests it, and the pause is settled before the thread starts.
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
        preview_->setPaused(!(previewStarted_ && connected() && (pictureSeen() || streams()) &&
                              !command_.synchronisedLighting() && !direct_));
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
        if (command_.synchronisedLighting() && !direct_ && zone >= 0 &&
            static_cast<size_t>(zone) < frame.colours.size()) {
            frame.colours[static_cast<size_t>(zone)] = {red, green, blue, brightness};
        }
    });
}

void CTervalinUSBDevice::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updatePreviewRunning();
    // The drawing timer starts here only after the first synchronisation or a presence check has
    // set optionShown_; before that the arrival step starts it. A tick already pending is left
    // alone.
    if (connected() && optionShown_ && !timerPending(timer::kRender)) {
        setDeviceTimer(timer::kRender, 0);
    }
}

void CTervalinUSBDevice::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    killDeviceTimer(timer::kRender);
    updatePreviewRunning();
}

// The reactive buffers belong to the same frame the preview draws from, so this and the ring and
// clear operations change them inside withFrame().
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

// A key outside the reactive buffer reads as 0, the same as one with no effect running.
uint8_t CTervalinUSBDevice::reactiveIntensity(int key) const {
    return buffers_.withFrame([key](const lighting::ColourBuffers::Frame& frame) -> uint8_t {
        return key >= 0 && static_cast<size_t>(key) < lighting::kReactiveKeys
                   ? frame.anim.reactive.intensity[static_cast<size_t>(key)]
                   : 0;
    });
}

void CTervalinUSBDevice::showFunctionPage(int type) {
    pageType_ = type;
    wakeRender();          // some pages show the lights dark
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

// Kinds without a battery display ignore the request, whether it sets or clears the flag.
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

// The window pointer turns null once the window is destroyed, so messages sent late in shutdown
// are simply dropped.
void CTervalinUSBDevice::sendToMainWindow(uint32_t message, qintptr wParam, qintptr lParam) {
    if (mainWnd_) {
        mainWnd_->SendMessage(message, wParam, lParam);
    }
}

// --- connection ----------------------------------------------------------------------

void CTervalinUSBDevice::linkClosed() {
    ++syncRun_;
    ++arrivalRun_;
    // Another program's hold ends with the device; it comes back with its own effect.
    if (direct_) {
        direct_ = false;
        directClient_.clear();
        showDirectClient();
        directChanged();
    }
    frames_.stop();
    emit lightingFollowChanged();
    updatePreviewRunning();  // paused: the colour list keeps its last frame
    killDeviceTimer(timer::kArrival);
    killDeviceTimer(timer::kRender);
    killDeviceTimer(timer::kStatus);
    killDeviceTimer(timer::kPresence);
    optionShown_ = false;
}

void CTervalinUSBDevice::startFirstSyncTimer(std::chrono::milliseconds delay) {
    ++syncRun_;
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
        // Each timer fires once, so work that repeats has to set its timer again in
        // onDeviceTimer(); leaving that out ends the repetition.
        slot->setSingleShot(true);
        QObject::connect(slot.get(), &QTimer::timeout, this, [this, id] { onDeviceTimer(id); });
    }
    slot->start(std::max(delayMs, 0));
}

// The timer object stays for later use. An id that was never started is ignored.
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
            if (receiver) {
                isReachable([this, run = ++arrivalRun_](bool reachable) {
                    if (run == arrivalRun_) {
                        arrivalChecked(reachable);
                    }
                });
            } else {
                arrivalChecked(true);
            }
            return;
        case timer::kRender:
            // Nothing to draw on a page nobody sees; seeing it starts the timer again.
            if (!pictureSeen()) {
                return;
            }
            renderColours();
            if (connected) {
                // The live frames have a thread of their own; the picture needs no more
                // than about 30 frames a second.
                scheduleRender(receiver ? 50 : pictureFrameMs());
            }
            return;
        case timer::kResync:
            // What the device reports is read into the profile: a game's effect must
            // not be among it.
            restoreGameEffect();
            resync();
            return;
        case timer::kStatus:
            readStatus();
            if (batteryDisplay_) {
                setDeviceTimer(timer::kStatus, 5000);
            }
            return;
        case timer::kPresence:
            if (!connected || !receiver) {
                return;
            }
            // The next check is armed with the answer, so that a slow receiver never has
            // checks piling up.
            isReachable([this](bool reachable) {
                if (!this->connected() || !receiverMode()) {
                    return;
                }
                if (reachable && !optionShown_) {
                    sendToMainWindow(kMsgReachableChanged, kindRow_, 1);
                    optionShown_ = true;
                    readStatus();
                } else if (!reachable && optionShown_) {
                    sendToMainWindow(kMsgReachableChanged, kindRow_, 0);
                    optionShown_ = false;
                }
                setDeviceTimer(timer::kPresence, 3000);
            });
            return;
        default:
            return;
    }
}

void CTervalinUSBDevice::arrivalChecked(bool reachable) {
    // The link may have gone, or changed paths, while the receiver was asked.
    if (!connected()) {
        return;
    }
    const bool receiver = receiverMode();
    if (receiver && !reachable) {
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
    if (batteryDisplay_) {
        setDeviceTimer(timer::kStatus, 50);
    }
    if (receiver) {
        setDeviceTimer(timer::kPresence, 2000);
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
    showDirectClient();
}

}  // namespace halvex::devices
