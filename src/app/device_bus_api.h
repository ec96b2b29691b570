// The device control interface on the session bus, as Halvex serves it and halvexctl
// calls it: names, the record ListDevices returns, and the errors.
#pragma once

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>

namespace halvex::app {

inline constexpr char kDevicesPath[] = "/org/halvex/UlvaroControlX/Devices";
inline constexpr char kDevicesInterface[] = "org.halvex.UlvaroControlX.Devices";

// Errors besides the bus's own org.freedesktop.DBus.Error.InvalidArgs and .AccessDenied.
inline constexpr char kErrorNoDevice[] = "org.halvex.UlvaroControlX.Error.NoDevice";
inline constexpr char kErrorNotSupported[] = "org.halvex.UlvaroControlX.Error.NotSupported";
inline constexpr char kErrorNoProfile[] = "org.halvex.UlvaroControlX.Error.NoProfile";
inline constexpr char kErrorAsleep[] = "org.halvex.UlvaroControlX.Error.Asleep";
// The device did not take what was written: the profile keeps what the device holds.
inline constexpr char kErrorFailed[] = "org.halvex.UlvaroControlX.Error.Failed";
// The device has too much waiting to take more now.
inline constexpr char kErrorBusy[] = "org.halvex.UlvaroControlX.Error.Busy";

// One connected device, "(ssis)": its kind name as the device list knows it ("keyboard",
// "mouse", "MousePad", "HD"), "cable" or "receiver", the battery in percent (-1 when
// it reports none) and the name of its current profile ("" for a kind without profiles).
struct BusDevice {
    QString device;
    QString transport;
    int battery = -1;
    QString profile;

    bool operator==(const BusDevice&) const = default;
};
using BusDeviceList = QList<BusDevice>;

QDBusArgument& operator<<(QDBusArgument& argument, const BusDevice& device);
const QDBusArgument& operator>>(const QDBusArgument& argument, BusDevice& device);

// Registers the record with QtDBus; call before the first call or export.
void registerDeviceBusTypes();

}  // namespace halvex::app

Q_DECLARE_METATYPE(halvex::app::BusDevice)
