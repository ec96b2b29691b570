/*
 * Subscribes to logind's PrepareForSleep signal once, at construction, and turns its flag into
 * suspending() or resumed().
 */
#include "app/power_events.h"

#include "platform/trace.h"

namespace halvex::app {

PowerEvents::PowerEvents(QObject* parent) : QObject(parent) {
    listen(QDBusConnection::systemBus());
}

PowerEvents::PowerEvents(const QDBusConnection& bus, QObject* parent) : QObject(parent) {
    listen(bus);
}

void PowerEvents::listen(QDBusConnection bus) {
    // Without a connected bus, listening_ stays false and no later attempt is made.
    if (!bus.isConnected()) {
        return;
    }
    // Only logind's own announcements count: the service name is checked by the bus.
    listening_ = bus.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                             QString::fromLatin1(kInterface), QStringLiteral("PrepareForSleep"),
                             this, SLOT(onPrepareForSleep(bool)));
}

void PowerEvents::onPrepareForSleep(bool start) {
    trace::line(trace::Category::Ui, start ? "suspend" : "resume");
    // logind sends true just before the machine sleeps and false after it has woken.
    if (start) {
        emit suspending();
    } else {
        emit resumed();
    }
}

}  // namespace halvex::app
