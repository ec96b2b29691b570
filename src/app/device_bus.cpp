#include "app/device_bus.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include "app/bus_caller.h"
#include "app/device_control.h"
#include "platform/trace.h"

namespace halvex::app {

namespace {

void note(const std::string& text) {
    trace::line(trace::Category::Ui, "bus devices: " + text);
}

// Device names are short words; anything longer is cut before it is traced or echoed.
QString shown(const QString& text) {
    return text.left(64);
}

}  // namespace

DeviceBus::DeviceBus(QObject* parent) : QObject(parent) {
    registerDeviceBusTypes();
}

void DeviceBus::setControl(DeviceControl* control) {
    if (control_) {
        disconnect(control_, nullptr, this, nullptr);
    }
    control_ = control;
    if (control) {
        connect(control, &DeviceControl::deviceArrived, this, &DeviceBus::DeviceArrived);
        connect(control, &DeviceControl::deviceLeft, this, &DeviceBus::DeviceLeft);
        connect(control, &DeviceControl::profileChanged, this, &DeviceBus::ProfileChanged);
    }
}

DeviceControl* DeviceBus::admit(const char* member) {
    if (!admitCaller(*this, member)) {
        return nullptr;
    }
    if (!control_) {
        sendErrorReply(QString::fromLatin1(kErrorNoDevice),
                       QStringLiteral("the program is not ready for devices yet"));
        return nullptr;
    }
    note(member);
    return control_;
}

void DeviceBus::invalid(const QString& text) {
    if (calledFromDBus()) {
        sendErrorReply(QDBusError::InvalidArgs, text);
    }
}

namespace {

// The error a failed outcome is answered with: name and text.
std::pair<QString, QString> errorOf(const DeviceControl::Outcome& outcome) {
    using Result = DeviceControl::Result;
    const auto name = [](const char* error) { return QString::fromLatin1(error); };
    switch (outcome.result) {
        case Result::BadArgument:
            return {QDBusError::errorString(QDBusError::InvalidArgs), outcome.text};
        case Result::NoDevice:
            return {name(kErrorNoDevice), outcome.text};
        case Result::NotSupported:
            return {name(kErrorNotSupported), outcome.text};
        case Result::NoProfile:
            return {name(kErrorNoProfile), outcome.text};
        case Result::Asleep:
            return {name(kErrorAsleep), outcome.text};
        case Result::Failed:
            return {name(kErrorFailed), outcome.text};
        case Result::Busy:
            return {name(kErrorBusy), outcome.text};
        case Result::Done:
            break;
    }
    return {};
}

}  // namespace

template <typename Outcome>
void DeviceBus::answer(const Outcome& outcome) {
    if (outcome.ok() || !calledFromDBus()) {
        return;
    }
    const auto [name, text] = errorOf(outcome);
    sendErrorReply(name, text);
}

std::function<void(const DeviceControl::Outcome&)> DeviceBus::later() {
    if (!calledFromDBus()) {
        return [](const DeviceControl::Outcome&) {};
    }
    setDelayedReply(true);
    // The connection and the call, not this object: the answer may come after it went.
    return [bus = connection(), call = message()](const DeviceControl::Outcome& outcome) {
        if (outcome.ok()) {
            bus.send(call.createReply());
            return;
        }
        const auto [name, text] = errorOf(outcome);
        bus.send(call.createErrorReply(name, text));
    };
}

BusDeviceList DeviceBus::ListDevices() {
    BusDeviceList list;
    if (DeviceControl* control = admit("ListDevices")) {
        for (const auto& d : control->devices()) {
            list.push_back({d.name, d.transport, d.battery, d.profile});
        }
    }
    return list;
}

QStringList DeviceBus::ListProfiles(const QString& device, int& current) {
    QStringList names;
    current = -1;
    if (DeviceControl* control = admit("ListProfiles")) {
        answer(control->profiles(device, names, current));
    }
    return names;
}

void DeviceBus::SwitchProfile(const QString& device, const QString& profile) {
    if (DeviceControl* control = admit("SwitchProfile")) {
        if (profile.trimmed().isEmpty()) {
            invalid(QStringLiteral("no profile name given"));
            return;
        }
        control->switchProfile(device, profile, later());
    }
}

void DeviceBus::change(const char* member, const QString& device,
                       const devices::LightingChange& change) {
    if (DeviceControl* control = admit(member)) {
        control->changeLighting(device, change, later());
    }
}

void DeviceBus::SetEffect(const QString& device, int effect) {
    devices::LightingChange wanted;
    wanted.mode = effect;
    change("SetEffect", device, wanted);
}

void DeviceBus::SetBrightness(const QString& device, int level) {
    devices::LightingChange wanted;
    wanted.brightness = level;
    change("SetBrightness", device, wanted);
}

void DeviceBus::SetSpeed(const QString& device, int level) {
    devices::LightingChange wanted;
    wanted.speed = level;
    change("SetSpeed", device, wanted);
}

void DeviceBus::SetColour(const QString& device, const QString& colour) {
    const auto rgb = devices::ParseColour(colour.toStdString());
    if (!rgb) {
        if (admit("SetColour")) {
            invalid(QStringLiteral("colour \"%1\" is not RRGGBB").arg(shown(colour)));
        }
        return;
    }
    devices::LightingChange wanted;
    wanted.colour = rgb;
    change("SetColour", device, wanted);
}

void DeviceBus::SetLighting(const QString& device, int effect, int brightness, int speed,
                            const QString& colour) {
    devices::LightingChange wanted;
    // -1 keeps a value; other negative numbers are refused by the check of the change.
    const auto take = [](int value) { return value == -1 ? std::nullopt : std::optional(value); };
    wanted.mode = take(effect);
    wanted.brightness = take(brightness);
    wanted.speed = take(speed);
    if (!colour.isEmpty()) {
        wanted.colour = devices::ParseColour(colour.toStdString());
        if (!wanted.colour) {
            if (admit("SetLighting")) {
                invalid(QStringLiteral("colour \"%1\" is not RRGGBB").arg(shown(colour)));
            }
            return;
        }
    }
    change("SetLighting", device, wanted);
}

void DeviceBus::Apply(const QString& device) {
    if (DeviceControl* control = admit("Apply")) {
        control->apply(device, later());
    }
}

}  // namespace halvex::app
