// Plain reads and writes on a connected socket, for the emulated cloud service.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <string>

namespace halvex::platform {

// Waits up to timeoutMs for data (or the peer's end), then reads what is there. Returns
// the byte count, 0 at the peer's end, -1 on a time-out or an error.
ssize_t socketRead(int fd, void* buffer, size_t size, int timeoutMs);
// Writes everything, without SIGPIPE; false on an error or a time-out.
bool socketWriteAll(int fd, const void* data, size_t size, int timeoutMs);
// Waits up to timeoutMs until the socket can be read (true) or the time runs out.
bool socketReadable(int fd, int timeoutMs);
// Time-outs for blocking calls made by others on the socket (a TLS library).
void setSocketTimeouts(int fd, int timeoutMs);
// Ends both directions and closes the socket.
void closeSocket(int fd);
// The address and port of either end; "" and -1 when unknown.
void socketPeer(int fd, std::string& ip, int& port);
void socketLocal(int fd, std::string& ip, int& port);

}  // namespace halvex::platform
