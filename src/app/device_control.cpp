#include "app/device_control.h"

#include <QTimer>

#include "app/main_wnd.h"
#include "app/operation_table.h"
#include "devices/key_table_page.h"
#include "devices/transfer_queue.h"
#include "link/catalogue.h"
#include "platform/trace.h"
#include "profile/file_limits.h"
#include "profile/json_file.h"
#include "profile/profile_list.h"

namespace halvex::app {

namespace {

void note(const std::string& text) {
    trace::line(trace::Category::Ui, "control: " + text);
}

QString kindName(int kind) {
    // The kind is used as an index without a check, so it must be a valid row of the table. The
    // length is passed along because a string_view need not end in a null character.
    const std::string_view name = link::deviceKindTable()[static_cast<size_t>(kind)].kindName;
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

DeviceControl::Outcome failed(DeviceControl::Result result, QString text) {
    return {result, std::move(text)};
}

}  // namespace

DeviceControl* CMainWnd::deviceControl() const {
    return control_.data();
}

DeviceControl::DeviceControl(CMainWnd& window) : QObject(&window), window_(window) {}

std::vector<DeviceControl::Device> DeviceControl::devices() const {
    std::vector<Device> list;
    const DeviceList* items = window_.deviceList();
    for (int kind = 0; items && kind < static_cast<int>(link::kDeviceKindCount); ++kind) {
        const auto* item = items->item(kind);
        const devices::DeviceConnection* connection = window_.device(kind);
        if (!item || !item->IsConnected() || !connection) {
            continue;
        }
        Device device;
        device.kind = kind;
        device.name = kindName(kind);
        device.transport =
            connection->receiverMode() ? QStringLiteral("receiver") : QStringLiteral("cable");
        if (auto* page = qobject_cast<devices::KeyTablePage*>(window_.devicePage(kind))) {
            // A status is read only from devices with a battery; all zero means none yet.
            const auto& status = page->status();
            if (status[0] != 0 || status[1] != 0) {
                device.battery = status[0];
            }
        }
        if (devices::CTervalinUSBDevice* page = window_.devicePage(kind)) {
            device.profile = currentProfileName(*page);
        }
        list.push_back(device);
    }
    return list;
}

QString DeviceControl::currentProfileName(devices::CTervalinUSBDevice& page) const {
    const panels::CDeviceProfileUI* panel = page.profilePanel();
    if (!panel) {
        return {};
    }
    // Matching by UUID keeps entries apart even if they share a name; without a match the name is
    // empty.
    const std::string uuid = panel->GetCurrentUUID();
    for (const auto& entry : panel->model().Entries()) {
        if (entry.uuid == uuid) {
            return QString::fromStdString(entry.name);
        }
    }
    return {};
}

QString DeviceControl::kindNameOf(int kind) {
    return kindName(kind);
}

bool DeviceControl::awake() const {
    return window_.awake();
}

AutoProfile* DeviceControl::autoProfile() const {
    return window_.autoProfile();
}

devices::CTervalinUSBDevice* DeviceControl::connectedPage(const QString& device,
                                                          Outcome& outcome) const {
    const int kind = ops::kindOfName(device.toStdString());
    for (const Device& d : devices()) {
        if (d.kind == kind) {
            if (devices::CTervalinUSBDevice* page = window_.devicePage(d.kind)) {
                return page;
            }
        }
    }
    outcome = failed(Result::NoDevice,
                     QStringLiteral("no connected device is called \"%1\"").arg(device.left(64)));
    return nullptr;
}

devices::CTervalinUSBDevice* DeviceControl::pageOf(const QString& device, Outcome& outcome) const {
    devices::CTervalinUSBDevice* page = connectedPage(device, outcome);
    if (page && !page->profilePanel()) {
        outcome = failed(
            Result::NotSupported,
            QStringLiteral("%1 has no profiles in this version").arg(kindName(page->kindRow())));
        return nullptr;
    }
    return page;
}

devices::CTervalinUSBDevice* DeviceControl::writablePageOf(const QString& device,
                                                           Outcome& outcome) const {
    devices::CTervalinUSBDevice* page = pageOf(device, outcome);
    if (page && !window_.awake()) {
        // What would be written now is lost with the sleep; waking writes the profile.
        outcome = failed(Result::Asleep, QStringLiteral("the computer is going to sleep"));
        return nullptr;
    }
    return page;
}

DeviceControl::Outcome DeviceControl::profiles(const QString& device, QStringList& names,
                                               int& current) const {
    Outcome outcome;
    devices::CTervalinUSBDevice* page = pageOf(device, outcome);
    // The outputs are reset before the early return, so a failed lookup leaves no old contents in
    // them.
    names.clear();
    current = -1;
    if (!page) {
        return outcome;
    }
    const panels::CDeviceProfileUI* panel = page->profilePanel();
    const std::string uuid = panel->GetCurrentUUID();
    for (const auto& entry : panel->model().Entries()) {
        if (entry.uuid == uuid) {
            // Taken before the push, so the size is the index of this very entry: 0 for the first
            // one.
            current = static_cast<int>(names.size());
        }
        names.push_back(QString::fromStdString(entry.name));
    }
    return outcome;
}

DeviceControl::Outcome DeviceControl::written(const QString& name, int linkResult) {
    switch (linkResult) {
        case link::kLinkOk:
            return {};
        case devices::kNotConnected:
            return failed(Result::NoDevice, QStringLiteral("the %1 is not connected").arg(name));
        case devices::kTransferRefused:
            return failed(Result::Busy,
                          QStringLiteral("the %1 has too much waiting; try again").arg(name));
        case link::kLinkUnreachable:
            return failed(Result::Failed,
                          QStringLiteral("the %1 is out of its receiver's reach").arg(name));
        case link::kLinkStatusFF:
        case link::kLinkStatusFE:
            return failed(Result::Failed,
                          QStringLiteral("the %1 refused the write (status 0x%2)")
                              .arg(name, linkResult == link::kLinkStatusFF ? QStringLiteral("FF")
                                                                           : QStringLiteral("FE")));
        case link::kLinkNoReply:
            return failed(Result::Failed, QStringLiteral("the %1 did not answer").arg(name));
        default:
            return failed(
                Result::Failed,
                QStringLiteral("the write to the %1 failed (%2)").arg(name).arg(linkResult));
    }
}

void DeviceControl::switchProfile(const QString& device, const QString& profileName, Reply reply) {
    Outcome outcome;
    devices::CTervalinUSBDevice* page = writablePageOf(device, outcome);
    if (!page) {
        reply(outcome);
        return;
    }
    const std::string wanted = profileName.toStdString();
    const auto& entries = page->profilePanel()->model().Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].usable && profile::SameProfileName(entries[i].name, wanted)) {
            note("switch " + page->kindName() + " to " + entries[i].name);
            const QString name = kindName(page->kindRow());
            const bool switched = window_.switchProfileOf(
                *page, static_cast<int>(i),
                [reply, name](int result) { reply(written(name, result)); });
            if (!switched) {
                reply(failed(Result::NoProfile,
                             QStringLiteral("the profile could not be made current")));
            }
            return;
        }
    }
    reply(failed(Result::NoProfile, QStringLiteral("%1 has no profile called \"%2\"")
                                        .arg(kindName(page->kindRow()), profileName.left(64))));
}

void DeviceControl::changeLighting(const QString& device, const devices::LightingChange& change,
                                   Reply reply) {
    Outcome outcome;
    devices::CTervalinUSBDevice* page = writablePageOf(device, outcome);
    if (!page) {
        reply(outcome);
        return;
    }
    // Every kind whose profile holds a lighting record and whose page lists its effects.
    if (!page->basicProfile() || page->lists().modes.empty()) {
        reply(failed(Result::NotSupported, QStringLiteral("no lighting control for this device")));
        return;
    }
    if (change.empty()) {
        reply(failed(Result::BadArgument, QStringLiteral("nothing to change")));
        return;
    }
    if (const std::string error = devices::CheckLightingChange(change, page->lists());
        !error.empty()) {
        reply(failed(Result::BadArgument, QString::fromStdString(error)));
        return;
    }
    // As a lighting change in the window: the device leaves synchronised lighting.
    page->commandLink().setSynchronisedLighting(false);
    const QString name = kindName(page->kindRow());
    page->applyLightRecord(
        devices::WithLightingChange(page->basicProfile()->ReadLightInfo(), change),
        [reply, name](int result) { reply(written(name, result)); });
}

void DeviceControl::apply(const QString& device, Reply reply) {
    Outcome outcome;
    devices::CTervalinUSBDevice* page = writablePageOf(device, outcome);
    if (!page) {
        reply(outcome);
        return;
    }
    const QString name = kindName(page->kindRow());
    window_.applyCurrentProfile(*page, [reply, name](int result) { reply(written(name, result)); });
}

void DeviceControl::listChanged() {
    // With 0 and 1 announced before and 1 and 2 connected now, 0 is reported as left and then 2 as
    // arrived. A kind in both sets raises no signal, even when its transport differs.
    std::set<int> shown;
    std::map<int, QString> transports;
    for (const Device& d : devices()) {
        shown.insert(d.kind);
        transports[d.kind] = d.transport;
    }
    for (const int kind : shown_) {
        if (!shown.count(kind)) {
            emit deviceLeft(kindName(kind));
        }
    }
    for (const int kind : shown) {
        if (!shown_.count(kind)) {
            emit deviceArrived(kindName(kind), transports[kind]);
        }
    }
    // Replaced only after both loops, as they compare against the previous set.
    shown_ = std::move(shown);
}

void DeviceControl::profileSwitched(devices::CTervalinUSBDevice& page) {
    // The name is looked up through the panel's current UUID, so this must be called after the
    // switch has taken effect.
    emit profileChanged(kindName(page.kindRow()), currentProfileName(page));
}

void DeviceControl::linkLost(int kind) {
    devices::CTervalinUSBDevice* page = window_.devicePage(kind);
    if (!page || !page->profilePanel()) {
        return;
    }
    // As saved: a change still on its way to the device is lost with it, and put back.
    const std::string path = page->profileName();
    Json::Value document =
        path.empty() ? Json::Value() : profile::ReadJsonFile(path, profile::limits::kProfile);
    if (document.isObject()) {
        returning_[kind] = {path, std::move(document)};
    }
}

void DeviceControl::firstSyncDone() {
    // Called from inside the device's synchronisation: the writes come after it.
    if (!returning_.empty()) {
        // The zero timer fires from the event loop once the running synchronisation has returned
        // to it.
        QTimer::singleShot(0, this, &DeviceControl::reapplyReturned);
    }
}

void DeviceControl::reapplyReturned() {
    for (auto it = returning_.begin(); it != returning_.end();) {
        devices::CTervalinUSBDevice* page = window_.devicePage(it->first);
        if (!page || !page->synchronised() || !page->commandLink().isOpen()) {
            ++it;
            continue;
        }
        // The first synchronisation took the device's settings into the profile; the
        // profile as it was when the device left wins.
        if (page->profileName() == it->second.path &&
            profile::WriteJsonFile(it->second.document, it->second.path)) {
            page->loadProfile();
            page->refreshPage();
        }
        note("writing the profile of returning " + page->kindName());
        window_.applyCurrentProfile(*page, [](int) {});
        it = returning_.erase(it);
    }
}

void DeviceControl::resumed() {
    for (int kind = 0; kind < static_cast<int>(link::kDeviceKindCount); ++kind) {
        devices::CTervalinUSBDevice* page = window_.devicePage(kind);
        if (page && page->profilePanel() && page->synchronised() && page->commandLink().isOpen()) {
            note("writing the profile of " + page->kindName() + " after the sleep");
            window_.applyCurrentProfile(*page, [](int) {});
        }
    }
}

}  // namespace halvex::app
