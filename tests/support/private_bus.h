// A private D-Bus session bus for one test, started with dbus-daemon and stopped with it.
// The daemon is spawned without forking this process (a fork in a threaded test confuses
// the thread sanitizer).
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace halvex::test {

class PrivateBus {
public:
    // Who may connect: like a session bus, only this process's user; or any user, for
    // tests of what a program does with calls from others.
    enum class Access { OwnUser, AnyUser };

    // `runAs` (a user id; needs root) runs the daemon as another user, as on a bus that
    // belongs to someone else.
    explicit PrivateBus(Access access = Access::OwnUser, std::optional<uint32_t> runAs = {});
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // False when dbus-daemon is not installed; reason() says why.
    bool available() const { return !address_.isEmpty(); }
    QString reason() const { return reason_; }
    QString address() const { return address_; }

private:
    testing::TempDir folder_;  // the configuration of an AnyUser bus
    ChildProcess daemon_;
    QString address_;
    QString reason_;
};

}  // namespace halvex::test
