#include "devices/key_table_page.h"

#include <QGuiApplication>
#include <QScreen>

#include "devices/macro_image.h"
#include "macro/macro_store.h"
#include "platform/trace.h"
#include "profile/data_paths.h"
#include "profile/json_file.h"
#include "profile/key_codes.h"
#include "profile/profile_list.h"
#include "ui/skin/controls.h"
#include "ui/skin/paint_manager.h"

namespace halvex::devices {

namespace {

void note(const std::string& text) {
    trace::line(trace::Category::Device, text);
}

}  // namespace

KeyTablePage::KeyTablePage(const KeySet& keys, profile::CBasicProfiledata& profile, QWidget* parent)
    : CTervalinUSBDevice(parent), keys_(keys), basicProfile_(profile) {}

// --- page -----------------------------------------------------------------------------

void KeyTablePage::initControls() {
    CTervalinUSBDevice::initControls();
    if (manager_) {
        manager_->AddNotifier(this);
    }
    textTest_ = findPageControl(QStringLiteral("text_test"));
    initPage();
    initKeyPanels();
}

void KeyTablePage::Notify(ui::Notification& msg) {
    CTervalinUSBDevice::Notify(msg);
    if (!msg.sender || !isAncestorOf(msg.sender) || ui::IsSilent(msg.sender)) {
        return;
    }
    onPageNotification(msg);
}

void KeyTablePage::settingChanged() {
    collectSettings();
    basicProfile_.SaveProfile();
    showSettings();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize();
    writeSettings(0, 0, 1, size.width(), size.height());
}

QString KeyTablePage::optionName(const char* prefix, int index) {
    return QString::fromLatin1(prefix) + QString::number(index);
}

void KeyTablePage::selectOption(const QString& name, bool on) {
    if (QWidget* option = findPageControl(name)) {
        ui::SetSelected(option, on, false);
    }
}

bool KeyTablePage::optionSelected(const QString& name) const {
    const QWidget* option = findPageControl(name);
    return option && ui::IsSelected(option);
}

int KeyTablePage::firstSelected(const char* prefix, int count, int fallback) const {
    for (int i = 0; i < count; ++i) {
        if (optionSelected(optionName(prefix, i))) {
            return i;
        }
    }
    return fallback;
}

std::string KeyTablePage::translate(std::string_view key) {
    const QString id = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
    // An empty id would leave the label's last text in place.
    if (!textTest_ || key.empty()) {
        return std::string(key);
    }
    ui::SetTextId(textTest_, id);
    return ui::GetText(textTest_).toStdString();
}

QString KeyTablePage::keyName(int id) {
    const auto& keys = basicProfile_.KeyList();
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

void KeyTablePage::showKeyNames() {
    for (size_t id = 0; id < keyControlCount(); ++id) {
        if (auto* control = keyControl(static_cast<int>(id))) {
            ui::SetText(control, keyName(static_cast<int>(id)));
        }
    }
}

void KeyTablePage::loadLists() {
    DeviceListFiles files;
    files.macroList = macroListPath();
    files.effectList = profile::DefaultDataDir() + "default_light.json";
    files.lightConfig = userDataFolder() + lightPrefix_ + ".config";
    files.modelIndex = modelIndex_;
    LoadDeviceLists(files, lists_);
}

// --- profile --------------------------------------------------------------------------

std::string KeyTablePage::macroListPath() const {
    return userDataFolder() + std::string(macro::kMacroListFile);
}

void KeyTablePage::loadProfileFile() {
    // The profile strip knows the current profile; a page without one reads the list.
    if (profilePanel_) {
        currentUuid_ = profilePanel_->GetCurrentUUID();
    } else if (profile::ProfileListFile list(userDataFolder(), defaultProfilePath()); list.Load()) {
        currentUuid_ = list.GetCurrentUUID();
    }
    auto& data = basicProfile_;
    data.SetDefaultPath(defaultProfilePath());
    if (!currentUuid_.empty()) {
        data.SetProfilePath(userDataFolder() + currentUuid_ + ".Json");
    }
    data.SetLightConfigPath(userDataFolder() + lightPrefix_ + ".config");
}

std::string KeyTablePage::profileName() const {
    return basicProfile_.GetProfilePath();
}

int KeyTablePage::loadProfile() {
    loadProfileFile();
    auto& data = basicProfile_;
    if (data.GetProfilePath().empty()) {
        return 0;
    }
    data.LoadProfile(data.GetProfilePath());
    data.ReadKeyList();
    data.ReadLightInfo();
    data.ReadAudioLight();
    data.ReadLightList();
    data.LoadLightConfig(data.GetLightConfigPath());
    data.ReadCustomEffect();
    readKindSections();
    audioLight_ = data.AudioLight();
    pushAudioLight();
    loadLighting();
    // Written back in the writer's layout, as every load from the device folder is.
    data.SaveProfile();
    return 1;
}

void KeyTablePage::saveProfile() {
    basicProfile_.SaveProfile();
}

void KeyTablePage::setAudioLight(const profile::AudioLightRecord& record) {
    CTervalinUSBDevice::setAudioLight(record);
    basicProfile_.WriteAudioLight(record);
}

void KeyTablePage::restoreDefaults() {
    // Lighting, keys and the host-side settings all come from the defaults.
    auto& data = basicProfile_;
    data.SetDefaultPath(defaultProfilePath());
    if (!data.ResetWorkingEntryToDefault()) {
        note("no usable default profile at " + defaultProfilePath());
        return;
    }
    data.ReadKeyList();
    readKindSections();
    loadLighting();
    refreshPage();
}

BlockLighting KeyTablePage::blockLightingOfProfile() {
    const profile::LightInfoRecord light = basicProfile_.ReadLightInfo();
    BlockLighting v;
    v.mode = light.selectItem;
    v.brightness = light.light;
    v.speed = light.speed;
    v.direction = light.fx;
    v.multiColour = light.multiColor;
    v.red = light.red;
    v.green = light.green;
    v.blue = light.blue;
    return v;
}

profile::LightInfoRecord KeyTablePage::lightInfoWith(const BlockLighting& v) {
    profile::LightInfoRecord light = basicProfile_.ReadLightInfo();
    light.selectItem = lighting_.mode;
    light.light = v.brightness;
    light.speed = v.speed;
    light.fx = v.direction;
    light.multiColor = v.multiColour;
    light.red = v.red;
    light.green = v.green;
    light.blue = v.blue;
    return light;
}

void KeyTablePage::adoptLighting(const BlockLighting& v) {
    lighting_.mode = v.mode;
    lighting_.brightness = v.brightness;
    lighting_.speed = v.speed;
    lighting_.direction = v.direction;
    lighting_.multiColour = v.multiColour;
    lighting_.red = v.red;
    lighting_.green = v.green;
    lighting_.blue = v.blue;
}

// --- key table ------------------------------------------------------------------------

bool KeyTablePage::readKeyTables(bool withLedMap, bool stopOnError) {
    command_.ConfigBegin();
    if (command_.ReadDeviceInfo(info_) != link::kLinkOk && stopOnError) {
        return false;
    }
    const unsigned positions = info_[5];
    if (!command_.setTableSize(positions * 3)) {
        note("key table of " + std::to_string(positions) + " positions refused");
        return false;
    }
    auto table = factoryTable_;
    if (command_.ReadDefaultKeyTable(table) != link::kLinkOk && stopOnError) {
        return false;
    }
    auto leds = ledMap_;
    if (withLedMap && command_.ReadLedMap(leds) != link::kLinkOk && stopOnError) {
        return false;
    }
    command_.ConfigEnd();
    factoryTable_ = table;
    ledMap_ = leds;
    const KeyMaps maps =
        BuildKeyMaps(keys_, factoryTable_,
                     withLedMap ? std::span<const uint8_t>(ledMap_) : std::span<const uint8_t>(),
                     static_cast<int>(positions));
    std::lock_guard lock(mapsLock_);
    maps_ = maps;
    return true;
}

KeyMaps KeyTablePage::keyMaps() const {
    std::lock_guard lock(mapsLock_);
    return maps_;
}

int KeyTablePage::macroCount() {
    return static_cast<int>(macro::ReadMacroNames(macroListPath()).size());
}

std::vector<int> KeyTablePage::usedMacros() {
    return NumberMacros(keys_, basicProfile_.KeyList(), keyMaps(), macroCount()).used;
}

int KeyTablePage::writeKeyTable(int layer, std::vector<profile::KeyRecord> keys) {
    if (!connected() || layer != 0 || !reachesDevice()) {
        return 0;
    }
    command_.ReadDeviceInfo(info_);
    // What goes out is the table length of the last full read.
    const int positions = command_.tableSize() / 3;
    const auto table =
        BuildKeyTable(keys_, factoryTable_, positions, keys, keyMaps(), macroCount());
    command_.ConfigBegin();
    command_.WriteKeyTable(0, table);
    command_.ConfigEnd();
    return 1;
}

int KeyTablePage::prepareKeyTable(int layer) {
    return writeKeyTable(layer, basicProfile_.KeyList());
}

void KeyTablePage::reconcileMacros() {
    loadLists();
    std::vector<profile::KeyRecord> keys = basicProfile_.KeyList();
    if (ResetMissingMacros(keys, static_cast<int>(lists_.macroNames.size()))) {
        basicProfile_.WriteKeyList(keys);
        basicProfile_.ReadKeyList();
        basicProfile_.SaveProfile();
        showKeyNames();
    }
    loadLists();
}

int KeyTablePage::writeMacros(const std::vector<int>& list) {
    const bool connected = this->connected() && reachesDevice();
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

// --- status and notifications ---------------------------------------------------------

void KeyTablePage::readStatus() {
    if (!command_.isOpen() || statusPaused_ || !command_.QueryReceiverLink()) {
        return;
    }
    std::array<uint8_t, 6> status{};
    if (command_.ReadStatus(0, status) == link::kLinkOk) {
        status[3] = command_.mode() == link::DeviceLinkMode::Receiver ? 1 : 0;
        status_ = status;
        if (auto* power = powerPanel()) {
            power->ShowPower(batteryDisplay_);
            power->ShowPowerStatus(status.data(), status.size());
        }
        statusRead();
        emit statusUpdated();
    }
}

bool KeyTablePage::isReachable() {
    return command_.isOpen() && command_.mode() == link::DeviceLinkMode::Receiver &&
           command_.QueryReceiverLink();
}

void KeyTablePage::onNotification(uint16_t code, bool receiver) {
    if (code == 0x0401) {
        note("接收到自动添加设备的同步信息要求");
        mailbox().post([this] { setDeviceTimer(timer::kResync, 50); });
        return;
    }
    if (code == 0x0402) {
        profilesChangedOnDevice();
        mailbox().post([this] { setDeviceTimer(timer::kResync, 50); });
        return;
    }
    onDeviceEvent(code, receiver);
    const int high = code >> 8;
    if (code > 0x0402 && (high == 0x10 || high == 0x11)) {
        // The block copy and the page belong to the user-interface thread.
        mailbox().post([this, code, high] {
            if (!connected()) {
                return;
            }
            activeProfile_ = code & 0x0F;
            if (high == 0x11) {
                onProfileNibble((code >> 4) & 0x0F);
            }
            refreshPage();
        });
    }
}

}  // namespace halvex::devices
