#include "app/auto_profile_bus_api.h"

#include <QDBusMetaType>

namespace halvex::app {

QDBusArgument& operator<<(QDBusArgument& argument, const BusAutoRule& rule) {
    argument.beginStructure();
    argument << rule.program << rule.condition << rule.profile << rule.state;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, BusAutoRule& rule) {
    argument.beginStructure();
    argument >> rule.program >> rule.condition >> rule.profile >> rule.state;
    argument.endStructure();
    return argument;
}

void registerAutoProfileBusTypes() {
    qDBusRegisterMetaType<BusAutoRule>();
    qDBusRegisterMetaType<BusAutoRuleList>();
}

}  // namespace halvex::app
