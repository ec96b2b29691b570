#include "ctl/ctl_bus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QFileInfo>
#include <memory>

#include "app/device_bus_api.h"
#include "app/program_bus.h"

namespace halvex::ctl {

namespace {

constexpr int kCallTimeoutMs = 15000;  // a profile switch writes the whole key table
const QString kConnectionName = QStringLiteral("halvexctl");

// The session bus's address without starting one: a program that is not running
// cannot be on a bus that does not exist yet.
QString sessionBusAddress() {
    QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty()) {
        const QString socket = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus");
        if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && QFileInfo::exists(socket)) {
            address = QStringLiteral("unix:path=") + socket;
        }
    }
    return address;
}

class Client {
public:
    Client(QDBusConnection bus, std::ostream& err) : bus_(std::move(bus)), err_(err) {}

    // The reply, or null after the error has been told; `status` is then the exit status.
    std::unique_ptr<QDBusMessage> call(const char* method, const QVariantList& args, int& status) {
        QDBusMessage msg = QDBusMessage::createMethodCall(
            QString::fromLatin1(app::kBusService), QString::fromLatin1(app::kDevicesPath),
            QString::fromLatin1(app::kDevicesInterface), QString::fromLatin1(method));
        msg.setArguments(args);
        auto reply = std::make_unique<QDBusMessage>(bus_.call(msg, QDBus::Block, kCallTimeoutMs));
        if (reply->type() == QDBusMessage::ReplyMessage) {
            return reply;
        }
        const QString name = reply->errorName();
        err_ << "halvexctl: " << reply->errorMessage().toStdString() << '\n';
        if (name == QLatin1String(app::kErrorNoDevice)) {
            status = kExitNoDevice;
        } else if (name == QLatin1String(app::kErrorNoProfile) ||
                   name == QLatin1String("org.freedesktop.DBus.Error.InvalidArgs")) {
            status = kExitUsage;
        } else {
            status = kExitDeviceError;
        }
        return nullptr;
    }

private:
    QDBusConnection bus_;
    std::ostream& err_;
};

// The devices the command acts on: the one named, or every connected one with profiles.
int selectDevices(Client& client, const CtlOptions& options, QStringList& devices,
                  std::ostream& err) {
    int status = kExitOk;
    const auto reply = client.call("ListDevices", {}, status);
    if (!reply) {
        return status;
    }
    const auto list = qdbus_cast<app::BusDeviceList>(reply->arguments().value(0));
    const QString wanted = QString::fromStdString(options.device);
    for (const auto& device : list) {
        if (wanted.isEmpty() ? !device.profile.isEmpty()
                             : device.device.compare(wanted, Qt::CaseInsensitive) == 0) {
            devices.push_back(device.device);
        }
    }
    if (devices.isEmpty()) {
        err << "halvexctl: "
            << (wanted.isEmpty() ? std::string("Halvex has no device with profiles connected")
                                 : "no connected device is called \"" + options.device + "\"")
            << '\n';
        return kExitNoDevice;
    }
    return kExitOk;
}

int runOn(Client& client, const CtlOptions& options, const QString& device, std::ostream& out) {
    int status = kExitOk;
    switch (options.command) {
        case Command::ProfileList: {
            const auto reply = client.call("ListProfiles", {device}, status);
            if (reply) {
                const QStringList names = reply->arguments().value(0).toStringList();
                const int current = reply->arguments().value(1).toInt();
                for (int i = 0; i < names.size(); ++i) {
                    out << device.toStdString() << '\t' << names[i].toStdString() << '\t'
                        << (i == current ? "current" : "-") << '\n';
                }
            }
            return status;
        }
        case Command::ProfileSwitch:
            client.call("SwitchProfile", {device, QString::fromStdString(options.profile)}, status);
            return status;
        case Command::LightingSet: {
            const LightingRequest& l = options.lighting;
            client.call("SetLighting",
                        {device, l.mode, l.brightness, l.speed, QString::fromStdString(l.colour)},
                        status);
            return status;
        }
        case Command::Apply:
            client.call("Apply", {device}, status);
            return status;
        default:
            return kExitUsage;
    }
}

}  // namespace

int runThroughHalvex(const CtlOptions& options, std::ostream& out, std::ostream& err,
                     bool& reached) {
    reached = false;
    // QtDBus delivers replies through an application object.
    std::unique_ptr<QCoreApplication> application;
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "halvexctl";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    const QString address = sessionBusAddress();
    if (address.isEmpty()) {
        return kExitNoDevice;
    }
    int status = kExitNoDevice;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, kConnectionName);
        if (bus.isConnected() && bus.interface() &&
            bus.interface()->isServiceRegistered(QString::fromLatin1(app::kBusService))) {
            reached = true;
            app::registerDeviceBusTypes();
            Client client(bus, err);
            QStringList devices;
            status = selectDevices(client, options, devices, err);
            for (const QString& device : devices) {
                if (const int result = runOn(client, options, device, out); result != kExitOk) {
                    status = result;
                }
            }
        }
    }
    QDBusConnection::disconnectFromBus(kConnectionName);
    return status;
}

}  // namespace halvex::ctl
