#include "app/sdk_devices.h"

#include <algorithm>

#include "app/device_control.h"
#include "app/main_wnd.h"
#include "cloud/cloud_api.h"
#include "devices/key_table_page.h"
#include "devices/keyboard_keys.h"
#include "link/catalogue.h"
#include "platform/trace.h"
#include "profile/key_codes.h"
#include "profile/profile_list.h"
#include "ui/skin/language_file.h"
#include "ui/skin/resource_manager.h"

namespace halvex::app {

namespace {

void note(const std::string& text) {
    trace::line(trace::Category::Lighting, "sdk: " + text);
}

QString kindName(int kind) {
    const std::string_view name = link::deviceKindTable()[static_cast<size_t>(kind)].kindName;
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// The names clients show: the catalogue's (its first rows are the kinds with lights but
// the headset, in kind order), and one for the headset, which has no entry.
std::string productName(int kind) {
    const auto& models = link::modelTable();
    if (link::deviceKindTable()[static_cast<size_t>(kind)].type != link::devtype::kHeadset &&
        static_cast<size_t>(kind) + 1 < models.size()) {
        return std::string(models[static_cast<size_t>(kind)].productName);
    }
    return "ControlX-Headset";
}

std::string kindText(int type) {
    switch (type) {
        case link::devtype::kKeyboard:
            return "keyboard";
        case link::devtype::kMouse:
            return "mouse";
        case link::devtype::kMousePad:
            return "mouse pad";
        default:
            return "headset";
    }
}

}  // namespace

SdkDevices::SdkDevices(CMainWnd& window) : window_(window) {
    const QString folder = ui::CResourceManager::GetInstance().GetResourcePath();
    if (!ui::readLanguageFile(folder + QStringLiteral("/lan_en.xml"), english_)) {
        note("no English texts in " + folder.toStdString() + ": names are language keys");
    }
}

std::string SdkDevices::english(const std::string& key) const {
    const auto it = english_.constFind(QString::fromStdString(key));
    return it == english_.constEnd() ? key : it->toStdString();
}

devices::CTervalinUSBDevice* SdkDevices::pageOf(int kind) const {
    devices::CTervalinUSBDevice* page = window_.devicePage(kind);
    // Read for the first time, with its lights and lists known.
    return page && page->synchronised() && page->commandLink().isOpen() ? page : nullptr;
}

std::string SdkDevices::locationOf(devices::CTervalinUSBDevice& page) const {
    link::CDeviceLink& link = page.commandLink();
    return (page.connection().receiverMode() ? link.receiverTransport() : link.directTransport())
        .devicePath();
}

sdk::DeviceFacts SdkDevices::factsOf(devices::CTervalinUSBDevice& page, int kind) const {
    sdk::DeviceFacts f;
    f.deviceType = link::deviceKindTable()[static_cast<size_t>(kind)].type;
    const bool receiver = page.connection().receiverMode();
    f.name = "Ulvaro " + productName(kind);
    f.vendor = "Ulvaro";
    f.description = "Ulvaro Control X " + kindText(f.deviceType) +
                    (receiver ? ", through its receiver" : ", by cable");
    link::CDeviceLink& link = page.commandLink();
    f.version = cloud::versionText(
        (receiver ? link.receiverTransport() : link.directTransport()).attributes().versionNumber,
        1);
    f.location = locationOf(page);
    for (const devices::LightMode& mode : page.lists().modes) {
        f.effects.push_back({english(mode.name), mode.visible, mode.code});
    }
    if (profile::CBasicProfiledata* data = page.basicProfile()) {
        f.light = data->ReadLightInfo();
    }
    f.ledCount = page.ledCount();
    f.keyLeds.fill(sdk::kNoKeyLed);
    if (f.deviceType == link::devtype::kKeyboard) {
        if (auto* keys = qobject_cast<devices::KeyTablePage*>(&page)) {
            const devices::KeyMaps maps = keys->keyMaps();
            std::copy_n(maps.led.begin(), std::min(maps.led.size(), f.keyLeds.size()),
                        f.keyLeds.begin());
        }
        const auto codes = devices::KeyboardDefaultCodes();
        f.keyNames.resize(sdk::kKeyboardKeyIds);
        for (size_t id = 0; id < f.keyNames.size() && id < codes.size(); ++id) {
            std::string name;
            for (const std::string_view key : profile::DisplayNameKeys(codes[id])) {
                name += (name.empty() ? "" : "+") + english(std::string(key));
            }
            f.keyNames[id] = name;
        }
    }
    return f;
}

bool SdkDevices::refresh() {
    std::vector<int> order;
    bool changed = false;
    DeviceControl* control = window_.deviceControl();
    for (const DeviceControl::Device& device :
         control ? control->devices() : std::vector<DeviceControl::Device>{}) {
        devices::CTervalinUSBDevice* page = pageOf(device.kind);
        if (!page || page->lists().modes.empty()) {
            continue;  // not read yet, or no lights
        }
        order.push_back(device.kind);
        const std::string location = locationOf(*page);
        const auto it = served_.find(device.kind);
        if (it != served_.end() && it->second.location == location) {
            continue;
        }
        Served served;
        served.location = location;
        served.described = sdk::DescribeDevice(factsOf(*page, device.kind), false);
        served.colours.assign(served.described.ledTargets.size(), sdk::Colour{});
        served.list.assign(static_cast<size_t>(std::max(page->ledCount(), 0)),
                           lighting::KeyColour{0, 0, 0, 255});
        served_[device.kind] = std::move(served);
        note(kindName(device.kind).toStdString() + " served at " + location);
        changed = true;
    }
    for (auto it = served_.begin(); it != served_.end();) {
        if (std::find(order.begin(), order.end(), it->first) == order.end()) {
            note(kindName(it->first).toStdString() + " no longer served");
            it = served_.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    changed = changed || order != order_;
    order_ = std::move(order);
    return changed;
}

void SdkDevices::releaseAll() {
    for (auto& [kind, served] : served_) {
        if (served.owner != 0) {
            served.owner = 0;
            if (devices::CTervalinUSBDevice* page = window_.devicePage(kind)) {
                page->stopDirect();
            }
        }
    }
    names_.clear();
}

const sdk::ControllerShape* SdkDevices::shape(int id) const {
    const auto it = served_.find(id);
    return it == served_.end() ? nullptr : &it->second.described.shape;
}

sdk::Controller SdkDevices::describe(int id) const {
    const auto it = served_.find(id);
    devices::CTervalinUSBDevice* page = pageOf(id);
    if (it == served_.end() || !page) {
        return {};
    }
    Served& served = it->second;
    sdk::DeviceController now = sdk::DescribeDevice(factsOf(*page, id), page->directActive());
    // The modes as they are now; the LEDs as when it came (they do not change).
    served.described.modePositions = now.modePositions;
    served.described.shape.modes = now.shape.modes;
    now.controller.colours = served.colours;
    return now.controller;
}

QString SdkDevices::clientName(SessionId session) const {
    const auto it = names_.find(session);
    return it != names_.end() && !it->second.isEmpty()
               ? it->second
               : QStringLiteral("SDK client %1").arg(session);
}

void SdkDevices::drive(SessionId session, int kind, Served& served) {
    devices::CTervalinUSBDevice* page = pageOf(kind);
    if (!page) {
        return;
    }
    served.owner = session;
    page->startDirect(clientName(session));
    page->setDirectColours(served.list);
}

void SdkDevices::setColours(SessionId session, int id, uint32_t first, sdk::ColourView colours) {
    const auto it = served_.find(id);
    if (it == served_.end()) {
        return;
    }
    Served& served = it->second;
    const std::vector<uint16_t>& targets = served.described.ledTargets;
    for (size_t i = 0; i < colours.size() && first + i < served.colours.size(); ++i) {
        const sdk::Colour c = colours[i];
        served.colours[first + i] = c;
        const uint16_t target = targets[first + i];
        if (target < served.list.size()) {
            served.list[target] = {c.red, c.green, c.blue, 255};
        }
    }
    devices::CTervalinUSBDevice* page = pageOf(id);
    if (!page || !page->directActive()) {
        return;  // kept for the direct mode; a firmware effect shows now
    }
    if (served.owner != session) {
        drive(session, id, served);  // the latest client to send colours drives it
        return;
    }
    page->setDirectColours(served.list);
}

void SdkDevices::setCustomMode(SessionId session, int id) {
    if (const auto it = served_.find(id); it != served_.end()) {
        drive(session, id, it->second);
    }
}

void SdkDevices::setMode(SessionId session, int id, uint32_t index, const sdk::Mode& values,
                         uint32_t version, bool) {
    const auto it = served_.find(id);
    devices::CTervalinUSBDevice* page = pageOf(id);
    if (it == served_.end() || !page || index >= it->second.described.modePositions.size()) {
        return;
    }
    Served& served = it->second;
    const int position = served.described.modePositions[index];
    if (position < 0) {
        drive(session, id, served);  // the direct mode
        return;
    }
    profile::CBasicProfiledata* data = page->basicProfile();
    if (!data || !window_.awake()) {
        note("a mode for the " + page->kindName() + " is not written now");
        return;
    }
    // The device's own effect again, and the one chosen as the lighting panel makes it:
    // written to the device, kept in the profile, and the end of synchronised lighting.
    served.owner = 0;
    page->stopDirect();
    const profile::LightInfoRecord light =
        sdk::LightingOfMode(link::deviceKindTable()[static_cast<size_t>(id)].type, position, values,
                            version, data->ReadLightInfo());
    page->commandLink().setSynchronisedLighting(false);
    note(clientName(session).toStdString() + " sets effect " + std::to_string(position) +
         " on the " + page->kindName());
    page->applyLightRecord(light, [name = page->kindName()](int result) {
        if (result != link::kLinkOk) {
            note("the " + name + " did not take the effect: " + std::to_string(result));
        }
    });
}

std::vector<std::string> SdkDevices::profileNames() const {
    std::vector<std::string> names;
    DeviceControl* control = window_.deviceControl();
    for (const int kind : order_) {
        QStringList own;
        int current = -1;
        if (!control || !control->profiles(kindName(kind), own, current).ok()) {
            continue;
        }
        for (const QString& name : own) {
            const std::string text = name.toStdString();
            if (std::none_of(names.begin(), names.end(), [&](const std::string& known) {
                    return profile::SameProfileName(known, text);
                })) {
                names.push_back(text);
            }
        }
    }
    return names;
}

void SdkDevices::loadProfile(SessionId session, const std::string& name) {
    DeviceControl* control = window_.deviceControl();
    if (!control) {
        return;
    }
    // Every device that has a profile of that name makes it current.
    for (const int kind : order_) {
        QStringList own;
        int current = -1;
        if (!control->profiles(kindName(kind), own, current).ok()) {
            continue;
        }
        const QString wanted = QString::fromStdString(name);
        if (std::none_of(own.begin(), own.end(), [&](const QString& n) {
                return profile::SameProfileName(n.toStdString(), name);
            })) {
            continue;
        }
        note(clientName(session).toStdString() + " loads profile \"" + name + "\" on the " +
             kindName(kind).toStdString());
        control->switchProfile(kindName(kind), wanted, [kind](const DeviceControl::Outcome& o) {
            if (!o.ok()) {
                note("profile of " + kindName(kind).toStdString() +
                     " not switched: " + o.text.toStdString());
            }
        });
    }
}

void SdkDevices::saveProfile(SessionId session, const std::string& name) {
    // The devices' profiles are made in their profile strips; the protocol (before
    // version 6) has no answer to say so, so the profile list stays as it was.
    note(clientName(session).toStdString() + ": saving profile \"" + name + "\" refused");
}

void SdkDevices::deleteProfile(SessionId session, const std::string& name) {
    note(clientName(session).toStdString() + ": deleting profile \"" + name + "\" refused");
}

void SdkDevices::clientNamed(SessionId session, const std::string& name) {
    names_[session] = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    for (auto& [kind, served] : served_) {
        if (served.owner == session) {
            if (devices::CTervalinUSBDevice* page = pageOf(kind)) {
                page->startDirect(clientName(session));  // renamed on the panel
            }
        }
    }
}

void SdkDevices::clientLeft(SessionId session) {
    for (auto& [kind, served] : served_) {
        if (served.owner == session) {
            served.owner = 0;
            if (devices::CTervalinUSBDevice* page = pageOf(kind)) {
                page->stopDirect();  // its own effect comes back
            }
        }
    }
    names_.erase(session);
}

}  // namespace halvex::app
