// Handlers of the device list, the profiles, Apply and the rules that switch profiles by
// themselves.
#include "app/auto_profile.h"
#include "app/device_bus_api.h"
#include "app/operation_handlers.h"

namespace halvex::app {

namespace {

using Result = DeviceControl::Result;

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
        refuse(reply, Result::BadArgument, QStringLiteral("no profile name given"));
        return;
    }
    control.switchProfile(call.device, name, told(reply));
}

void apply(DeviceControl& control, const OperationCall& call, const OperationReply& reply) {
    control.apply(call.device, told(reply));
}

QString userName(int kind) {
    const std::string_view name = ops::userNameOfKind(kind);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// The program's rules and the kind row of the device the call names, connected or not;
// null after `reply` heard why.
AutoProfile* rulesFor(DeviceControl& control, const OperationCall& call,
                      const OperationReply& reply, int& kind) {
    kind = ops::kindOfName(call.device.toStdString());
    if (kind < 0 || !ops::serves(*call.op, kind)) {
        refuse(reply, Result::NoDevice,
               QStringLiteral("no device is called \"%1\"").arg(call.device.left(64)));
        return nullptr;
    }
    AutoProfile* rules = control.autoProfile();
    if (!rules) {
        refuse(reply, Result::NoDevice, QStringLiteral("the program is not ready for devices yet"));
    }
    return rules;
}

// Keeps the kind's rules; false after `reply` heard why not.
bool keep(AutoProfile& target, int kind, const profile::AutoRules& rules,
          const OperationReply& reply) {
    QString error;
    switch (target.setRules(kind, rules, error)) {
        case AutoProfile::Keep::Kept:
            return true;
        case AutoProfile::Keep::Refused:
            refuse(reply, Result::BadArgument, error);
            return false;
        case AutoProfile::Keep::NotSaved:
            refuse(reply, Result::Failed, error);
            return false;
    }
    return false;
}

// "missing": the device has no profile of the name; "unavailable": a focus rule where the
// focus cannot be told. A program that watches nothing (halvexctl's run of the window)
// cannot tell what the desktop offers, so it does not call focus rules unavailable.
QString stateOf(const AutoProfile& target, int kind, const profile::AutoRule& rule) {
    if (!target.profileExists(kind, rule.profile)) {
        return QStringLiteral("missing");
    }
    if (rule.condition == profile::AutoCondition::Focus && target.active() &&
        !target.focusAvailable()) {
        return QStringLiteral("unavailable");
    }
    return QStringLiteral("ok");
}

void listAutoRules(DeviceControl& control, const OperationCall& call, const OperationReply& reply) {
    int kind = -1;
    AutoProfile* target = rulesFor(control, call, reply, kind);
    if (!target) {
        return;
    }
    if (const QString why = target->takeRefusal(kind); !why.isEmpty()) {
        refuse(reply, Result::Failed, why);
        return;
    }
    const profile::AutoRules& rules = target->rules(kind);
    OperationRows rows;
    for (size_t i = 0; i < rules.rules.size(); ++i) {
        const profile::AutoRule& rule = rules.rules[i];
        const std::string_view condition = profile::ConditionName(rule.condition);
        rows.push_back({{QStringLiteral("rule"), static_cast<int>(i + 1)},
                        {QStringLiteral("program"), QString::fromStdString(rule.program)},
                        {QStringLiteral("condition"), QString::fromUtf8(condition.data())},
                        {QStringLiteral("profile"), QString::fromStdString(rule.profile)},
                        {QStringLiteral("state"), stateOf(*target, kind, rule)}});
    }
    const std::string& back = rules.defaultProfile;
    const bool found = back.empty() || target->profileExists(kind, back);
    rows.push_back(
        {{QStringLiteral("rule"), QStringLiteral("default")},
         {QStringLiteral("program"), QStringLiteral("-")},
         {QStringLiteral("condition"), QStringLiteral("-")},
         {QStringLiteral("profile"),
          back.empty() ? QStringLiteral("-") : QString::fromStdString(back)},
         {QStringLiteral("state"), found ? QStringLiteral("ok") : QStringLiteral("missing")}});
    answerRows(reply, rows);
}

void addAutoRule(DeviceControl& control, const OperationCall& call, const OperationReply& reply) {
    int kind = -1;
    AutoProfile* target = rulesFor(control, call, reply, kind);
    if (!target) {
        return;
    }
    profile::AutoRules rules = target->rules(kind);
    const profile::AutoRule rule{
        call.text(0),
        call.number(1) == 1 ? profile::AutoCondition::Focus : profile::AutoCondition::Runs,
        call.text(2)};
    rules.rules.push_back(rule);
    if (!keep(*target, kind, rules, reply)) {
        return;
    }
    QString note;
    if (!target->profileExists(kind, rule.profile)) {
        note = QStringLiteral(
                   "the %1 has no profile \"%2\": the rule is kept and passed over "
                   "until it has one")
                   .arg(userName(kind), QString::fromStdString(rule.profile).left(64));
    }
    reply({{}, {note}});
}

void removeAutoRule(DeviceControl& control, const OperationCall& call,
                    const OperationReply& reply) {
    int kind = -1;
    AutoProfile* target = rulesFor(control, call, reply, kind);
    if (!target) {
        return;
    }
    profile::AutoRules rules = target->rules(kind);
    const int number = call.number(0);
    if (number < 1 || number > static_cast<int>(rules.rules.size())) {
        refuse(reply, Result::BadArgument,
               QStringLiteral("the %1 has no rule %2").arg(userName(kind)).arg(number));
        return;
    }
    rules.rules.erase(rules.rules.begin() + (number - 1));
    if (keep(*target, kind, rules, reply)) {
        answerWith(reply, {});
    }
}

void setAutoDefault(DeviceControl& control, const OperationCall& call,
                    const OperationReply& reply) {
    int kind = -1;
    AutoProfile* target = rulesFor(control, call, reply, kind);
    if (!target) {
        return;
    }
    profile::AutoRules rules = target->rules(kind);
    const std::string name = call.text(0);
    rules.defaultProfile = name == "-" ? std::string() : name;
    if (!keep(*target, kind, rules, reply)) {
        return;
    }
    QString note;
    if (!rules.defaultProfile.empty() && !target->profileExists(kind, rules.defaultProfile)) {
        note = QStringLiteral(
                   "the %1 has no profile \"%2\": until it has one the profile on "
                   "before comes back")
                   .arg(userName(kind), QString::fromStdString(name).left(64));
    }
    reply({{}, {note}});
}

constexpr HandlerRow kHandlers[] = {
    {"ListDevices", listDevices},       {"ListProfiles", listProfiles},
    {"SwitchProfile", switchProfile},   {"Apply", apply},
    {"ListAutoRules", listAutoRules},   {"AddAutoRule", addAutoRule},
    {"RemoveAutoRule", removeAutoRule}, {"SetAutoDefault", setAutoDefault},
};

}  // namespace

std::span<const HandlerRow> profileHandlers() {
    return kHandlers;
}

}  // namespace halvex::app
