/*
 * Compares the user id of a bus caller, as the bus daemon reports it, with the id of this process,
 * and answers a mismatch itself so that the slot only has to return.
 */
#include "app/bus_caller.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <string>

#include "platform/trace.h"
#include "platform/user_id.h"

namespace halvex::app {

bool sameUser(std::optional<uint32_t> callerUid, uint32_t ownUid) {
    return callerUid && *callerUid == ownUid;
}

bool admitCaller(const QDBusContext& context, const char* member) {
    if (!context.calledFromDBus()) {
        return true;
    }
    // Stays empty when the connection has no bus interface or the daemon's answer is an error;
    // sameUser() then refuses the call.
    std::optional<uint32_t> caller;
    if (QDBusConnectionInterface* daemon = context.connection().interface()) {
        const auto uid = daemon->serviceUid(context.message().service());
        if (uid.isValid()) {
            caller = uid.value();
        }
    }
    if (sameUser(caller, platform::currentUserId())) {
        return true;
    }
    context.sendErrorReply(QDBusError::AccessDenied,
                           QStringLiteral("only the user running the program may call it"));
    trace::line(trace::Category::Ui, std::string("refused ") + member + " from another user");
    return false;
}

}  // namespace halvex::app
