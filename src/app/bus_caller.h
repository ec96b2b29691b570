// Who may steer the program over the session bus: only programs of the user running it.
// A session bus can be shared (a bus opened to other users, a container's bus), so the
// caller's user id is asked of the bus daemon, which learnt it from the socket.
//
// A caller that does not wait for the reply (dbus-send without --print-reply, the way game
// programs send their lighting messages) has often left by the time its call is looked at,
// and the daemon no longer knows it. Such a call is taken when the daemon itself runs as
// our user: a session bus daemon's default policy admits connections of its own user only
// (the session configuration names no other), so everyone who could have sent it is us. On
// a bus of another user's daemon (or one we cannot ask) it is refused.
#pragma once

#include <QDBusContext>
#include <cstdint>
#include <optional>

namespace halvex::app {

// What the daemon could tell about a call's sender.
struct BusCaller {
    std::optional<uint32_t> uid;     // the sender's user id, when the daemon still knows it
    bool gone = false;               // the daemon says the sender has left the bus
    std::optional<uint32_t> busUid;  // the daemon's own user id, asked only for a gone sender
};

// Whether a call from `caller` comes from the user `ownUid`, as far as can be told; a caller
// the daemon could not tell about for another reason is refused.
bool sameUser(const BusCaller& caller, uint32_t ownUid);

// For the call `context` is handling: true for the program's own user (and for calls
// that did not come over the bus); otherwise the call is answered with AccessDenied and
// `member` is traced as refused.
bool admitCaller(const QDBusContext& context, const char* member);
// The same for a call handled as a message (a virtual object).
bool admitCaller(const QDBusMessage& call, const QDBusConnection& connection, const char* member);

}  // namespace halvex::app
