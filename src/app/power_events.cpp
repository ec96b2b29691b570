#include "app/power_events.h"

#include <fcntl.h>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>

#include "platform/trace.h"

namespace halvex::app {

namespace {

void note(const std::string& text) {
    trace::line(trace::Category::Ui, text);
}

}  // namespace

PowerEvents::PowerEvents(QObject* parent) : PowerEvents(QDBusConnection::systemBus(), parent) {}

PowerEvents::PowerEvents(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {
    listen();
}

void PowerEvents::listen() {
    if (!bus_.isConnected()) {
        return;
    }
    // Only logind's own announcements count: the service name is checked by the bus.
    listening_ = bus_.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                              QString::fromLatin1(kInterface), QStringLiteral("PrepareForSleep"),
                              this, SLOT(onPrepareForSleep(bool)));
    if (listening_) {
        takeInhibitor();
    }
}

void PowerEvents::takeInhibitor() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kInterface), QStringLiteral("Inhibit"));
    call << QString::fromLatin1(kInhibitWhat) << QString::fromLatin1(kInhibitWho)
         << QString::fromLatin1(kInhibitWhy) << QString::fromLatin1(kInhibitMode);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    const uint64_t asked = ++asked_;
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this,
        [this, asked](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
            if (asked != asked_) {
                return;
            }
            if (reply.isError() || !reply.value().isValid()) {
                note("no sleep inhibitor: " +
                     (reply.isError() ? reply.error().message() : QStringLiteral("no descriptor"))
                         .toStdString());
                return;
            }
            // The reply's descriptor goes with it: a copy of our own is held.
            inhibitor_.reset(::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0));
        });
}

void PowerEvents::onPrepareForSleep(bool start) {
    note(start ? "suspend" : "resume");
    if (start) {
        emit suspending();
        // The devices are released: the machine may sleep now.
        ++asked_;
        inhibitor_.reset();
    } else {
        emit resumed();
        takeInhibitor();
    }
}

}  // namespace halvex::app
