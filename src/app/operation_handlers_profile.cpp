// Handlers of the device list, the profiles and Apply.
#include "app/device_bus_api.h"
#include "app/operation_handlers.h"

namespace halvex::app {

namespace {

DeviceControl::Reply told(const OperationReply& reply) {
    return [reply](const DeviceControl::Outcome& outcome) { answerWith(reply, outcome); };
}

void listDevices(DeviceControl& control, const OperationCall&, const OperationReply& reply) {
    BusDeviceList list;
    for (const auto& d : control.devices()) {
        list.push_back({d.name, d.transport, d.battery, d.profile});
    }
    reply({{}, {QVariant::fromValue(list)}});
}

void listProfiles(DeviceControl& control, const OperationCall& call, const OperationReply& reply) {
    QStringList names;
    int current = -1;
    const DeviceControl::Outcome outcome = control.profiles(call.device, names, current);
    reply({outcome, {names, current}});
}

void switchProfile(DeviceControl& control, const OperationCall& call, const OperationReply& reply) {
    const QString name = QString::fromStdString(call.text(0));
    if (name.trimmed().isEmpty()) {
        refuse(reply, DeviceControl::Result::BadArgument, QStringLiteral("no profile name given"));
        return;
    }
    control.switchProfile(call.device, name, told(reply));
}

void apply(DeviceControl& control, const OperationCall& call, const OperationReply& reply) {
    control.apply(call.device, told(reply));
}

constexpr HandlerRow kHandlers[] = {
    {"ListDevices", listDevices},
    {"ListProfiles", listProfiles},
    {"SwitchProfile", switchProfile},
    {"Apply", apply},
};

}  // namespace

std::span<const HandlerRow> profileHandlers() {
    return kHandlers;
}

}  // namespace halvex::app
