#include "devices/tervalin_keyboard_device.h"

#include <QAbstractSlider>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "devices/macro_image.h"
#include "lighting/reactive.h"
#include "macro/macro_store.h"
#include "platform/trace.h"
#include "profile/data_paths.h"
#include "profile/json_file.h"
#include "profile/key_codes.h"
#include "profile/profile_list.h"
#include "ui/controls/device_key_button.h"
#include "ui/skin/controls.h"
#include "ui/skin/paint_manager.h"

namespace halvex::devices {

namespace {

using profile::KeyRecord;

void note(const std::string& text) {
    trace::line(trace::Category::Device, text);
}

// Set by notification 0x0402, for whichever keyboard resynchronises next.
std::atomic<bool> g_profileChangedOnDevice{false};

constexpr int kPollingOptions = 7;
constexpr int kSleepOptions = 5;
constexpr int kRepeatDelayOptions = 4;

QString optionName(const char* prefix, int index) {
    return QString::fromLatin1(prefix) + QString::number(index);
}

}  // namespace

CTervalinKeyboardDevice::CTervalinKeyboardDevice(QWidget* parent) : CTervalinUSBDevice(parent) {
    setProperty("skinClass", GetClass());
}

CTervalinKeyboardDevice::~CTervalinKeyboardDevice() {
    // The notification threads call into this object.
    stopNotificationThreads();
}

// --- page -----------------------------------------------------------------------------

void CTervalinKeyboardDevice::initControls() {
    CTervalinUSBDevice::initControls();
    if (manager_) {
        manager_->AddNotifier(this);
    }
    initPage();
}

void CTervalinKeyboardDevice::Notify(ui::Notification& msg) {
    CTervalinUSBDevice::Notify(msg);
    if (!msg.sender || !isAncestorOf(msg.sender) || ui::IsSilent(msg.sender)) {
        return;
    }
    const QString name = msg.senderName();
    const bool option = msg.type == QLatin1String(ui::notify::kSelectChanged);
    const bool slider = msg.type == QLatin1String(ui::notify::kValueChanged) &&
                        name == QLatin1String("repeat_rate_slider");
    if ((option && isSettingControl(name)) || slider) {
        settingChanged();
    }
}

bool CTervalinKeyboardDevice::isSettingControl(const QString& name) const {
    static const QStringList prefixes = {QStringLiteral("polling_rate_option_"),
                                         QStringLiteral("dormancy_set_option_"),
                                         QStringLiteral("repeat_delay_check_")};
    static const QStringList names = {
        QStringLiteral("winlockflag_option"), QStringLiteral("closeProgram_check"),
        QStringLiteral("wflag_option"), QStringLiteral("6flag_option")};
    if (names.contains(name)) {
        return true;
    }
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const QString& prefix) { return name.startsWith(prefix); });
}

void CTervalinKeyboardDevice::settingChanged() {
    collectSettings();
    profile_.SaveProfile();
    showSettings();
    writeSettings(0, 0, 1, 0, 0);
}

void CTervalinKeyboardDevice::initPage() {
    textTest_ = findPageControl(QStringLiteral("text_test"));
    // The panels of the page; each one's own set-up comes with the panel.
    if (QWidget* keySet = findPageControl(QStringLiteral("KeySetControlItem"))) {
        keySet->setVisible(false);
    }
    loadLists();
    lightPanel_ = findPageControl(QStringLiteral("LightControlItem"));
}

std::string CTervalinKeyboardDevice::translate(std::string_view key) {
    const QString id = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
    if (!textTest_) {
        return std::string(key);
    }
    ui::SetTextId(textTest_, id);
    return ui::GetText(textTest_).toStdString();
}

QString CTervalinKeyboardDevice::keyName(int id) {
    const auto& keys = profile_.KeyList();
    if (id < 0 || static_cast<size_t>(id) >= keys.size()) {
        return {};
    }
    const std::string name = profile::DisplayName(
        keys[static_cast<size_t>(id)].current.code,
        [this](std::string_view key) { return translate(key); },
        [this](int macro) {
            return macro >= 0 && static_cast<size_t>(macro) < lists_.macroNames.size()
                       ? lists_.macroNames[static_cast<size_t>(macro)]
                       : std::string();
        });
    return QString::fromStdString(name);
}

void CTervalinKeyboardDevice::showKeyNames() {
    for (size_t id = 0; id < keyControlCount(); ++id) {
        if (auto* control = keyControl(static_cast<int>(id))) {
            ui::SetText(control, keyName(static_cast<int>(id)));
        }
    }
}

void CTervalinKeyboardDevice::showSettings() {
    const profile::KeyboardSettings s = profile_.CurrentKeyboardSettings();
    auto select = [this](const QString& name, bool on) {
        if (QWidget* option = findPageControl(name)) {
            ui::SetSelected(option, on, false);
        }
    };
    const int polling = s.pollingRate < kPollingOptions ? s.pollingRate : 0;
    select(optionName("polling_rate_option_", polling), true);
    select(QStringLiteral("winlockflag_option"), s.winFlag != 0);
    select(QStringLiteral("closeProgram_check"), s.closeApp != 0);
    select(QStringLiteral("wflag_option"), s.wFlag != 0);
    select(QStringLiteral("6flag_option"), s.key6Flag != 0);
    if (s.sleep < kSleepOptions) {
        select(optionName("dormancy_set_option_", s.sleep), true);
    }
    if (auto* slider =
            qobject_cast<QAbstractSlider*>(findPageControl(QStringLiteral("repeat_rate_slider")))) {
        const QSignalBlocker quiet(slider);
        slider->setValue(s.repeat);
    }
    const int delay = s.repeatDelay < kRepeatDelayOptions ? s.repeatDelay : 0;
    select(optionName("repeat_delay_check_", delay), true);
    if (QWidget* label = findPageControl(QStringLiteral("repeat_delay_time_label1"))) {
        ui::SetText(label, QString::fromStdString(translate("Repeat_Delay_Time")) +
                               QString::number(250 * (delay + 1)) + QStringLiteral("ms"));
    }
    const QString tip = QString::fromStdString(translate("Repeat_input_text"));
    if (auto* edit = findPageControl(QStringLiteral("repeat_input_richedit"))) {
        if (auto* rich = qobject_cast<QTextEdit*>(edit)) {
            rich->setPlaceholderText(tip);
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(edit)) {
            plain->setPlaceholderText(tip);
        }
        edit->setToolTip(tip);
    }
}

void CTervalinKeyboardDevice::collectSettings() {
    profile::KeyboardSettings s = profile_.CurrentKeyboardSettings();
    auto selected = [this](const QString& name) {
        const QWidget* option = findPageControl(name);
        return option && ui::IsSelected(option);
    };
    auto firstSelected = [&](const char* prefix, int count, int fallback) {
        for (int i = 0; i < count; ++i) {
            if (selected(optionName(prefix, i))) {
                return i;
            }
        }
        return fallback;
    };
    s.pollingRate =
        static_cast<uint16_t>(firstSelected("polling_rate_option_", kPollingOptions, 0));
    s.winFlag = selected(QStringLiteral("winlockflag_option"));
    s.closeApp = selected(QStringLiteral("closeProgram_check"));
    s.wFlag = selected(QStringLiteral("wflag_option"));
    s.key6Flag = selected(QStringLiteral("6flag_option"));
    s.sleep = static_cast<uint16_t>(firstSelected("dormancy_set_option_", kSleepOptions, 0));
    if (const auto* slider = qobject_cast<const QAbstractSlider*>(
            findPageControl(QStringLiteral("repeat_rate_slider")))) {
        s.repeat = static_cast<uint16_t>(std::max(slider->value(), 0));
    }
    s.repeatDelay =
        static_cast<uint16_t>(firstSelected("repeat_delay_check_", kRepeatDelayOptions, 0));
    profile_.WriteKeyboardSettings(s.ToWords());
}

void CTervalinKeyboardDevice::refreshPage() {
    loadLists();
    showKeyNames();
    showSettings();
}

void CTervalinKeyboardDevice::loadLists() {
    DeviceListFiles files;
    files.macroList = macroListPath();
    files.effectList = profile::DefaultDataDir() + "default_light.json";
    files.lightConfig = userDataFolder() + lightPrefix_ + ".config";
    files.modelIndex = modelIndex_;
    LoadDeviceLists(files, lists_);
}

// --- profile --------------------------------------------------------------------------

std::string CTervalinKeyboardDevice::macroListPath() const {
    return userDataFolder() + std::string(macro::kMacroListFile);
}

void CTervalinKeyboardDevice::loadProfileFile() {
    profile::ProfileListFile list(userDataFolder(), defaultProfilePath());
    if (list.Load()) {
        currentUuid_ = list.CurrentUuid();
    }
    profile_.SetDefaultPath(defaultProfilePath());
    if (!currentUuid_.empty()) {
        profile_.SetProfilePath(userDataFolder() + currentUuid_ + ".Json");
    }
    profile_.SetLightConfigPath(userDataFolder() + lightPrefix_ + ".config");
}

std::string CTervalinKeyboardDevice::profileName() const {
    return profile_.GetProfilePath();
}

int CTervalinKeyboardDevice::loadProfile() {
    loadProfileFile();
    if (profile_.GetProfilePath().empty()) {
        return 0;
    }
    profile_.LoadProfile(profile_.GetProfilePath());
    profile_.ReadKeyList();
    profile_.ReadKeyboardSettings();
    profile_.ReadAudioLight();
    audioLight_ = profile_.AudioLight();
    loadLighting();
    return 1;
}

void CTervalinKeyboardDevice::saveProfile() {
    profile_.SaveProfile();
}

void CTervalinKeyboardDevice::setAudioLight(const profile::AudioLightRecord& record) {
    CTervalinUSBDevice::setAudioLight(record);
    profile_.WriteAudioLight(record);
}

int CTervalinKeyboardDevice::loadLighting() {
    const profile::LightInfoRecord light = profile_.ReadLightInfo();
    const uint8_t previous = lighting_.mode;
    lighting_.mode = light.selectItem;
    lighting_.brightness = light.light;
    lighting_.speed = light.speed;
    lighting_.direction = light.fx;
    lighting_.multiColour = light.multiColor;
    lighting_.red = light.red;
    lighting_.green = light.green;
    lighting_.blue = light.blue;
    lighting_.customPage = light.customGroup;
    block_[block::kLampMode] = light.zzccLedMode;
    restartPreview(previous != lighting_.mode);
    return 0;
}

void CTervalinKeyboardDevice::restartPreview(bool modeChanged) {
    buffers_.withFrame([&](lighting::ColourBuffers::Frame& frame) {
        frame.previewMode = lighting_.mode;
        if (modeChanged || lighting_.mode == kCustomMode) {
            lighting::ClearReactive(frame.anim.reactive);
            frame.anim.counters.position = 0;
        }
    });
    // Until the animated preview runs, the page shows the effect's colour at rest.
    effectStatic();
}

uint8_t CTervalinKeyboardDevice::previewMode() const {
    return buffers_.withFrame(
        [](const lighting::ColourBuffers::Frame& frame) { return frame.previewMode; });
}

void CTervalinKeyboardDevice::restoreDefaults() {
    // Lighting, keys and the host-side settings all come from the defaults.
    profile_.SetDefaultPath(defaultProfilePath());
    if (!profile_.ResetWorkingEntryToDefault()) {
        note("no usable default profile at " + defaultProfilePath());
        return;
    }
    profile_.ReadKeyList();
    profile_.ReadKeyboardSettings();
    loadLighting();
    refreshPage();
}

// --- key table ------------------------------------------------------------------------

void CTervalinKeyboardDevice::readKeyTables() {
    command_.ConfigBegin();
    command_.ReadDeviceInfo(info_);
    const unsigned positions = info_[5];
    if (!command_.setTableSize(positions * 3)) {
        note("key table of " + std::to_string(positions) + " positions refused");
        return;
    }
    command_.ReadDefaultKeyTable(factoryTable_);
    command_.ReadLedMap(ledMap_);
    command_.ConfigEnd();
    const KeyMaps maps = BuildKeyMaps(factoryTable_, ledMap_, static_cast<int>(positions));
    std::lock_guard lock(mapsLock_);
    maps_ = maps;
}

KeyMaps CTervalinKeyboardDevice::keyMaps() const {
    std::lock_guard lock(mapsLock_);
    return maps_;
}

int CTervalinKeyboardDevice::macroCount() {
    return static_cast<int>(macro::ReadMacroNames(macroListPath()).size());
}

std::vector<int> CTervalinKeyboardDevice::usedMacros() {
    return NumberMacros(profile_.KeyList(), keyMaps(), macroCount()).used;
}

int CTervalinKeyboardDevice::writeKeyTable(int layer, std::vector<KeyRecord> keys) {
    if (!command_.isOpen() || layer != 0) {
        return 0;
    }
    command_.ReadDeviceInfo(info_);
    // What goes out is the table length of the last full read.
    const int positions = command_.tableSize() / 3;
    const auto table = BuildKeyTable(factoryTable_, positions, keys, keyMaps(), macroCount());
    command_.ConfigBegin();
    command_.WriteKeyTable(0, table);
    command_.ConfigEnd();
    return 1;
}

int CTervalinKeyboardDevice::prepareKeyTable(int layer) {
    return writeKeyTable(layer, profile_.KeyList());
}

void CTervalinKeyboardDevice::reconcileMacros() {
    loadLists();
    std::vector<KeyRecord> keys = profile_.KeyList();
    if (ResetMissingMacros(keys, static_cast<int>(lists_.macroNames.size()))) {
        profile_.WriteKeyList(keys);
        profile_.ReadKeyList();
        profile_.SaveProfile();
        showKeyNames();
    }
    loadLists();
}

// --- macros ---------------------------------------------------------------------------

int CTervalinKeyboardDevice::writeMacros(const std::vector<int>& list) {
    const bool connected = command_.isOpen();
    if (connected) {
        command_.ReadDeviceInfo(info_);
    }
    if (profile::ReadJsonFile(macroListPath()).isNull()) {
        return 0;
    }
    if (list.empty()) {
        return 0;
    }
    macro::MacroStore store(userDataFolder());
    store.Load();
    std::vector<std::vector<macro::MacroEvent>> macros;
    macros.reserve(list.size());
    for (const int index : list) {
        // A macro whose file cannot be read still takes its place, with no steps.
        macros.push_back(store.LoadMacro(index));
    }
    const size_t total = MacroImageSize(macros);
    const size_t capacity = size_t{info_[6]} * 128;
    if (const int excess = MacroImageExcess(total, capacity); excess > 0) {
        note("macro image of " + std::to_string(total) + " bytes does not fit " +
             std::to_string(capacity));
        return excess;
    }
    const auto image = BuildMacroImage(macros);
    if (image.empty()) {
        return -1;
    }
    if (connected) {
        command_.ConfigBegin();
        command_.WriteMacroImage(image);
        command_.ConfigEnd();
    }
    return 0;
}

// --- settings -------------------------------------------------------------------------

KeyboardBlockValues CTervalinKeyboardDevice::profileValues() {
    const profile::LightInfoRecord light = profile_.ReadLightInfo();
    const profile::KeyboardSettings s = profile_.CurrentKeyboardSettings();
    KeyboardBlockValues v;
    v.mode = light.selectItem;
    v.brightness = light.light;
    v.speed = light.speed;
    v.direction = light.fx;
    v.multiColour = light.multiColor;
    v.red = light.red;
    v.green = light.green;
    v.blue = light.blue;
    v.lampMode = light.zzccLedMode;
    v.customPage = light.customGroup;
    v.winLock = static_cast<uint8_t>(s.winFlag);
    v.sixKeyRollover = static_cast<uint8_t>(s.key6Flag);
    v.pollingRate = static_cast<uint8_t>(s.pollingRate);
    v.pollingRate24G = static_cast<uint8_t>(s.pollingRate24G);
    v.wFlag = static_cast<uint8_t>(s.wFlag);
    v.sleep = s.sleep;
    return v;
}

void CTervalinKeyboardDevice::storeLighting(const KeyboardBlockValues& v) {
    profile::LightInfoRecord light = profile_.ReadLightInfo();
    light.selectItem = lighting_.mode;
    light.light = v.brightness;
    light.speed = v.speed;
    light.fx = v.direction;
    light.multiColor = v.multiColour;
    light.red = v.red;
    light.green = v.green;
    light.blue = v.blue;
    light.zzccLedMode = v.lampMode;
    light.customGroup = v.customPage;
    profile_.WriteLightInfo(light);
}

void CTervalinKeyboardDevice::readSettings() {
    command_.setSynchronisedLighting(false);
    const LightingState previous = lighting_;
    if (command_.isOpen()) {
        std::array<uint8_t, 1> active{static_cast<uint8_t>(activeProfile_)};
        command_.ReadSettings(0, active);
        activeProfile_ = active[0];
        command_.ReadSettings(static_cast<uint16_t>(kKeyboardBlockSize * activeProfile_), block_);
    }
    const auto codes = modeCodes();
    const KeyboardBlockValues v = ReadKeyboardBlock(block_, codes, lighting_.mode);
    block_[block::kCleared] = 0;

    lighting_.mode = v.mode;
    lighting_.brightness = v.brightness;
    lighting_.speed = v.speed;
    lighting_.direction = v.direction;
    lighting_.multiColour = v.multiColour;
    lighting_.red = v.red;
    lighting_.green = v.green;
    lighting_.blue = v.blue;
    lighting_.customPage = v.customPage;
    restartPreview(lighting_.mode != previous.mode);

    profile::KeyboardSettings s = profile_.CurrentKeyboardSettings();
    s.sleep = static_cast<uint16_t>(v.sleep);
    s.key6Flag = v.sixKeyRollover;
    s.winFlag = v.winLock;
    s.wFlag = v.wFlag;
    s.pollingRate = v.pollingRate;
    s.pollingRate24G = v.pollingRate24G;
    profile_.WriteKeyboardSettings(s.ToWords());
    storeLighting(v);
    profile_.SaveProfile();
}

int CTervalinKeyboardDevice::writeSettings(int profileIndex, int value, int, int, int) {
    const KeyboardBlock out =
        BuildKeyboardBlock(block_, profileValues(), modeCodes(), static_cast<uint8_t>(value));
    const bool connected = command_.isOpen();
    if (connected) {
        command_.ConfigBegin();
    }
    command_.WriteSettings(static_cast<uint16_t>(kKeyboardBlockSize * std::max(profileIndex, 0)),
                           out);
    command_.ConfigEnd();
    return 1;
}

int CTervalinKeyboardDevice::applyProfile() {
    loadProfile();
    reconcileMacros();
    refreshPage();
    if (typeCode() == link::devtype::kKeyboard) {
        if (QWidget* keySet = findPageControl(QStringLiteral("KeySetControlItem"))) {
            keySet->setVisible(false);
        }
    }
    writeSettings(0, 0, 1, 0, 0);
    const int result = writeMacros(usedMacros());
    if (result <= 0) {
        prepareKeyTable(0);
    }
    return result;
}

// --- synchronisation ------------------------------------------------------------------

void CTervalinKeyboardDevice::firstSync() {
    readKeyTables();
    loadProfile();
    readSettings();
    refreshPage();
    if (info_[7] == 0) {
        info_[7] = 1;
        command_.WriteDeviceInfo(info_);
    }
    setSynchronised(true);
    sendToMainWindow(kMsgFirstSyncDone, info_[7], 0);
}

void CTervalinKeyboardDevice::resync() {
    if (g_profileChangedOnDevice.exchange(false)) {
        loadProfile();
        showKeyNames();
    }
    readSettings();
    refreshPage();
}

void CTervalinKeyboardDevice::readStatus() {
    if (!command_.isOpen() || statusPaused_ || !command_.QueryReceiverLink()) {
        return;
    }
    std::array<uint8_t, 6> status{};
    if (command_.ReadStatus(0, status) == link::kLinkOk) {
        status[3] = command_.mode() == link::DeviceLinkMode::Receiver ? 1 : 0;
        status_ = status;
    }
}

bool CTervalinKeyboardDevice::isReachable() {
    return command_.isOpen() && command_.mode() == link::DeviceLinkMode::Receiver &&
           command_.QueryReceiverLink();
}

void CTervalinKeyboardDevice::triggerKey(int position, int phase) {
    int id;
    {
        std::lock_guard lock(mapsLock_);
        id = maps_.idAtPosition(position);
    }
    if (id < 0 || static_cast<size_t>(id) >= lighting::kReactiveKeys) {
        return;
    }
    buffers_.withFrame([&](lighting::ColourBuffers::Frame& frame) {
        // Only the reactive modes light a pressed key.
        switch (frame.previewMode) {
            case 6:
            case 7:
            case 8:
            case 25:
                frame.anim.reactive.intensity[static_cast<size_t>(id)] = 255;
                note("reactive key " + std::to_string(id) + " phase " + std::to_string(phase));
                break;
            default:
                break;
        }
    });
}

void CTervalinKeyboardDevice::onNotification(uint16_t code) {
    if (code == 0x0401) {
        note("接收到自动添加设备的同步信息要求");
        mailbox().post([this] { setDeviceTimer(timer::kResync, 50); });
        return;
    }
    if (code == 0x0402) {
        g_profileChangedOnDevice = true;
        mailbox().post([this] { setDeviceTimer(timer::kResync, 50); });
        return;
    }
    if (code >= 0x0500 && code <= 0x06FF) {
        triggerKey(code & 0xFF, code < 0x0600 ? 1 : 2);
    }
    const int high = code >> 8;
    if (code > 0x0402 && (high == 0x10 || high == 0x11)) {
        // The block copy and the page belong to the user-interface thread.
        mailbox().post([this, code, high] {
            if (!connected()) {
                return;
            }
            activeProfile_ = code & 0x0F;
            if (high == 0x11) {
                block_[block::kProfileNibble] = static_cast<uint8_t>((code >> 4) & 0x0F);
            }
            refreshPage();
        });
    }
}

}  // namespace halvex::devices
