// The machine going to sleep and waking up, as logind announces it on the system bus
// ("PrepareForSleep"). While running, a delay inhibitor is held, so that the devices'
// lighting is released before the machine sleeps rather than racing it: it is given back
// once the announcement of the sleep has been handled, and taken again after waking.
// Without a system bus or logind nothing is ever announced.
#pragma once

#include <QDBusConnection>
#include <QObject>

#include "platform/unique_fd.h"

namespace halvex::app {

class PowerEvents : public QObject {
    Q_OBJECT
public:
    static constexpr char kService[] = "org.freedesktop.login1";
    static constexpr char kPath[] = "/org/freedesktop/login1";
    static constexpr char kInterface[] = "org.freedesktop.login1.Manager";
    // The inhibitor as logind shows it to the user ("systemd-inhibit --list").
    static constexpr char kInhibitWhat[] = "sleep";
    static constexpr char kInhibitWho[] = "Halvex";
    static constexpr char kInhibitWhy[] = "Releasing keyboard lighting";
    static constexpr char kInhibitMode[] = "delay";

    // Listens on the system bus; `bus` is for tests, which run a bus of their own.
    explicit PowerEvents(QObject* parent = nullptr);
    PowerEvents(const QDBusConnection& bus, QObject* parent);

    bool listening() const { return listening_; }
    // Whether the delay inhibitor is held now.
    bool inhibiting() const { return inhibitor_.valid(); }

signals:
    // Handled before the inhibitor is given back: the handlers release the devices.
    void suspending();
    void resumed();

private slots:
    void onPrepareForSleep(bool start);

private:
    void listen();
    void takeInhibitor();

    QDBusConnection bus_;
    bool listening_ = false;
    platform::UniqueFd inhibitor_;
    uint64_t asked_ = 0;  // answers to an earlier request are dropped
};

}  // namespace halvex::app
