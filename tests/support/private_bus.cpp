#include "support/private_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

namespace halvex::test {

namespace {

// A session bus that lets every user connect (the session configuration admits only the
// daemon's own user), on an abstract socket that needs no file permissions.
constexpr char kAnyUserConfig[] = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

}  // namespace

PrivateBus::PrivateBus(Access access, std::optional<uint32_t> runAs) {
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
    std::string config = "--session";
    if (access == Access::AnyUser) {
        const auto file = folder_.path() / "any-user.conf";
        std::ofstream(file) << kAnyUserConfig;
        config = "--config-file=" + file.string();
        // A daemon of another user reads it too.
        ::chmod(folder_.path().c_str(), 0755);
        ::chmod(file.c_str(), 0644);
    }
    std::vector<std::string> args;
    if (runAs) {
        const std::string setpriv = findProgram("setpriv");
        if (setpriv.empty()) {
            ::close(readEnd);
            ::close(writeEnd);
            reason_ = QStringLiteral("setpriv is not installed");
            return;
        }
        const std::string id = std::to_string(*runAs);
        args = {setpriv, "--reuid=" + id, "--regid=" + id, "--clear-groups"};
    }
    for (const std::string& arg : {program, config, std::string("--nofork"),
                                   "--print-address=" + std::to_string(writeEnd)}) {
        args.push_back(arg);
    }
    const bool started = daemon_.start(args, {}, {}, writeEnd);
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
