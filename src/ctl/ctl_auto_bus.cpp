#include "ctl/ctl_auto_bus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <memory>

#include "app/auto_profile_bus_api.h"
#include "app/device_bus_api.h"
#include "app/program_bus.h"
#include "ctl/ctl_auto.h"
#include "ctl/ctl_bus.h"

namespace halvex::ctl {

namespace {

constexpr int kCallTimeoutMs = 10000;
const QString kConnectionName = QStringLiteral("halvexctl-auto");

class BusAutoService : public AutoService {
public:
    BusAutoService(QDBusConnection bus, std::ostream& err) : bus_(std::move(bus)), err_(err) {}

    int devices(std::vector<std::string>& names) override {
        int status = kExitOk;
        const auto reply =
            call(app::kDevicesPath, app::kDevicesInterface, "ListDevices", {}, status);
        if (reply) {
            for (const auto& d : qdbus_cast<app::BusDeviceList>(reply->arguments().value(0))) {
                if (!d.profile.isEmpty()) {
                    names.push_back(d.device.toStdString());
                }
            }
        }
        return status;
    }
    int list(const std::string& device, Rules& rules) override {
        int status = kExitOk;
        const auto reply = autoCall("ListAutoRules", {QString::fromStdString(device)}, status);
        if (reply) {
            const QVariantList values = reply->arguments();
            for (const auto& r : qdbus_cast<app::BusAutoRuleList>(values.value(0))) {
                rules.rules.push_back({r.program.toStdString(), r.condition.toStdString(),
                                       r.profile.toStdString(), r.state.toStdString()});
            }
            rules.defaultProfile = values.value(1).toString().toStdString();
            rules.defaultState = values.value(2).toString().toStdString();
        }
        return status;
    }
    int add(const std::string& device, const AutoRequest& request) override {
        int status = kExitOk;
        autoCall(
            "AddAutoRule",
            {QString::fromStdString(device), QString::fromStdString(request.program),
             QString::fromStdString(request.condition), QString::fromStdString(request.profile)},
            status);
        return status;
    }
    int remove(const std::string& device, int position) override {
        int status = kExitOk;
        autoCall("RemoveAutoRule", {QString::fromStdString(device), position}, status);
        return status;
    }
    int setDefault(const std::string& device, const std::string& profile) override {
        int status = kExitOk;
        autoCall("SetAutoDefault",
                 {QString::fromStdString(device), QString::fromStdString(profile)}, status);
        return status;
    }

private:
    std::unique_ptr<QDBusMessage> autoCall(const char* method, const QVariantList& args,
                                           int& status) {
        return call(app::kAutoProfilesPath, app::kAutoProfilesInterface, method, args, status);
    }
    // The reply, or null after the error has been told; `status` is then the exit status.
    std::unique_ptr<QDBusMessage> call(const char* path, const char* interface, const char* method,
                                       const QVariantList& args, int& status) {
        QDBusMessage msg = QDBusMessage::createMethodCall(
            QString::fromLatin1(app::kBusService), QString::fromLatin1(path),
            QString::fromLatin1(interface), QString::fromLatin1(method));
        msg.setArguments(args);
        auto reply = std::make_unique<QDBusMessage>(bus_.call(msg, QDBus::Block, kCallTimeoutMs));
        if (reply->type() == QDBusMessage::ReplyMessage) {
            return reply;
        }
        const QString name = reply->errorName();
        err_ << "halvexctl: " << reply->errorMessage().toStdString() << '\n';
        if (name == QLatin1String(app::kErrorNoDevice)) {
            status = kExitNoDevice;
        } else if (name == QLatin1String("org.freedesktop.DBus.Error.InvalidArgs")) {
            status = kExitUsage;
        } else {
            status = kExitDeviceError;
        }
        return nullptr;
    }

    QDBusConnection bus_;
    std::ostream& err_;
};

}  // namespace

int runAutoThroughHalvex(const CtlOptions& options, std::ostream& out, std::ostream& err,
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
            app::registerAutoProfileBusTypes();
            BusAutoService service(bus, err);
            status = runAutoRequest(service, options, out, err);
        }
    }
    QDBusConnection::disconnectFromBus(kConnectionName);
    return status;
}

}  // namespace halvex::ctl
