/*
 * Opens a file for appending and writes text at its end; open stores the descriptor that append
 * later uses, so append returns false until an open has succeeded.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace halvex::platform {

namespace {

// A short write is followed by another for the rest and an interrupted one is retried; empty text
// succeeds without a write.
bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

void setError(std::string* error, const std::string& what) {
    if (error) {
        *error = what + ": " + std::strerror(errno);
    }
}

}  // namespace

bool AppendFile::open(const std::string& path, std::string* error) {
    fd_.reset(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (!fd_) {
        setError(error, "cannot open " + path);
        return false;
    }
    return true;
}

bool AppendFile::append(std::string_view text) {
    return fd_ && writeAll(fd_.get(), text);
}

}  // namespace halvex::platform
