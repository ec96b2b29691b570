// The device control interface on the session bus (org.halvex.UlvaroControlX.Devices at
// /org/halvex/UlvaroControlX/Devices, beside the registered messages): list the connected
// devices, switch a device's profile, change its lighting, write its profile again, and
// signals when devices arrive, leave or change profile. Devices are named by their kind
// name ("keyboard", "mouse", ...; any case). Calls from other users are refused and
// every argument is checked before the window's own code runs it.
#pragma once

#include <QDBusContext>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include "app/device_bus_api.h"
#include "app/device_control.h"
#include "devices/lighting_change.h"

namespace halvex::app {

class DeviceControl;

class DeviceBus : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.halvex.UlvaroControlX.Devices")
public:
    explicit DeviceBus(QObject* parent = nullptr);

    // Where the calls go; until there is one they fail with NoDevice.
    void setControl(DeviceControl* control);

public slots:
    // (device, transport, battery, profile) of each connected device.
    Q_SCRIPTABLE halvex::app::BusDeviceList ListDevices();
    // The device's profile names in list order; `current` is the current one's index.
    Q_SCRIPTABLE QStringList ListProfiles(const QString& device, int& current);
    Q_SCRIPTABLE void SwitchProfile(const QString& device, const QString& profile);
    // `effect` is the position in the device's effect list; levels go from 0 to 4;
    // colours are "RRGGBB".
    Q_SCRIPTABLE void SetEffect(const QString& device, int effect);
    Q_SCRIPTABLE void SetBrightness(const QString& device, int level);
    Q_SCRIPTABLE void SetSpeed(const QString& device, int level);
    Q_SCRIPTABLE void SetColour(const QString& device, const QString& colour);
    // Several at once, written once: -1 (or "" for the colour) leaves a value as it is.
    Q_SCRIPTABLE void SetLighting(const QString& device, int effect, int brightness, int speed,
                                  const QString& colour);
    // Writes the device's current profile to it again (settings, macros, key table).
    Q_SCRIPTABLE void Apply(const QString& device);

signals:
    Q_SCRIPTABLE void DeviceArrived(const QString& device, const QString& transport);
    Q_SCRIPTABLE void DeviceLeft(const QString& device);
    Q_SCRIPTABLE void ProfileChanged(const QString& device, const QString& profile);

private:
    // The control, for a caller of the program's own user; otherwise the call has been
    // answered with an error.
    DeviceControl* admit(const char* member);
    void change(const char* member, const QString& device, const devices::LightingChange& change);
    // Answers the call with the error of a failed outcome.
    template <typename Outcome>
    void answer(const Outcome& outcome);
    // For a call whose answer comes once the device has taken the change or not: the
    // answer to send then (also when this object has gone by then).
    std::function<void(const DeviceControl::Outcome&)> later();
    void invalid(const QString& text);

    QPointer<DeviceControl> control_;
};

}  // namespace halvex::app
