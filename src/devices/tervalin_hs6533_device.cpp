#include "devices/tervalin_hs6533_device.h"

#include <QAbstractSlider>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <tuple>
#include <vector>

#include "lighting/headset_effects.h"
#include "platform/trace.h"
#include "profile/data_paths.h"
#include "profile/profile_list.h"
#include "ui/controls/device_key_button.h"
#include "ui/dialogs/message_box.h"
#include "ui/skin/control_name.h"
#include "ui/skin/controls.h"

namespace halvex::devices {

namespace {

void note(const std::string& text) {
    trace::line(trace::Category::Device, text);
}

std::string g_confLibFolder;  // empty: the program's folder

constexpr int kEqTypes = 13;
constexpr int kVoices = 4;
constexpr int kHostFrameMs = 10;

QString nameOf(const char* prefix, int index) {
    return QString::fromLatin1(prefix) + QString::number(index);
}

// Moves a slider with its signals blocked, so that showing a setting is not taken for a move by
// the user. A null control, or one that is no slider, is passed over because qobject_cast gives
// null.
void setSlider(QWidget* control, int value) {
    if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
        const QSignalBlocker quiet(slider);
        slider->setValue(value);
    }
}

}  // namespace

CTervalinHS6533Device::CTervalinHS6533Device(QWidget* parent) : CTervalinUSBDevice(parent) {
    setProperty("skinClass", GetClass());
    makePreview(&lighting::HeadsetMode, "MS灯光线程设定退出");
}

CTervalinHS6533Device::~CTervalinHS6533Device() {
    stopDeviceThreads();
    flushProfile();
    if (preview_) {
        preview_->stop();
    }
}

void CTervalinHS6533Device::setConfLibFolder(const std::string& folder) {
    g_confLibFolder = folder;
}

std::string CTervalinHS6533Device::confLibFolder() {
    if (!g_confLibFolder.empty()) {
        return g_confLibFolder;
    }
    // Beside the program in a build tree; where the installation put it otherwise.
    const std::string program = QCoreApplication::applicationDirPath().toStdString();
    // Tests for the same file that initControls loads, since both build the path with PathIn.
    if (QFileInfo::exists(QString::fromStdString(headset::ConfLibrary::PathIn(program)))) {
        return program;
    }
    return HALVEX_INSTALLED_CONF_LIB_DIR;
}

// --- page -----------------------------------------------------------------------------

void CTervalinHS6533Device::initControls() {
    CTervalinUSBDevice::initControls();
    if (manager_) {
        manager_->AddNotifier(this);
    }
    initPage();
    // The sound settings start with the page, before any connection.
    std::string error;
    // A failed load is only traced: the page still opens and sound_ still starts, and showSound
    // reports the state of the library on the status label.
    if (!library_.load(headset::ConfLibrary::PathIn(confLibFolder()), &error)) {
        note("configuration library not loaded: " + error);
    }
    sound_.start();
    if (!sound_.audio().log().empty()) {
        note(sound_.audio().log());
    }
}

void CTervalinHS6533Device::initPage() {
    lightControls_.assign(static_cast<size_t>(std::max(ledCount_, 0)), nullptr);
    ledPicture_ = findPageControl(QStringLiteral("hs6533_device_key_light"));
    if (ledPicture_) {
        for (auto* button : ledPicture_->findChildren<ui::CDeviceKeyButtonUI*>()) {
            const ui::ControlName name = ui::splitControlName(button->objectName());
            if (name.prefix == QLatin1String("light_") && name.index && *name.index >= 0 &&
                static_cast<size_t>(*name.index) < lightControls_.size()) {
                lightControls_[static_cast<size_t>(*name.index)] = button;
                button->setLightColour(255, 255, 255, 255);
            }
        }
        attachPicture(ledPicture_);
    }
    magicPanel_ = findPageControl(QStringLiteral("MagicControlItem"));
    soundPanel_ = findPageControl(QStringLiteral("Voice6533ControlItem"));
    loadLists();
    initLightPanel();
    showLighting();
}

void CTervalinHS6533Device::loadLists() {
    DeviceListFiles files;
    // The folder and file name are joined without a separator, so userDataFolder() has to end with
    // one.
    files.macroList = userDataFolder() + "zelqa_macro.config";
    files.effectList = profile::DefaultDataDir() + "default_light.json";
    files.lightConfig = userDataFolder() + lightPrefix_ + ".config";
    files.modelIndex = modelIndex_;
    LoadDeviceLists(files, lists_);
}

void CTervalinHS6533Device::refreshPage() {
    loadLists();
    showLighting();
    showSound();
}

headset::EqGains CTervalinHS6533Device::sliderGains() const {
    headset::EqGains gains{};
    for (int band = 0; band < headset::kEqBands; ++band) {
        const auto* slider = qobject_cast<const QAbstractSlider*>(
            findPageControl(nameOf("6533_eq_hz_slider_", band)));
        // A band whose slider is not on the page is given as -1, so the result has a value for
        // each band.
        gains[static_cast<size_t>(band)] = slider ? slider->value() : -1;
    }
    return gains;
}

// Fills the sound controls from sound_.view() and can be called at any time, as a control that is
// not found is skipped. It shows what sound_ holds, not what the user last clicked, so a refused
// change jumps back to the old setting.
void CTervalinHS6533Device::showSound() {
    const HeadsetSoundView& v = sound_.view();
    // Equaliser: a choice only does something when the plugin is there (or, without the
    // headset's sound devices, it is kept in the profile, as the status line says).
    const bool eqUsable = !v.outputReached || v.features.equaliser;
    for (int type = 1; type <= kEqTypes; ++type) {
        if (QWidget* option = findPageControl(nameOf("6533_eq_option_", type))) {
            ui::SetSelected(option, type == v.eqType, false);
            option->setEnabled(eqUsable);
        }
    }
    for (int band = 0; band < headset::kEqBands; ++band) {
        QWidget* slider = findPageControl(nameOf("6533_eq_hz_slider_", band));
        setSlider(slider, v.bands[static_cast<size_t>(band)]);
        if (slider) {
            slider->setEnabled(eqUsable);
        }
    }
    if (QWidget* area = findPageControl(QStringLiteral("custom_eq_option_layout"))) {
        // The custom area needs both conditions: a usable equaliser alone does not open it.
        area->setEnabled(eqUsable && v.customAreaEnabled);
    }
    if (auto* combo = findChild<QComboBox*>(QStringLiteral("custom_eq_name_combo"))) {
        // Clearing the box and adding the first name both move its current index. With signals
        // unblocked, each refill would look like a preset chosen by the user. An index of -1
        // leaves the box with nothing chosen.
        const QSignalBlocker quiet(combo);
        combo->clear();
        for (const std::string& name : v.customNames) {
            combo->addItem(QString::fromStdString(name));
        }
        combo->setCurrentIndex(v.customChosen);
    }
    if (QWidget* reason = findPageControl(QStringLiteral("hs_eq_reason_label"))) {
        reason->setVisible(!eqUsable);
    }

    // Microphone and monitoring.
    for (const auto& [option, slider, value, on, level, volume] :
         {std::tuple{"6533_MicIn_option", "6533_MicIn_slider", "6533_MicIn_value", v.microphoneOn,
                     v.microphoneLevel, v.microphoneVolume},
          std::tuple{"6533_MicMoniter_option", "6533_MicMoniter_slider", "6533_MicMoniter_value",
                     v.monitoringOn, v.monitoringLevel, v.monitoringVolume}}) {
        if (QWidget* control = findPageControl(QString::fromLatin1(option))) {
            ui::SetSelected(control, on, false);
        }
        setSlider(findPageControl(QString::fromLatin1(slider)), level);
        if (QWidget* label = findPageControl(QString::fromLatin1(value))) {
            // The volume text, when there is one, is shown instead of the slider's level: "-6"
            // becomes "-6 dB", while an empty text with level 40 shows "40".
            ui::SetText(label, volume.empty()
                                   ? QStringLiteral("%1").arg(level)
                                   : QString::fromStdWString(volume) + QStringLiteral(" dB"));
        }
    }

    // The voice changer and virtual surround only where the machine does them.
    const bool voiceUsable = v.features.voiceChanger;
    if (QWidget* option = findPageControl(QStringLiteral("magic_enable_option"))) {
        ui::SetSelected(option, v.voiceChangerOn, false);
        option->setEnabled(voiceUsable);
    }
    for (int voice = 1; voice <= kVoices; ++voice) {
        if (QWidget* option = findPageControl(nameOf("magic_option_", voice))) {
            ui::SetSelected(option, v.voice == voice, false);
            // A voice can be picked only while the changer is both available and switched on.
            option->setEnabled(voiceUsable && v.voiceChangerOn);
        }
    }
    if (QWidget* reason = findPageControl(QStringLiteral("hs_magic_reason_label"))) {
        reason->setVisible(!voiceUsable);
    }
    if (QWidget* surround = findPageControl(QStringLiteral("hs_surround_option"))) {
        surround->setEnabled(v.features.surround);
    }
    if (QWidget* reason = findPageControl(QStringLiteral("hs_surround_reason_label"))) {
        reason->setVisible(!v.features.surround);
    }

    // Where the settings go.
    if (QWidget* status = findPageControl(QStringLiteral("hs_sound_status_label"))) {
        // The order decides which message wins: with neither library nor output device, the label
        // names the missing library.
        const char* id = !library_.loaded() ? "hs_sound_no_library"
                         : !v.outputReached ? "hs_sound_no_device"
                                            : "hs_sound_applied";
        ui::SetTextId(status, QString::fromLatin1(id));
    }
}

void CTervalinHS6533Device::Notify(ui::Notification& msg) {
    CTervalinUSBDevice::Notify(msg);
    // The base class has already handled the message; the sound part takes only messages from
    // controls within this page that are not marked silent.
    if (!msg.sender || !isAncestorOf(msg.sender) || ui::IsSilent(msg.sender)) {
        return;
    }
    onSoundNotification(msg);
}

void CTervalinHS6533Device::onSoundNotification(const ui::Notification& msg) {
    const QString name = msg.senderName();
    const ui::ControlName parts = ui::splitControlName(name);
    const int index = parts.index.value_or(-1);
    const bool selected = msg.type == QLatin1String(ui::notify::kSelectChanged) && msg.wParam != 0;
    const bool click = msg.type == QLatin1String(ui::notify::kClick);
    const bool valueChanged = msg.type == QLatin1String(ui::notify::kValueChanged);
    const auto value = [&msg] {
        const auto* slider = qobject_cast<const QAbstractSlider*>(msg.sender);
        return slider ? slider->value() : 0;
    };

    if (parts.prefix == QLatin1String("6533_eq_option_") && index >= 1 && selected) {
        sound_.selectEqType(index);
    } else if (parts.prefix == QLatin1String("6533_eq_hz_slider_") && index >= 0 && valueChanged) {
        sound_.moveBand(index, value());
    } else if (name == QLatin1String("custom_eq_name_combo") &&
               msg.type == QLatin1String(ui::notify::kItemSelect)) {
        sound_.chooseCustomPreset(ui::GetCurSel(msg.sender));
        if (QWidget* edit = findPageControl(QStringLiteral("custom_eq_name_edit"))) {
            ui::SetText(edit, QString());
        }
    } else if (name == QLatin1String("6533_MicIn_slider") && valueChanged) {
        sound_.setMicrophoneLevel(value());
    } else if (name == QLatin1String("6533_MicMoniter_slider") && valueChanged) {
        sound_.setMonitoringLevel(value());
    } else if (name == QLatin1String("6533_MicIn_option") && click) {
        sound_.toggleMicrophone();
    } else if (name == QLatin1String("6533_MicMoniter_option") && click) {
        sound_.toggleMonitoring();
    } else if (name == QLatin1String("hs_EQ_btn_save") && click) {
        QWidget* edit = findPageControl(QStringLiteral("custom_eq_name_edit"));
        const QString text = edit ? ui::GetText(edit).trimmed() : QString();
        using Save = HeadsetSound::PresetSave;
        switch (sound_.saveCustomPreset(text.toStdString(), sliderGains())) {
            case Save::Saved:
                if (edit) {
                    ui::SetText(edit, QString());
                }
                break;
            case Save::NoName:
                ui::ShowMessageId(this, QStringLiteral("message_text_eq_name_missing"),
                                  ui::MessageButtons::Ok);
                break;
            case Save::Full:
                ui::ShowMessageId(this, QStringLiteral("message_text_eq_presets_full"),
                                  ui::MessageButtons::Ok);
                break;
            case Save::NameTaken:
                ui::ShowMessageId(this, QStringLiteral("message_text_5"), ui::MessageButtons::Ok);
                break;
        }
    } else if (name == QLatin1String("hs_EQ_btn_delete") && click) {
        sound_.deleteCustomPreset();
    } else if (name == QLatin1String("magic_enable_option") && click) {
        sound_.toggleVoiceChanger();
    } else if (parts.prefix == QLatin1String("magic_option_") && index >= 1 && selected) {
        sound_.chooseVoice(index);
    } else {
        return;
    }
    // What was applied, or what stayed when the library refused.
    showSound();
}

// --- profile --------------------------------------------------------------------------

void CTervalinHS6533Device::loadProfileFile() {
    // Settles the paths only; loadProfile does the reading. The profile panel's choice comes
    // first, and the list file serves when there is no panel. If that list does not load, the last
    // known id stays in use.
    if (profilePanel_) {
        currentUuid_ = profilePanel_->GetCurrentUUID();
    } else if (profile::ProfileListFile list(userDataFolder(), defaultProfilePath()); list.Load()) {
        currentUuid_ = list.GetCurrentUUID();
    }
    profile_.SetDefaultPath(defaultProfilePath());
    // An empty id would give a file called just ".Json", so the earlier profile path is left in
    // place.
    if (!currentUuid_.empty()) {
        profile_.SetProfilePath(userDataFolder() + currentUuid_ + ".Json");
    }
    profile_.SetLightConfigPath(userDataFolder() + lightPrefix_ + ".config");
}

int CTervalinHS6533Device::loadProfile() {
    flushProfile();
    loadProfileFile();
    if (profile_.GetProfilePath().empty()) {
        return 0;
    }
    profile_.LoadProfile(profile_.GetProfilePath());
    profile_.ReadLightList();
    loadLighting();
    sound_.load();
    profile_.SaveProfile();
    return 1;
}

void CTervalinHS6533Device::restoreDefaults() {
    profile_.SetDefaultPath(defaultProfilePath());
    // Without a usable default, the function returns before the lighting and sound are reloaded
    // and before the profile is saved.
    if (!profile_.ResetWorkingEntryToDefault()) {
        note("no usable default profile at " + defaultProfilePath());
        return;
    }
    loadLighting();
    sound_.load();
    profile_.SaveProfile();
    refreshPage();
}

// --- lighting -------------------------------------------------------------------------

int CTervalinHS6533Device::loadLighting() {
    // Kept to tell applyLightingState whether the mode changed: from 3 to 3 passes false, from 3
    // to 5 true.
    const uint8_t previous = lighting_.mode;
    const profile::LightInfoRecord light = profile_.ReadLightInfo();
    takeLighting(light);
    // Brings the kept block in line with the profile, so that a following writeSettings sends
    // these values. The direction byte is not among them and keeps its value in the block.
    block_[blocklight::kMode] = light.selectItem;
    block_[blocklight::kBrightness] = light.light;
    block_[blocklight::kSpeed] = light.speed;
    block_[blocklight::kMultiColour] = light.multiColor;
    block_[blocklight::kRed] = light.red;
    block_[blocklight::kGreen] = light.green;
    block_[blocklight::kBlue] = light.blue;
    profile_.LoadLightConfig(profile_.GetLightConfigPath());
    takeCustomEffect();
    applyLightingState(previous != lighting_.mode);
    return 0;
}

void CTervalinHS6533Device::renderColours() {
    // Only while the program (or another through it) drives the lighting (otherwise not
    // even the picture changes), and no frame while the computer sleeps or the program ends.
    if ((!hostLighting() && !directActive()) || framesHeld()) {
        return;
    }
    showColours(true);
    std::vector<KeyColour> colours(kHeadsetLeds);
    buffers_.copyColours(colours);
    if (!connected()) {
        return;
    }
    // Results are not examined: a lost frame is followed by the next one, and a frame
    // not sent yet gives way to a newer one.
    transfer(
        "frame",
        [reports = HeadsetColourFrame(colours, !directActive())](link::CDeviceLink& l,
                                                                 std::stop_token) {
            for (const HeadsetReport& report : reports) {
                l.directTransport().setOutputReport(report.data(),
                                                    static_cast<uint32_t>(report.size()));
            }
            return link::kLinkOk;
        },
        [this](int) { ++framesSent_; });
}

void CTervalinHS6533Device::onDeviceTimer(int id) {
    if (id != timer::kRender) {
        CTervalinUSBDevice::onDeviceTimer(id);
        return;
    }
    // The headset takes frames while the program drives the lighting, seen or not.
    const bool frames = hostLighting() || directActive();
    if (!pictureSeen() && !frames) {
        return;
    }
    renderColours();
    if (connected()) {
        if (frames) {
            setDeviceTimer(timer::kRender, kHostFrameMs);
        } else {
            scheduleRender(pictureFrameMs());
        }
    }
}

void CTervalinHS6533Device::directChanged() {
    if (directActive() && connected() && !timerPending(timer::kRender)) {
        setDeviceTimer(timer::kRender, 0);
    }
}

// --- synchronisation ------------------------------------------------------------------

void CTervalinHS6533Device::firstSync() {
    const uint64_t run = beginSyncRun();
    listenForCodes();
    loadProfile();
    // What the headset shows goes into the profile; the block's bytes the program does
    // not know go back to the headset as it keeps them.
    readBlock([this, run](bool read) {
        if (!syncRunCurrent(run)) {
            return;
        }
        if (read) {
            takeBlockLighting();
            storeLighting();
            loadLighting();
            settingsReadFromDevice();
        }
        sound_.readLevels();
        refreshPage();
        startPreview();
        setSynchronised(true);
        sendToMainWindow(kMsgFirstSyncDone, info_[7], 0);
    });
}

void CTervalinHS6533Device::listenForCodes() {
    const link::InterfaceSlot& slot = slotRecord();
    // firstSync can run again on the same link; this check keeps it from opening a second reader
    // for the interface.
    if (connected() && !slot.path.empty() && !notificationOpen(slot.type)) {
        connection_.openNotification(slot.path, slot.type);
    }
}

void CTervalinHS6533Device::linkClosed() {
    // Closed here so that listenForCodes can open it afresh at the next synchronisation.
    connection_.closeNotification(slotRecord().type);
    CTervalinUSBDevice::linkClosed();
}

void CTervalinHS6533Device::resync() {
    readSettings();
}

void CTervalinHS6533Device::readBlock(std::function<void(bool read)> then) {
    readProfileBlock(
        static_cast<uint8_t>(activeProfile_), kHeadsetBlockStride, kHeadsetReadSize, false,
        [this](int result, ProfileBlockRead& read) {
            // The index is taken once it was read, even when the block was not.
            activeProfile_ = read.active;
            if (result == link::kLinkOk) {
                block_ = HeadsetBlockFromWire(read.block, block_, lists_.modeCodes());
            }
        },
        std::move(then));
}

void CTervalinHS6533Device::readSettings(std::function<void()> then) {
    setSyncLighting(false);
    readBlock([this, then](bool read) {
        const uint8_t previousMode = lighting_.mode;
        if (read) {
            takeBlockLighting();
        }
        applyLightingState(previousMode != lighting_.mode);
        if (then) {
            then();
        }
    });
}

void CTervalinHS6533Device::takeBlockLighting() {
    using namespace blocklight;
    // Expects the block as readBlock leaves it, with the mode already a position in the mode list
    // and not the headset's code.
    lighting_.mode = block_[kMode];
    lighting_.brightness = block_[kBrightness];
    lighting_.speed = block_[kSpeed];
    lighting_.direction = block_[kDirection];
    lighting_.multiColour = block_[kMultiColour];
    lighting_.red = block_[kRed];
    lighting_.green = block_[kGreen];
    lighting_.blue = block_[kBlue];
}

void CTervalinHS6533Device::storeLighting() {
    // Starts from the stored record and replaces only the lighting fields below, so that whatever
    // else the record holds is written back unchanged.
    profile::LightInfoRecord light = profile_.ReadLightInfo();
    light.selectItem = lighting_.mode;
    light.light = lighting_.brightness;
    light.speed = lighting_.speed;
    light.fx = lighting_.direction;
    light.multiColor = lighting_.multiColour;
    light.red = lighting_.red;
    light.green = lighting_.green;
    light.blue = lighting_.blue;
    profile_.WriteLightInfo(light);
    profile_.SaveProfile();
}

int CTervalinHS6533Device::writeSettings(int profileIndex, int, int, int, int, LinkResult done) {
    writeProfileBlock(profileIndex, kHeadsetBlockStride,
                      HeadsetBlockToWire(block_, lists_.modeCodes()), std::move(done));
    return 1;
}

void CTervalinHS6533Device::readStatus() {
    if (!connected() || statusReading_) {
        return;
    }
    statusReading_ = true;
    auto status = std::make_shared<std::array<uint8_t, 6>>();
    transfer(
        {}, [status](link::CDeviceLink& l, std::stop_token) { return l.ReadStatus(0, *status); },
        [this, status](int result) {
            statusReading_ = false;
            if (result != link::kLinkOk) {
                return;
            }
            (*status)[3] = receiverMode() ? 1 : 0;
            status_ = *status;
            if (auto* power = powerPanel()) {
                power->ShowPower(batteryDisplay_);
                power->ShowPowerStatus(status_.data(), status_.size());
            }
        });
}

void CTervalinHS6533Device::onNotification(uint16_t code, bool) {
    // The reader has traced the report; a 0x0401 asks for the block to be read again.
    if (code == 0x0401) {
        note("接收到自动添加设备的同步信息要求");
        // The code arrives on the reader's thread, while the timer belongs to the page's thread,
        // so starting it is posted to the mailbox. The block is then read after a delay of 500 ms
        // and not from within this callback.
        mailbox().post([this] { setDeviceTimer(timer::kResync, 500); });
    }
}

}  // namespace halvex::devices
