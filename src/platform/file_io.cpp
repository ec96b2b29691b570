#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace halvex::platform {

namespace {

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

bool replaceFileAtomically(const std::string& path, std::string_view contents, std::string* error) {
    std::vector<char> name(path.begin(), path.end());
    const std::string suffix = ".XXXXXX";
    name.insert(name.end(), suffix.begin(), suffix.end());
    name.push_back('\0');
    UniqueFd fd(::mkstemp(name.data()));
    if (!fd) {
        setError(error, "cannot create a temporary file beside " + path);
        return false;
    }
    const std::string temp(name.data());
    // mkstemp makes the file private; give it the usual permissions.
    ::fchmod(fd.get(), 0644);
    if (!writeAll(fd.get(), contents) || ::fsync(fd.get()) != 0) {
        setError(error, "cannot write " + temp);
        ::unlink(temp.c_str());
        return false;
    }
    fd.reset();
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        setError(error, "cannot rename " + temp + " to " + path);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool readWholeFile(const std::string& path, std::string& contents) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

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
