/*
 * Runs one device command inside this process. runDirectly starts the hidden program, waits for it
 * to settle, takes its device control and wraps that in a DirectService, which runDeviceCommand
 * then drives through the DeviceService interface. The service converts between the command line's
 * std::string values and the control's Qt types, and turns outcomes into exit statuses. Problems
 * are reported on the error stream the caller passes in.
 */
#include "ctl/ctl_direct.h"

#include "app/device_control.h"
#include "app/startup.h"
#include "ctl/ctl_devices.h"

namespace halvex::ctl {

namespace {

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
        // The status is kept while the list is copied, so names found before a failure still reach
        // the caller. Entries are appended; `names` is not cleared here.
        const int status = told(control_.profiles(QString::fromStdString(device), list, current));
        for (const QString& name : list) {
            names.push_back(name.toStdString());
        }
        return status;
    }
    int switchProfile(const std::string& device, const std::string& profile) override {
        return told(control_.switchProfile(QString::fromStdString(device),
                                           QString::fromStdString(profile)));
    }
    int setLighting(const std::string& device, const LightingRequest& request) override {
        devices::LightingChange change;
        // A negative request value means "leave unchanged" and becomes nullopt, while 0 is a real
        // setting: -1 gives no brightness change, 0 asks for brightness 0.
        const auto take = [](int value) { return value < 0 ? std::nullopt : std::optional(value); };
        change.mode = take(request.mode);
        change.brightness = take(request.brightness);
        change.speed = take(request.speed);
        if (!request.colour.empty()) {
            // A colour that does not parse ends the call here, before the control is asked to
            // change anything.
            change.colour = devices::ParseColour(request.colour);
            if (!change.colour) {
                err_ << "halvexctl: colour \"" << request.colour << "\" is not RRGGBB\n";
                return kExitUsage;
            }
        }
        return told(control_.changeLighting(QString::fromStdString(device), change));
    }
    int apply(const std::string& device) override {
        return told(control_.apply(QString::fromStdString(device)));
    }

private:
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
            case Result::Done:
                // These outcomes share the general device error below, so scripts see status 1 for
                // them.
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
    // Cleared first, so the caller can rely on the flag on each return path.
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
    // Running out of time is not fatal: the command goes on with the devices read so far, after a
    // notice.
    if (!program.settle(kDirectSettleTimeout)) {
        err << "halvexctl: the devices were not all read within " << kDirectSettleTimeout.count()
            << " s; going on with those that were\n";
    }
    app::DeviceControl* control = program.control();
    if (!control) {
        return kExitDeviceError;
    }
    // The service keeps references to the control and the stream, so it must not outlive
    // `program`, which is declared earlier and therefore destroyed later.
    DirectService service(*control, err);
    return runDeviceCommand(service, options, out, err);
}

}  // namespace halvex::ctl
