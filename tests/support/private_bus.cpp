#include "support/private_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace halvex::test {

PrivateBus::PrivateBus() {
    const std::string program = findProgram("dbus-daemon");
    if (program.empty()) {
        reason_ = QStringLiteral("dbus-daemon is not installed");
        return;
    }
    // The daemon writes its address into a pipe it keeps.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        reason_ = QStringLiteral("no pipe for dbus-daemon's address");
        return;
    }
    // Only the write end goes to the daemon.
    const int readEnd = pipeFds[0];
    const int writeEnd = pipeFds[1];
    ::fcntl(readEnd, F_SETFD, FD_CLOEXEC);
    const bool started = daemon_.start(
        {program, "--session", "--nofork", "--print-address=" + std::to_string(writeEnd)}, {}, {},
        writeEnd);
    ::close(writeEnd);
    if (!started) {
        ::close(readEnd);
        reason_ = QStringLiteral("dbus-daemon did not start");
        return;
    }
    std::string text;
    pollfd waiting{readEnd, POLLIN, 0};
    char buffer[256];
    while (text.find('\n') == std::string::npos && ::poll(&waiting, 1, 5000) > 0) {
        const ssize_t n = ::read(readEnd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(readEnd);
    address_ = QString::fromStdString(text).trimmed();
    if (address_.isEmpty()) {
        reason_ = QStringLiteral("dbus-daemon printed no address");
    }
}

PrivateBus::~PrivateBus() {
    daemon_.stop(SIGTERM);
}

}  // namespace halvex::test
