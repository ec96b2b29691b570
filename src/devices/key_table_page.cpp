#include "devices/key_table_page.h"

#include <QGuiApplication>
#include <QScreen>
#include <initializer_list>
#include <memory>

#include "devices/macro_image.h"
#include "macro/macro_store.h"
#include "platform/trace.h"
#include "profile/data_paths.h"
#include "profile/file_limits.h"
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
    // Looked up before the panels are made, because their text callbacks go through translate,
    // which without this control returns the bare key.
    textTest_ = findPageControl(QStringLiteral("text_test"));
    initPage();
    initKeyPanels();
}

void KeyTablePage::Notify(ui::Notification& msg) {
    CTervalinUSBDevice::Notify(msg);
    // The base class sees every notification. Past this point come just those from controls inside
    // this page that the program is not changing itself; otherwise a value set by code would be
    // handled like a user's change.
    if (!msg.sender || !isAncestorOf(msg.sender) || ui::IsSilent(msg.sender)) {
        return;
    }
    onPageNotification(msg);
}

void KeyTablePage::settingChanged() {
    beginSettingsChange();
    collectSettings();
    basicProfile_.SaveProfile();
    showSettings();
    writeChange({});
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

// Tries the names in rising order, so the lowest selected index wins: a count of 3 looks at the
// suffixes 0, 1 and 2.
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
            // An index outside the loaded names gives an empty name. The names are those of the
            // last loadLists, so that has to run after the macro list changes and before names are
            // shown.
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

// Refills `lists_`, which keyName and the key-assignment panel take macro names from.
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

// Settles which files belong to the current profile; loadProfile does the actual loading.
void KeyTablePage::loadProfileFile() {
    // The profile strip knows the current profile; a page without one reads the list.
    if (profilePanel_) {
        currentUuid_ = profilePanel_->GetCurrentUUID();
    } else if (profile::ProfileListFile list(userDataFolder(), defaultProfilePath()); list.Load()) {
        currentUuid_ = list.GetCurrentUUID();
    }
    auto& data = basicProfile_;
    data.SetDefaultPath(defaultProfilePath());
    // Without a current id the path set earlier stays, and loadProfile gives up if that is empty
    // too.
    if (!currentUuid_.empty()) {
        data.SetProfilePath(userDataFolder() + currentUuid_ + ".Json");
    }
    data.SetLightConfigPath(userDataFolder() + lightPrefix_ + ".config");
}

std::string KeyTablePage::profileName() const {
    return basicProfile_.GetProfilePath();
}

int KeyTablePage::loadProfile() {
    flushProfile();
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

// Updates the profile data but does not call SaveProfile, unlike settingChanged.
void KeyTablePage::setAudioLight(const profile::AudioLightRecord& record) {
    CTervalinUSBDevice::setAudioLight(record);
    basicProfile_.WriteAudioLight(record);
}

void KeyTablePage::restoreDefaults() {
    // Lighting, keys and the host-side settings all come from the defaults.
    auto& data = basicProfile_;
    data.SetDefaultPath(defaultProfilePath());
    // On failure the function leaves before the keys are read again or the page is refreshed.
    if (!data.ResetWorkingEntryToDefault()) {
        note("no usable default profile at " + defaultProfilePath());
        return;
    }
    data.ReadKeyList();
    readKindSections();
    loadLighting();
    refreshPage();
}

// The two records name their fields differently: selectItem is the mode, light the brightness and
// fx the direction. lightInfoWith is the reverse mapping, so a field added to one belongs in the
// other.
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
    // The mode comes from `lighting_`, not from `v`: with v.mode 3 and lighting_.mode 5 the record
    // gets 5. If the block's mode is wanted, adoptLighting has to run first.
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

// Copies member by member, so anything else `lighting_` holds stays as it is.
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

void KeyTablePage::readKeyTables(bool withLedMap, bool stopOnError,
                                 std::function<void(bool read)> then) {
    struct Read {
        std::array<uint8_t, link::kDeviceInfoSize> info;
        std::array<uint8_t, link::kMaxTableSize> table;
        std::array<uint8_t, link::kMaxTableSize> leds;
        bool unreachable = false;
        bool refused = false;
        bool done = false;
    };
    auto read = std::make_shared<Read>(Read{info_, factoryTable_, ledMap_});
    transfer(
        {},
        [read, withLedMap, stopOnError, ask = asksReceiver()](link::CDeviceLink& l,
                                                              std::stop_token) {
            if (ask && l.mode() == link::DeviceLinkMode::Receiver && !l.QueryReceiverLink()) {
                read->unreachable = true;
                return link::kLinkUnreachable;
            }
            l.ConfigBegin();
            if (const int r = l.ReadDeviceInfo(read->info); r != link::kLinkOk && stopOnError) {
                return r;
            }
            if (!l.setTableSize(read->info[5] * 3u)) {
                read->refused = true;
                return link::kLinkBadArgument;
            }
            if (const int r = l.ReadDefaultKeyTable(read->table);
                r != link::kLinkOk && stopOnError) {
                return r;
            }
            if (withLedMap) {
                if (const int r = l.ReadLedMap(read->leds); r != link::kLinkOk && stopOnError) {
                    return r;
                }
            }
            l.ConfigEnd();
            read->done = true;
            return link::kLinkOk;
        },
        [this, read, withLedMap, then](int) {
            if (read->unreachable) {
                if (then) {
                    then(false);
                }
                return;
            }
            // As a read straight into the block: what a failed read left is kept.
            info_ = read->info;
            const unsigned positions = info_[5];
            if (read->refused) {
                note("key table of " + std::to_string(positions) + " positions refused");
            }
            if (read->done) {
                factoryTable_ = read->table;
                ledMap_ = read->leds;
                const KeyMaps maps = BuildKeyMaps(
                    keys_, factoryTable_,
                    withLedMap ? std::span<const uint8_t>(ledMap_) : std::span<const uint8_t>(),
                    static_cast<int>(positions));
                std::lock_guard lock(mapsLock_);
                maps_ = maps;
            }
            if (then) {
                then(read->done);
            }
        });
}

// Returns a copy, so the caller can go on using the maps after the lock is released.
KeyMaps KeyTablePage::keyMaps() const {
    std::lock_guard lock(mapsLock_);
    return maps_;
}

// Counts from the list file on every call instead of from `lists_`, so it does not depend on an
// earlier loadLists.
int KeyTablePage::macroCount() {
    return static_cast<int>(macro::ReadMacroNames(macroListPath()).size());
}

std::vector<int> KeyTablePage::usedMacros() {
    // Has to use the same key list, maps and count as writeKeyTable. With the result {5, 2}, macro
    // 5 comes first in the image and its keys are written with number 0.
    return NumberMacros(keys_, basicProfile_.KeyList(), keyMaps(), macroCount()).used;
}

namespace {

// The first result of a framed write that is not a success.
int firstFailure(std::initializer_list<int> results) {
    for (const int r : results) {
        if (r != link::kLinkOk) {
            return r;
        }
    }
    return link::kLinkOk;
}

bool receiverMissing(link::CDeviceLink& l, bool ask) {
    return ask && l.mode() == link::DeviceLinkMode::Receiver && !l.QueryReceiverLink();
}

}  // namespace

int KeyTablePage::writeKeyTable(int layer, std::vector<profile::KeyRecord> keys, LinkResult done) {
    if (!connected() || layer != 0) {
        if (done) {
            deliver([done, layer] { done(layer != 0 ? link::kLinkBadArgument : kNotConnected); });
        }
        return 0;
    }
    // What goes out is the table length of the last full read.
    const int positions = command_.tableSize() / 3;
    auto table = BuildKeyTable(keys_, factoryTable_, positions, keys, keyMaps(), macroCount());
    auto info = std::make_shared<std::array<uint8_t, link::kDeviceInfoSize>>(info_);
    transfer(
        "keytable",
        [table = std::move(table), info, ask = asksReceiver()](link::CDeviceLink& l,
                                                               std::stop_token) {
            if (receiverMissing(l, ask)) {
                return link::kLinkUnreachable;
            }
            l.ReadDeviceInfo(*info);
            const int begin = l.ConfigBegin();
            const int write = l.WriteKeyTable(0, table);
            return firstFailure({begin, write, l.ConfigEnd()});
        },
        [this, info, done](int result) {
            info_ = *info;
            if (done) {
                done(result);
            }
        });
    return 1;
}

int KeyTablePage::prepareKeyTable(int layer, LinkResult done) {
    return writeKeyTable(layer, basicProfile_.KeyList(), std::move(done));
}

void KeyTablePage::reconcileMacros() {
    loadLists();
    std::vector<profile::KeyRecord> keys = basicProfile_.KeyList();
    // With three macros in the list, a key playing index 3 is reset and one playing index 2 stays.
    // The profile is left alone unless some key changed.
    if (ResetMissingMacros(keys, static_cast<int>(lists_.macroNames.size()))) {
        basicProfile_.WriteKeyList(keys);
        basicProfile_.ReadKeyList();
        basicProfile_.SaveProfile();
        showKeyNames();
    }
    loadLists();
}

void KeyTablePage::writeMacros(const std::vector<int>& list, MacrosDone done) {
    // What is sent is made here; whether it fits is known once the device has said how
    // much room it has.
    struct Image {
        bool wanted = false;  // a macro list and macros to write
        size_t total = 0;
        std::vector<uint8_t> bytes;
        std::array<uint8_t, link::kDeviceInfoSize> info{};
        int result = 0;
    };
    auto image = std::make_shared<Image>();
    image->info = info_;
    image->wanted = !list.empty() &&
                    !profile::ReadJsonFile(macroListPath(), profile::limits::kMacroList).isNull();
    if (image->wanted) {
        macro::MacroStore store(userDataFolder());
        store.Load();
        std::vector<std::vector<macro::MacroEvent>> macros;
        macros.reserve(list.size());
        for (const int index : list) {
            // A macro whose file cannot be read still takes its place, with no steps.
            macros.push_back(store.LoadMacro(index));
        }
        image->total = MacroImageSize(macros);
        image->bytes = BuildMacroImage(macros);
    }
    const bool connected = this->connected();
    transfer(
        {},
        [image, connected, ask = asksReceiver()](link::CDeviceLink& l, std::stop_token) {
            // Without the device its room is the one last read.
            const bool reached = connected && !receiverMissing(l, ask);
            if (reached) {
                l.ReadDeviceInfo(image->info);
            }
            // Nothing written: the link's part went well only when the device was there.
            const int unsent = reached     ? link::kLinkOk
                               : connected ? link::kLinkUnreachable
                                           : kNotConnected;
            if (!image->wanted) {
                return unsent;
            }
            const size_t capacity = size_t{image->info[6]} * 128;
            if (const int excess = MacroImageExcess(image->total, capacity); excess > 0) {
                note("macro image of " + std::to_string(image->total) + " bytes does not fit " +
                     std::to_string(capacity));
                image->result = excess;
                return unsent;
            }
            if (image->bytes.empty()) {
                image->result = -1;
                return unsent;
            }
            if (!reached) {
                return unsent;
            }
            const int begin = l.ConfigBegin();
            const int write = l.WriteMacroImage(image->bytes);
            return firstFailure({begin, write, l.ConfigEnd()});
        },
        [this, image, done](int linkResult) {
            info_ = image->info;
            if (done) {
                done(image->result, linkResult);
            }
        });
}

void KeyTablePage::writeMacrosAndKeys(std::function<void(int)> done) {
    writeMacros(usedMacros(), [this, done](int result, int) {
        if (result <= 0) {
            prepareKeyTable(0);
        }
        if (done) {
            done(result);
        }
    });
}

// --- status and notifications ---------------------------------------------------------

void KeyTablePage::readStatus() {
    // One read at a time: a slow receiver must not gather them.
    if (!command_.isOpen() || statusPaused_ || statusReading_) {
        return;
    }
    statusReading_ = true;
    auto status = std::make_shared<std::array<uint8_t, 6>>();
    transfer(
        {},
        [status](link::CDeviceLink& l, std::stop_token) {
            if (!l.QueryReceiverLink()) {
                return link::kLinkUnreachable;
            }
            return l.ReadStatus(0, *status);
        },
        [this, status](int result) {
            statusReading_ = false;
            if (result != link::kLinkOk) {
                return;
            }
            (*status)[3] = command_.mode() == link::DeviceLinkMode::Receiver ? 1 : 0;
            status_ = *status;
            if (auto* power = powerPanel()) {
                power->ShowPower(batteryDisplay_);
                power->ShowPowerStatus(status_.data(), status_.size());
            }
            statusRead();
        });
}

void KeyTablePage::isReachable(std::function<void(bool)> then) {
    if (!command_.isOpen() || command_.mode() != link::DeviceLinkMode::Receiver) {
        if (then) {
            deliver([then] { then(false); });
        }
        return;
    }
    transfer(
        {},
        [](link::CDeviceLink& l, std::stop_token) {
            return l.QueryReceiverLink() ? link::kLinkOk : link::kLinkUnreachable;
        },
        [then](int result) {
            if (then) {
                then(result == link::kLinkOk);
            }
        });
}

void KeyTablePage::onNotification(uint16_t code, bool receiver) {
    if (code == 0x0401) {
        note("接收到自动添加设备的同步信息要求");
        // Posted because this runs on the reader thread, while Qt timers have to be started on the
        // thread that owns them.
        mailbox().post([this] { setDeviceTimer(timer::kResync, 50); });
        return;
    }
    if (code == 0x0402) {
        profilesChangedOnDevice();
        mailbox().post([this] { setDeviceTimer(timer::kResync, 50); });
        return;
    }
    // The kind sees profile-switch codes here too, before the page reacts to them.
    onDeviceEvent(code, receiver);
    const int high = code >> 8;
    if (code > 0x0402 && (high == 0x10 || high == 0x11)) {
        // The block copy and the page belong to the user-interface thread.
        mailbox().post([this, code, high] {
            if (!connected()) {
                return;
            }
            // Code 0x1123 selects profile 3 and passes on nibble 2; code 0x1005 selects profile 5
            // and carries no nibble. The connection is tested above, inside the posted work,
            // because it may have closed while that waited.
            activeProfile_ = code & 0x0F;
            if (high == 0x11) {
                onProfileNibble((code >> 4) & 0x0F);
            }
            refreshPage();
        });
    }
}

}  // namespace halvex::devices
