#include "app/bus_caller.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <string>

#include "platform/trace.h"
#include "platform/user_id.h"

namespace halvex::app {

bool sameUser(const BusCaller& caller, uint32_t ownUid) {
    if (caller.uid) {
        return *caller.uid == ownUid;
    }
    return caller.gone && caller.busUid && *caller.busUid == ownUid;
}

namespace {

BusCaller identify(const QDBusContext& context) {
    BusCaller caller;
    QDBusConnectionInterface* daemon = context.connection().interface();
    if (!daemon) {
        return caller;
    }
    const QDBusReply<uint> uid = daemon->serviceUid(context.message().service());
    if (uid.isValid()) {
        caller.uid = uid.value();
        return caller;
    }
    caller.gone = uid.error().name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
    if (caller.gone) {
        // The daemon answers for itself with the user it runs as.
        const QDBusReply<uint> bus = daemon->serviceUid(QStringLiteral("org.freedesktop.DBus"));
        if (bus.isValid()) {
            caller.busUid = bus.value();
        }
    }
    return caller;
}

}  // namespace

bool admitCaller(const QDBusContext& context, const char* member) {
    if (!context.calledFromDBus()) {
        return true;
    }
    if (sameUser(identify(context), platform::currentUserId())) {
        return true;
    }
    context.sendErrorReply(QDBusError::AccessDenied,
                           QStringLiteral("only the user running the program may call it"));
    trace::line(trace::Category::Ui, std::string("refused ") + member + " from another user");
    return false;
}

}  // namespace halvex::app
