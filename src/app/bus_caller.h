// Who may steer the program over the session bus: only programs of the user running it.
// A session bus can be shared (a bus opened to other users, a container's bus), so the
// caller's user id is asked of the bus daemon, which learnt it from the socket.
#pragma once

#include <QDBusContext>
#include <cstdint>
#include <optional>

namespace halvex::app {

// A caller whose user id the daemon could not tell is refused.
bool sameUser(std::optional<uint32_t> callerUid, uint32_t ownUid);

// For the call `context` is handling: true for the program's own user (and for calls
// that did not come over the bus); otherwise the call is answered with AccessDenied and
// `member` is traced as refused.
bool admitCaller(const QDBusContext& context, const char* member);

}  // namespace halvex::app
