// The machine going to sleep and waking up, as logind announces it on the system bus
// ("PrepareForSleep"). Without a system bus or logind nothing is ever announced.
#pragma once

#include <QDBusConnection>
#include <QObject>

namespace halvex::app {

class PowerEvents : public QObject {
    Q_OBJECT
public:
    static constexpr char kService[] = "org.freedesktop.login1";
    static constexpr char kPath[] = "/org/freedesktop/login1";
    static constexpr char kInterface[] = "org.freedesktop.login1.Manager";

    // Listens on the system bus; `bus` is for tests, which run a bus of their own.
    explicit PowerEvents(QObject* parent = nullptr);
    PowerEvents(const QDBusConnection& bus, QObject* parent);

    bool listening() const { return listening_; }

signals:
    void suspending();
    void resumed();

private slots:
    void onPrepareForSleep(bool start);

private:
    void listen(QDBusConnection bus);
    bool listening_ = false;
};

}  // namespace halvex::app
