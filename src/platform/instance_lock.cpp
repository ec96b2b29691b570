/*
 * Ownership is a non-blocking flock on an open descriptor, not the file's existence. acquire()
 * drops any earlier lock first, so a failed call leaves nothing held.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace halvex::platform {

std::string InstanceLock::runtimeDirectory() {
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && dir[0] == '/') {
        return dir;
    }
    // /tmp is shared by every user: only a folder we own and nobody else can write to
    // keeps another user from planting the lock file.
    const uid_t uid = ::getuid();
    std::string dir = "/tmp/halvex-" + std::to_string(uid);
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    // mkdir also accepts an existing entry, so it is checked here; lstat makes a symlink fail
    // S_ISDIR. Mode 0750 is refused, as 0750 & 0077 gives 0050.
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid ||
        (st.st_mode & 0077) != 0) {
        return {};
    }
    return dir;
}

InstanceLock::Result InstanceLock::acquire(const std::string& folder, const std::string& fileName) {
    release();
    if (folder.empty() || fileName.empty() || fileName.find('/') != std::string::npos) {
        return Result::Unavailable;
    }
    std::string path = folder + "/" + fileName;
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd) {
        return Result::Unavailable;
    }
    // flock belongs to the open file, so a second InstanceLock in this process also gets
    // HeldElsewhere.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK ? Result::HeldElsewhere : Result::Unavailable;
    }
    fd_ = std::move(fd);
    path_ = std::move(path);
    return Result::Acquired;
}

// The file stays on disk: unlinking it could let two processes lock different files under one
// name.
void InstanceLock::release() {
    fd_.reset();
    path_.clear();
}

}  // namespace halvex::platform
