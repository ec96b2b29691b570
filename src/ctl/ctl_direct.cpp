#include "ctl/ctl_direct.h"

#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <optional>

#include "app/device_control.h"
#include "app/startup.h"
#include "ctl/ctl_devices.h"

namespace halvex::ctl {

namespace {

// A write through the window ends when the device has taken it or not; a device that
// stopped answering fails within its time-outs long before this.
constexpr int kWriteWaitMs = 120000;

// The window's device control, as the session bus hands calls to it.
class DirectService : public DeviceService {
public:
    DirectService(app::DeviceControl& control, std::ostream& err) : control_(control), err_(err) {}

    int listDevices(std::vector<Device>& devices) override {
        for (const auto& d : control_.devices()) {
            devices.push_back({d.name.toStdString(), d.profile.toStdString()});
        }
        return kExitOk;
    }
    int listProfiles(const std::string& device, std::vector<std::string>& names,
                     int& current) override {
        QStringList list;
        const int status = told(control_.profiles(QString::fromStdString(device), list, current));
        for (const QString& name : list) {
            names.push_back(name.toStdString());
        }
        return status;
    }
    int switchProfile(const std::string& device, const std::string& profile) override {
        return waited([&](const app::DeviceControl::Reply& reply) {
            control_.switchProfile(QString::fromStdString(device), QString::fromStdString(profile),
                                   reply);
        });
    }
    int setLighting(const std::string& device, const LightingRequest& request) override {
        devices::LightingChange change;
        const auto take = [](int value) { return value < 0 ? std::nullopt : std::optional(value); };
        change.mode = take(request.mode);
        change.brightness = take(request.brightness);
        change.speed = take(request.speed);
        if (!request.colour.empty()) {
            change.colour = devices::ParseColour(request.colour);
            if (!change.colour) {
                err_ << "halvexctl: colour \"" << request.colour << "\" is not RRGGBB\n";
                return kExitUsage;
            }
        }
        return waited([&](const app::DeviceControl::Reply& reply) {
            control_.changeLighting(QString::fromStdString(device), change, reply);
        });
    }
    int apply(const std::string& device) override {
        return waited([&](const app::DeviceControl::Reply& reply) {
            control_.apply(QString::fromStdString(device), reply);
        });
    }

private:
    // Makes the call and runs the window until its outcome comes.
    template <typename Call>
    int waited(const Call& call) {
        struct Wait {
            std::optional<app::DeviceControl::Outcome> outcome;
            QEventLoop loop;
        };
        // Shared: an answer that comes after the wait gave up finds it still there.
        auto wait = std::make_shared<Wait>();
        call([wait](const app::DeviceControl::Outcome& outcome) {
            wait->outcome = outcome;
            wait->loop.quit();
        });
        if (!wait->outcome) {
            QTimer::singleShot(kWriteWaitMs, &wait->loop, &QEventLoop::quit);
            wait->loop.exec();
        }
        if (!wait->outcome) {
            err_ << "halvexctl: the device did not finish within " << kWriteWaitMs / 1000 << " s\n";
            return kExitDeviceError;
        }
        return told(*wait->outcome);
    }

    // The exit status of an outcome, as halvexctl gives it for the bus's answers.
    int told(const app::DeviceControl::Outcome& outcome) {
        using Result = app::DeviceControl::Result;
        if (outcome.ok()) {
            return kExitOk;
        }
        err_ << "halvexctl: " << outcome.text.toStdString() << '\n';
        switch (outcome.result) {
            case Result::NoDevice:
                return kExitNoDevice;
            case Result::BadArgument:
            case Result::NoProfile:
                return kExitUsage;
            case Result::NotSupported:
            case Result::Asleep:
            case Result::Failed:
            case Result::Busy:
            case Result::Done:
                break;
        }
        return kExitDeviceError;
    }

    app::DeviceControl& control_;
    std::ostream& err_;
};

}  // namespace

int runDirectly(const CtlOptions& options, std::ostream& out, std::ostream& err,
                bool& otherInstance) {
    otherInstance = false;
    app::HiddenProgram program;
    switch (program.start(err)) {
        case app::HiddenProgram::Start::OtherInstance:
            otherInstance = true;
            return kExitNoDevice;
        case app::HiddenProgram::Start::Failed:
            return kExitDeviceError;
        case app::HiddenProgram::Start::Ready:
            break;
    }
    if (!program.settle(kDirectSettleTimeout)) {
        err << "halvexctl: the devices were not all read within " << kDirectSettleTimeout.count()
            << " s; going on with those that were\n";
    }
    app::DeviceControl* control = program.control();
    if (!control) {
        return kExitDeviceError;
    }
    DirectService service(*control, err);
    return runDeviceCommand(service, options, out, err);
}

}  // namespace halvex::ctl
