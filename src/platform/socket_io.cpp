/*
 * Blocking-style reads and writes with a time-out: each transfer first waits in poll() until the
 * socket is ready. The address helpers turn either end of a connection into text and a port.
 */
#include "platform/socket_io.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

namespace halvex::platform {

namespace {

// A signal restarts the wait with the full time-out; a negative one waits without limit. Errors
// and hang-ups also count as ready, so the following call on the socket reports them.
bool waitFor(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    int r;
    do {
        r = ::poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

void addressOf(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        port = ntohs(in.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
        port = ntohs(in6.sin6_port);
    } else {
        port = -1;
    }
    ip = text;
}

}  // namespace

// Returns 0 when the peer has closed its side, -1 on a time-out or an error.
ssize_t socketRead(int fd, void* buffer, size_t size, int timeoutMs) {
    if (!waitFor(fd, POLLIN, timeoutMs)) {
        return -1;
    }
    ssize_t n;
    do {
        n = ::recv(fd, buffer, size, 0);
    } while (n < 0 && errno == EINTR);
    return n;
}

// The time-out applies to each wait, not to the whole transfer. After false, part of the data may
// already be sent.
bool socketWriteAll(int fd, const void* data, size_t size, int timeoutMs) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        if (!waitFor(fd, POLLOUT, timeoutMs)) {
            return false;
        }
        // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE, which by
        // default ends the process.
        const ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool socketReadable(int fd, int timeoutMs) {
    return waitFor(fd, POLLIN, timeoutMs);
}

void setSocketTimeouts(int fd, int timeoutMs) {
    timeval tv{};
    tv.tv_sec = timeoutMs / 1000;
    // 2500 ms gives 2 s and 500000 µs.
    tv.tv_usec = (timeoutMs % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

void closeSocket(int fd) {
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

// On failure `ip` stays empty and `port` -1.
void socketPeer(int fd, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ip.clear();
    port = -1;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        addressOf(address, ip, port);
    }
}

void socketLocal(int fd, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ip.clear();
    port = -1;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        addressOf(address, ip, port);
    }
}

}  // namespace halvex::platform
