#include "ctl/ctl_direct.h"

#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <optional>

#include "app/device_control.h"
#include "app/operation_handlers.h"
#include "app/startup.h"
#include "ctl/ctl_answer.h"
#include "ctl/ctl_devices.h"

namespace halvex::ctl {

namespace {

// A write through the window ends when the device has taken it or not; a device that
// stopped answering fails within its time-outs long before this.
constexpr int kWriteWaitMs = 120000;

// The window's device control, as the session bus hands calls to it.
class DirectService : public OperationService {
public:
    DirectService(app::DeviceControl& control, std::ostream& err) : control_(control), err_(err) {}

    int call(const app::ops::Operation& op, const std::string& device,
             const std::vector<app::ops::Value>& args, OperationAnswer& answer) override {
        struct Wait {
            std::optional<app::OperationAnswer> answer;
            QEventLoop loop;
        };
        app::OperationCall call;
        call.op = &op;
        call.device = QString::fromStdString(device);
        call.args = args;
        // Shared: an answer that comes after the wait gave up finds it still there.
        auto wait = std::make_shared<Wait>();
        app::runOperation(control_, call, [wait](const app::OperationAnswer& outcome) {
            wait->answer = outcome;
            wait->loop.quit();
        });
        if (!wait->answer) {
            QTimer::singleShot(kWriteWaitMs, &wait->loop, &QEventLoop::quit);
            wait->loop.exec();
        }
        if (!wait->answer) {
            err_ << "halvexctl: the device did not finish within " << kWriteWaitMs / 1000 << " s\n";
            return kExitDeviceError;
        }
        if (!wait->answer->outcome.ok()) {
            return told(wait->answer->outcome);
        }
        answer = answerOf(op, wait->answer->values);
        return kExitOk;
    }

private:
    // The exit status of an outcome, as halvexctl gives it for the bus's answers.
    int told(const app::DeviceControl::Outcome& outcome) {
        using Result = app::DeviceControl::Result;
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
    return runOperation(service, options, out, err);
}

}  // namespace halvex::ctl
