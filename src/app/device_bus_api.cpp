#include "app/device_bus_api.h"

#include <QDBusMetaType>
#include <QVariantMap>

namespace halvex::app {

QDBusArgument& operator<<(QDBusArgument& argument, const BusDevice& device) {
    argument.beginStructure();
    argument << device.device << device.transport << device.battery << device.profile;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, BusDevice& device) {
    argument.beginStructure();
    argument >> device.device >> device.transport >> device.battery >> device.profile;
    argument.endStructure();
    return argument;
}

void registerDeviceBusTypes() {
    qDBusRegisterMetaType<BusDevice>();
    qDBusRegisterMetaType<BusDeviceList>();
    qDBusRegisterMetaType<QList<QVariantMap>>();
    qDBusRegisterMetaType<QList<int>>();
}

}  // namespace halvex::app
