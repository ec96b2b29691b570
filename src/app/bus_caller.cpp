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

BusCaller identify(const QDBusConnection& connection, const QDBusMessage& call) {
    BusCaller caller;
    QDBusConnectionInterface* daemon = connection.interface();
    if (!daemon) {
        return caller;
    }
    const QDBusReply<uint> uid = daemon->serviceUid(call.service());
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

const QString kRefusal = QStringLiteral("only the user running the program may call it");

void noteRefusal(const char* member) {
    trace::line(trace::Category::Ui, std::string("refused ") + member + " from another user");
}

}  // namespace

bool admitCaller(const QDBusContext& context, const char* member) {
    if (!context.calledFromDBus()) {
        return true;
    }
    if (sameUser(identify(context.connection(), context.message()), platform::currentUserId())) {
        return true;
    }
    context.sendErrorReply(QDBusError::AccessDenied, kRefusal);
    noteRefusal(member);
    return false;
}

bool admitCaller(const QDBusMessage& call, const QDBusConnection& connection, const char* member) {
    if (sameUser(identify(connection, call), platform::currentUserId())) {
        return true;
    }
    connection.send(call.createErrorReply(QDBusError::AccessDenied, kRefusal));
    noteRefusal(member);
    return false;
}

}  // namespace halvex::app
