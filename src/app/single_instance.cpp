#include "app/single_instance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include "app/registered_messages.h"
#include "platform/trace.h"

namespace halvex::app {

namespace {

void note(const std::string& text) {
    trace::line(trace::Category::Ui, text);
}

}  // namespace

SingleInstance::SingleInstance() = default;

// The body runs before the members are destroyed, so the name and both paths are withdrawn while
// bus_ and devices_ still exist. The name goes first, the reverse of the order in acquire().
SingleInstance::~SingleInstance() {
    if (serviceRegistered_) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(QString::fromLatin1(kBusService));
        bus.unregisterObject(QString::fromLatin1(kBusPath));
        bus.unregisterObject(QString::fromLatin1(kDevicesPath));
    }
}

SingleInstance::Role SingleInstance::acquire(bool activateFirst) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        note("no session bus: single instance through a lock file");
        return acquireLockFile();
    }
    // The object is in place before the name, so a caller that sees the name finds it.
    auto object = std::make_unique<ProgramBus>();
    if (!bus.registerObject(
            QString::fromLatin1(kBusPath), object.get(),
            QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals)) {
        note("cannot export the bus object");
        return acquireLockFile();
    }
    auto devices = std::make_unique<DeviceBus>();
    const bool devicesExported = devices->exportOn(bus);
    if (!devicesExported) {
        note("cannot export the device interface");
    }
    if (bus.registerService(QString::fromLatin1(kBusService))) {
        serviceRegistered_ = true;
        bus_ = std::move(object);
        if (devicesExported) {
            devices_ = std::move(devices);
        }
        return Role::First;
    }
    bus.unregisterObject(QString::fromLatin1(kBusPath));
    bus.unregisterObject(QString::fromLatin1(kDevicesPath));
    if (!bus.interface()->isServiceRegistered(QString::fromLatin1(kBusService))) {
        note("cannot own the bus name: single instance through a lock file");
        return acquireLockFile();
    }
    if (!activateFirst) {
        note("another instance runs");
        return Role::Second;
    }
    note("another instance runs: asking it to come to the front");
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kBusService), QString::fromLatin1(kBusPath),
        QString::fromLatin1(kBusInterface), QStringLiteral("UWM_ACTIVATE_MSG"));
    call << qlonglong(0) << qlonglong(1);
    const QDBusMessage reply = bus.call(call, QDBus::Block, kActivateTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        note("activation not confirmed: " + reply.errorMessage().toStdString());
    }
    return Role::Second;
}

SingleInstance::Role SingleInstance::acquireLockFile() {
    const std::string folder = platform::InstanceLock::runtimeDirectory();
    // Appended rather than concatenated: GCC 12 warns falsely about the temporary.
    std::string name = kProductTitle;
    name += ".lock";
    switch (lock_.acquire(folder, name)) {
        case platform::InstanceLock::Result::Acquired:
            return Role::First;
        case platform::InstanceLock::Result::HeldElsewhere:
            // Without a bus there is no way to wake the other instance.
            note("another instance holds " + folder + "/" + kProductTitle + ".lock");
            return Role::Second;
        case platform::InstanceLock::Result::Unavailable:
            break;
    }
    note("no lock file possible: starting without a single-instance check");
    return Role::First;
}

}  // namespace halvex::app
