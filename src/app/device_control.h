// What other programs may do with the connected devices (the device interface on the
// session bus, and so halvexctl): list them, switch a device's profile, change its
// lighting, write its profile again. Every operation runs the code the window's own
// controls run. It also writes the profiles again after the computer wakes up and after
// a device comes back, and tells when devices arrive, leave or change profile.
#pragma once

#include <json/value.h>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "devices/lighting_change.h"

namespace halvex::devices {
class CTervalinUSBDevice;
}

namespace halvex::app {

class AutoProfile;
class CMainWnd;

class DeviceControl : public QObject {
    Q_OBJECT
public:
    // Failed: the device did not take what was written (it refused it, did not answer
    // or went away meanwhile); Busy: the device has too much waiting to take more now.
    enum class Result {
        Done,
        NoDevice,
        NotSupported,
        BadArgument,
        NoProfile,
        Asleep,
        Failed,
        Busy
    };
    struct Outcome {
        Result result = Result::Done;
        QString text;  // what went wrong, for the caller
        bool ok() const { return result == Result::Done; }
    };
    // How a change came out, once the device took it or did not; a refusal of the
    // arguments comes at once.
    using Reply = std::function<void(const Outcome& outcome)>;
    struct Device {
        int kind = -1;
        QString name;       // the kind name
        QString transport;  // "cable" or "receiver"
        int battery = -1;   // percent; -1 when none is reported
        QString profile;    // the current profile's name; "" without profiles
    };

    // A child of the window.
    explicit DeviceControl(CMainWnd& window);

    // The devices whose items the device list shows, in kind order.
    std::vector<Device> devices() const;
    // The names of the device's profiles in list order, and the current one's index.
    Outcome profiles(const QString& device, QStringList& names, int& current) const;
    void switchProfile(const QString& device, const QString& profileName, Reply reply);
    // When the device does not take the change the profile keeps what the device holds.
    void changeLighting(const QString& device, const devices::LightingChange& change, Reply reply);
    // Writes the device's current profile to it again.
    void apply(const QString& device, Reply reply);
    // The outcome of a link result of device `name`.
    static Outcome written(const QString& name, int linkResult);
    // The page of the connected device called `device` (its kind name or the name users
    // give it, any case); null with `outcome` saying why otherwise.
    devices::CTervalinUSBDevice* connectedPage(const QString& device, Outcome& outcome) const;
    // False while the computer goes to sleep: what would be written now is lost.
    bool awake() const;
    // The rules that switch the devices' profiles by themselves; null before the window's
    // initialisation.
    AutoProfile* autoProfile() const;
    static QString kindNameOf(int kind);

    // Hooks of the window.
    // The device list changed: arrivals and departures are told.
    void listChanged();
    // A profile became current on `page` (the window's profile switch).
    void profileSwitched(devices::CTervalinUSBDevice& page);
    // The link of kind `kind` closed: its profile as it is now is what it gets back when
    // it returns.
    void linkLost(int kind);
    // A device finished its first synchronisation after arriving.
    void firstSyncDone();
    // The computer woke up: every synchronised device gets its profile again.
    void resumed();

signals:
    void deviceArrived(const QString& device, const QString& transport);
    void deviceLeft(const QString& device);
    void profileChanged(const QString& device, const QString& profile);

private:
    // The page of a connected device by kind name (any case); fills `outcome` otherwise.
    devices::CTervalinUSBDevice* pageOf(const QString& device, Outcome& outcome) const;
    devices::CTervalinUSBDevice* writablePageOf(const QString& device, Outcome& outcome) const;
    QString currentProfileName(devices::CTervalinUSBDevice& page) const;
    void reapplyReturned();

    CMainWnd& window_;
    std::set<int> shown_;  // kinds whose items were shown when last looked
    // The profile file of a device that left, to be restored when it returns.
    struct Kept {
        std::string path;
        Json::Value document;
    };
    std::map<int, Kept> returning_;
};

}  // namespace halvex::app
