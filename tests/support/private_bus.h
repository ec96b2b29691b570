// A private D-Bus session bus for one test, started with dbus-daemon and stopped with it.
// The daemon is spawned without forking this process (a fork in a threaded test confuses
// the thread sanitizer).
#pragma once

#include <QString>
#include <memory>

#include "support/child_process.h"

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
    ChildProcess daemon_;
    QString address_;
    QString reason_;
};

}  // namespace halvex::test
