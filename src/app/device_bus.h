// The device control interface on the session bus (org.halvex.UlvaroControlX.Devices at
// /org/halvex/UlvaroControlX/Devices, beside the registered messages): its members are
// the rows of the operation table (operation_table.h), answered by their handlers
// (operation_handlers.h), and its signals tell when devices arrive, leave or change
// profile. Devices are named by kind ("keyboard", "mouse", "mousepad", "headset", or the
// catalogue's "MousePad", "HD"; any case). Calls from other users are refused and every
// argument is checked against its row before the window's own code runs it.
#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QPointer>
#include <QString>

#include "app/device_bus_api.h"

namespace halvex::app {

class DeviceControl;

class DeviceBus : public QDBusVirtualObject {
    Q_OBJECT
public:
    explicit DeviceBus(QObject* parent = nullptr);

    // Where the calls go; until there is one they fail with NoDevice.
    void setControl(DeviceControl* control);
    // Serves the interface on `bus`, where its signals go too.
    bool exportOn(const QDBusConnection& bus);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    void handle(const QDBusMessage& message, const QDBusConnection& connection);
    void emitSignal(const char* member, const QVariantList& args);

    QPointer<DeviceControl> control_;
    QString busName_;  // the connection it serves, by name
};

}  // namespace halvex::app
