// The automatic profiles' interface on the session bus, as Halvex serves it and halvexctl
// calls it: names and the record of a rule.
#pragma once

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>

namespace halvex::app {

inline constexpr char kAutoProfilesPath[] = "/org/halvex/UlvaroControlX/AutoProfiles";
inline constexpr char kAutoProfilesInterface[] = "org.halvex.UlvaroControlX.AutoProfiles";

// One rule, "(ssss)": the program, "runs" or "focus", the profile, and its state: "ok",
// "missing" (the device has no profile of that name) or "unavailable" (a focus rule on
// a desktop that cannot tell the focus).
struct BusAutoRule {
    QString program;
    QString condition;
    QString profile;
    QString state;

    bool operator==(const BusAutoRule&) const = default;
};
using BusAutoRuleList = QList<BusAutoRule>;

QDBusArgument& operator<<(QDBusArgument& argument, const BusAutoRule& rule);
const QDBusArgument& operator>>(const QDBusArgument& argument, BusAutoRule& rule);

// Registers the record with QtDBus; call before the first call or export.
void registerAutoProfileBusTypes();

}  // namespace halvex::app

Q_DECLARE_METATYPE(halvex::app::BusAutoRule)
