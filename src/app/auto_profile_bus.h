// The automatic profiles on the session bus (org.halvex.UlvaroControlX.AutoProfiles at
// /org/halvex/UlvaroControlX/AutoProfiles): a device's rules listed, added and removed,
// and its profile to return to. Devices are named by kind ("keyboard", "mouse",
// "MousePad", "HD"; any case), connected or not. Calls from other users are refused and
// every argument is checked before anything is kept.
#pragma once

#include <QDBusContext>
#include <QObject>
#include <QPointer>
#include <QString>

#include "app/auto_profile_bus_api.h"
#include "profile/auto_rules.h"

namespace halvex::app {

class AutoProfile;

class AutoProfileBus : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.halvex.UlvaroControlX.AutoProfiles")
public:
    explicit AutoProfileBus(QObject* parent = nullptr);

    // Where the calls go; until there is one they fail with NoDevice.
    void setTarget(AutoProfile* target);

public slots:
    // The device's rules in order (the first that holds wins), and the profile it returns
    // to ("" for the profile before) with that profile's state.
    Q_SCRIPTABLE halvex::app::BusAutoRuleList ListAutoRules(const QString& device,
                                                            QString& defaultProfile,
                                                            QString& defaultState);
    // Appends a rule; its position (from 1). `condition` is "runs" or "focus"; a profile
    // the device does not have is kept and listed as missing.
    Q_SCRIPTABLE int AddAutoRule(const QString& device, const QString& program,
                                 const QString& condition, const QString& profile);
    // Removes the rule at `position` (from 1).
    Q_SCRIPTABLE void RemoveAutoRule(const QString& device, int position);
    // "" returns to the profile that was on before the first rule came on.
    Q_SCRIPTABLE void SetAutoDefault(const QString& device, const QString& profile);

private:
    // The kind of a device name for a caller of the program's own user; -1 when the call
    // has been answered with an error.
    int admit(const char* member, const QString& device);
    void fail(const char* error, const QString& text);
    // Keeps the kind's rules; false when the call has been answered with the error.
    bool keep(int kind, const profile::AutoRules& rules);

    QPointer<AutoProfile> target_;
};

}  // namespace halvex::app
