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
#include "ctl/ctl_devices.h"

namespace halvex::ctl {

namespace {

// A profile switch writes the whole key table; a device that stopped answering takes its
// time-outs on every part of it before the call is answered.
constexpr int kCallTimeoutMs = 60000;
// Names this connection within the process; connecting and disconnecting must use the same name.
const QString kConnectionName = QStringLiteral("halvexctl");

}  // namespace

// The session bus's address without starting one: a program that is not running
// cannot be on a bus that does not exist yet.
QString sessionBusAddress() {
    QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty()) {
        const QString socket = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus");
        // Without the first test an unset variable would leave the path "/bus". With
        // /run/user/1000 the address becomes "unix:path=/run/user/1000/bus".
        if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && QFileInfo::exists(socket)) {
            address = QStringLiteral("unix:path=") + socket;
        }
    }
    return address;
}

namespace {

// Shared by all methods of BusService. It keeps a reference to the error stream, which must
// outlive it.
class Client {
public:
    Client(QDBusConnection bus, std::ostream& err) : bus_(std::move(bus)), err_(err) {}

    // The reply, or null after the error has been told; `status` is then the exit status.
    std::unique_ptr<QDBusMessage> call(const char* method, const QVariantList& args, int& status) {
        // On success status is left untouched, so callers set it to kExitOk beforehand. The call
        // blocks without running an event loop.
        QDBusMessage msg = QDBusMessage::createMethodCall(
            QString::fromLatin1(app::kBusService), QString::fromLatin1(app::kDevicesPath),
            QString::fromLatin1(app::kDevicesInterface), QString::fromLatin1(method));
        msg.setArguments(args);
        auto reply = std::make_unique<QDBusMessage>(bus_.call(msg, QDBus::Block, kCallTimeoutMs));
        if (reply->type() == QDBusMessage::ReplyMessage) {
            return reply;
        }
        // A time-out or a lost connection also arrives as an error message, with a name QtDBus
        // supplies, and ends as kExitDeviceError. An unknown profile or an invalid argument counts
        // as wrong usage instead.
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

// The running Halvex's device interface.
class BusService : public DeviceService {
public:
    explicit BusService(Client& client) : client_(client) {}

    // Appends to devices without clearing it. A reply without arguments yields an invalid variant,
    // which casts to an empty list.
    int listDevices(std::vector<Device>& devices) override {
        int status = kExitOk;
        const auto reply = client_.call("ListDevices", {}, status);
        if (reply) {
            for (const auto& d : qdbus_cast<app::BusDeviceList>(reply->arguments().value(0))) {
                devices.push_back({d.device.toStdString(), d.profile.toStdString()});
            }
        }
        return status;
    }
    // The reply carries the names first and the current index second. On failure names and current
    // keep the values the caller gave them.
    int listProfiles(const std::string& device, std::vector<std::string>& names,
                     int& current) override {
        int status = kExitOk;
        const auto reply = client_.call("ListProfiles", {QString::fromStdString(device)}, status);
        if (reply) {
            for (const QString& name : reply->arguments().value(0).toStringList()) {
                names.push_back(name.toStdString());
            }
            current = reply->arguments().value(1).toInt();
        }
        return status;
    }
    int switchProfile(const std::string& device, const std::string& profile) override {
        int status = kExitOk;
        client_.call("SwitchProfile",
                     {QString::fromStdString(device), QString::fromStdString(profile)}, status);
        return status;
    }
    // The order and types of these arguments form the signature of the remote method, so they have
    // to change together with the service.
    int setLighting(const std::string& device, const LightingRequest& l) override {
        int status = kExitOk;
        client_.call("SetLighting",
                     {QString::fromStdString(device), l.mode, l.brightness, l.speed,
                      QString::fromStdString(l.colour)},
                     status);
        return status;
    }
    int apply(const std::string& device) override {
        int status = kExitOk;
        client_.call("Apply", {QString::fromStdString(device)}, status);
        return status;
    }

private:
    Client& client_;
};

}  // namespace

// The caller learns from reached whether Halvex was there at all: while it is false, nothing has
// been sent to a device and the status is kExitNoDevice. Once it is true, the status is that of
// the command itself.
int runThroughHalvex(const CtlOptions& options, std::ostream& out, std::ostream& err,
                     bool& reached) {
    reached = false;
    // QtDBus delivers replies through an application object.
    std::unique_ptr<QCoreApplication> application;
    // A process can have only one application object, so an existing one is used. Qt keeps
    // references to argc and argv, hence the statics.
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
        // The bus is asked whether the name has an owner before any call goes to it, so an absent
        // Halvex is not reported as a failed call.
        if (bus.isConnected() && bus.interface() &&
            bus.interface()->isServiceRegistered(QString::fromLatin1(app::kBusService))) {
            reached = true;
            // Must come before the first reply is read, as qdbus_cast needs the registered types
            // to unpack the device list.
            app::registerDeviceBusTypes();
            Client client(bus, err);
            BusService service(client);
            status = runDeviceCommand(service, options, out, err);
        }
    }
    // Stands after the block because bus and the copy inside client must be gone first; a
    // remaining QDBusConnection object would keep the connection open.
    QDBusConnection::disconnectFromBus(kConnectionName);
    return status;
}

}  // namespace halvex::ctl
