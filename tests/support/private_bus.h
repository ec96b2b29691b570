// A private D-Bus session bus for one test, started with dbus-daemon and stopped with it.
#pragma once

#include <QProcess>
#include <QString>
#include <memory>

namespace halvex::test {

class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // False when dbus-daemon is not installed; reason() says why.
    bool available() const { return !address_.isEmpty(); }
    QString reason() const { return reason_; }
    QString address() const { return address_; }

private:
    std::unique_ptr<QProcess> daemon_;
    QString address_;
    QString reason_;
};

}  // namespace halvex::test
