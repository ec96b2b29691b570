// The udev monitor on hidraw over a real netlink socket: in a network namespace of its
// own (so that nothing else on the machine hears it), a child process plays the udev
// daemon and multicasts device reports as the daemon does; the monitor must wake for a
// hidraw node arriving and leaving, and for nothing else.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/netlink.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/hid_monitor.h"
#include "platform/unique_fd.h"

namespace halvex::platform {
namespace {

// The hash udev puts in a report's header so that listeners filter in the kernel.
uint32_t murmurHash2(const std::string& text) {
    constexpr uint32_t m = 0x5bd1e995;
    uint32_t h = static_cast<uint32_t>(text.size());
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    size_t len = text.size();
    while (len >= 4) {
        uint32_t k;
        std::memcpy(&k, data, 4);
        k *= m;
        k ^= k >> 24;
        k *= m;
        h *= m;
        h ^= k;
        data += 4;
        len -= 4;
    }
    switch (len) {
        case 3:
            h ^= static_cast<uint32_t>(data[2]) << 16;
            [[fallthrough]];
        case 2:
            h ^= static_cast<uint32_t>(data[1]) << 8;
            [[fallthrough]];
        case 1:
            h ^= data[0];
            h *= m;
            break;
        default:
            break;
    }
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

// One report as the daemon multicasts it to its listeners (group 2).
bool sendReport(int socket, const std::string& action, const std::string& subsystem, int seqnum) {
    struct Header {
        char prefix[8];
        uint32_t magic;
        uint32_t headerSize;
        uint32_t propertiesOffset;
        uint32_t propertiesLength;
        uint32_t subsystemHash;
        uint32_t devtypeHash;
        uint32_t tagBloomHigh;
        uint32_t tagBloomLow;
    } header{};
    const std::string node = subsystem + "77";
    std::string properties;
    for (const std::string& p :
         {"ACTION=" + action,
          "DEVPATH=/devices/virtual/misc/uhid/0003:320F:5055.0001/" + subsystem + "/" + node,
          "SUBSYSTEM=" + subsystem, "DEVNAME=/dev/" + node, "SEQNUM=" + std::to_string(seqnum)}) {
        properties += p;
        properties += '\0';
    }
    std::memcpy(header.prefix, "libudev", 8);
    header.magic = htonl(0xfeedcafe);
    header.headerSize = sizeof header;
    header.propertiesOffset = sizeof header;
    header.propertiesLength = static_cast<uint32_t>(properties.size());
    header.subsystemHash = htonl(murmurHash2(subsystem));
    std::vector<char> message(sizeof header + properties.size());
    std::memcpy(message.data(), &header, sizeof header);
    std::memcpy(message.data() + sizeof header, properties.data(), properties.size());
    sockaddr_nl to{};
    to.nl_family = AF_NETLINK;
    to.nl_groups = 2;
    return sendto(socket, message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&to),
                  sizeof to) == static_cast<ssize_t>(message.size());
}

// What the child saw, one bit a check.
enum Seen : int {
    kArrival = 1,
    kRemoval = 2,
    kOtherActionIgnored = 4,
    kOtherSubsystemIgnored = 8,
    kAbortWakes = 16,
    kEverything = 31,
    kNoNamespace = 64,  // the machine does not allow it
    kNoMonitor = 65,
};

int playDaemonAndListen() {
    if (unshare(CLONE_NEWNET) != 0) {
        return kNoNamespace;
    }
    auto monitor = openUdevHidMonitor("udev");
    if (!monitor) {
        return kNoMonitor;
    }
    UniqueFd daemon(socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT));
    sockaddr_nl self{};
    self.nl_family = AF_NETLINK;
    if (!daemon.valid() ||
        bind(daemon.get(), reinterpret_cast<sockaddr*>(&self), sizeof self) != 0) {
        return kNoNamespace;
    }
    using Wake = HidMonitor::Wake;
    int seen = 0;
    if (!sendReport(daemon.get(), "add", "hidraw", 1)) {
        return kNoNamespace;  // multicasting needs a right this process lacks
    }
    seen |= monitor->wait(nullptr, 2000) == Wake::Changed ? kArrival : 0;
    sendReport(daemon.get(), "change", "hidraw", 2);
    seen |= monitor->wait(nullptr, 300) == Wake::TimedOut ? kOtherActionIgnored : 0;
    sendReport(daemon.get(), "add", "input", 3);
    seen |= monitor->wait(nullptr, 300) == Wake::TimedOut ? kOtherSubsystemIgnored : 0;
    sendReport(daemon.get(), "remove", "hidraw", 4);
    seen |= monitor->wait(nullptr, 2000) == Wake::Changed ? kRemoval : 0;
    WaitEvent abort;
    abort.signal();
    seen |= monitor->wait(&abort, kInfiniteTimeout) == Wake::Aborted ? kAbortWakes : 0;
    return seen;
}

TEST(UdevHidMonitorTest, WakesForHidrawNodesArrivingAndLeavingOverNetlink) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        _exit(playDaemonAndListen());
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    const int seen = WEXITSTATUS(status);
    if (seen == kNoNamespace) {
        GTEST_SKIP() << "no network namespace of its own or no multicast on netlink here";
    }
    ASSERT_NE(seen, kNoMonitor) << "the udev monitor did not open";
    EXPECT_TRUE(seen & kArrival) << "arrival";
    EXPECT_TRUE(seen & kRemoval) << "removal";
    EXPECT_TRUE(seen & kOtherActionIgnored) << "a change report woke the monitor";
    EXPECT_TRUE(seen & kOtherSubsystemIgnored) << "an input node woke the monitor";
    EXPECT_TRUE(seen & kAbortWakes) << "abort";
}

}  // namespace
}  // namespace halvex::platform
