#include "app/auto_profile_bus.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include "app/auto_profile.h"
#include "app/bus_caller.h"
#include "app/device_bus_api.h"
#include "platform/trace.h"

namespace halvex::app {

namespace {

void note(const std::string& text) {
    trace::line(trace::Category::Ui, "bus automatic profiles: " + text);
}

QString stateOf(const AutoProfile& target, int kind, const profile::AutoRule& rule) {
    if (!target.profileExists(kind, rule.profile)) {
        return QStringLiteral("missing");
    }
    if (rule.condition == profile::AutoCondition::Focus && !target.focusAvailable()) {
        return QStringLiteral("unavailable");
    }
    return QStringLiteral("ok");
}

}  // namespace

AutoProfileBus::AutoProfileBus(QObject* parent) : QObject(parent) {
    registerAutoProfileBusTypes();
}

void AutoProfileBus::setTarget(AutoProfile* target) {
    target_ = target;
}

void AutoProfileBus::fail(const char* error, const QString& text) {
    if (calledFromDBus()) {
        sendErrorReply(QString::fromLatin1(error), text);
    }
}

int AutoProfileBus::admit(const char* member, const QString& device) {
    if (!admitCaller(*this, member)) {
        return -1;
    }
    if (!target_) {
        fail(kErrorNoDevice, QStringLiteral("the program is not ready for devices yet"));
        return -1;
    }
    const int kind = AutoProfile::kindNamed(device);
    if (kind < 0) {
        fail(kErrorNoDevice, QStringLiteral("no device is called \"%1\"").arg(device.left(64)));
        return -1;
    }
    note(member);
    return kind;
}

bool AutoProfileBus::keep(int kind, const profile::AutoRules& rules) {
    QString error;
    switch (target_->setRules(kind, rules, error)) {
        case AutoProfile::Keep::Kept:
            return true;
        case AutoProfile::Keep::Refused:
            fail("org.freedesktop.DBus.Error.InvalidArgs", error);  // what the caller asked
            return false;
        case AutoProfile::Keep::NotSaved:
            fail(kErrorFailed, error);
            return false;
    }
    return false;
}

BusAutoRuleList AutoProfileBus::ListAutoRules(const QString& device, QString& defaultProfile,
                                              QString& defaultState) {
    BusAutoRuleList list;
    defaultProfile.clear();
    defaultState.clear();
    const int kind = admit("ListAutoRules", device);
    if (kind < 0) {
        return list;
    }
    const profile::AutoRules& rules = target_->rules(kind);
    for (const profile::AutoRule& rule : rules.rules) {
        list.push_back({QString::fromStdString(rule.program),
                        QString::fromUtf8(profile::ConditionName(rule.condition).data()),
                        QString::fromStdString(rule.profile), stateOf(*target_, kind, rule)});
    }
    defaultProfile = QString::fromStdString(rules.defaultProfile);
    defaultState =
        rules.defaultProfile.empty() || target_->profileExists(kind, rules.defaultProfile)
            ? QStringLiteral("ok")
            : QStringLiteral("missing");
    return list;
}

int AutoProfileBus::AddAutoRule(const QString& device, const QString& program,
                                const QString& condition, const QString& profileName) {
    const int kind = admit("AddAutoRule", device);
    if (kind < 0) {
        return 0;
    }
    const auto named = profile::ConditionNamed(condition.toStdString());
    if (!named) {
        fail("org.freedesktop.DBus.Error.InvalidArgs",
             QStringLiteral("the condition is \"runs\" or \"focus\", not \"%1\"")
                 .arg(condition.left(64)));
        return 0;
    }
    profile::AutoRules rules = target_->rules(kind);
    rules.rules.push_back({program.toStdString(), *named, profileName.toStdString()});
    if (!keep(kind, rules)) {
        return 0;
    }
    return static_cast<int>(rules.rules.size());
}

void AutoProfileBus::RemoveAutoRule(const QString& device, int position) {
    const int kind = admit("RemoveAutoRule", device);
    if (kind < 0) {
        return;
    }
    profile::AutoRules rules = target_->rules(kind);
    if (position < 1 || position > static_cast<int>(rules.rules.size())) {
        fail("org.freedesktop.DBus.Error.InvalidArgs",
             QStringLiteral("%1 has no rule %2").arg(AutoProfile::nameOfKind(kind)).arg(position));
        return;
    }
    rules.rules.erase(rules.rules.begin() + (position - 1));
    keep(kind, rules);
}

void AutoProfileBus::SetAutoDefault(const QString& device, const QString& profileName) {
    const int kind = admit("SetAutoDefault", device);
    if (kind < 0) {
        return;
    }
    profile::AutoRules rules = target_->rules(kind);
    rules.defaultProfile = profileName.toStdString();
    keep(kind, rules);
}

}  // namespace halvex::app
