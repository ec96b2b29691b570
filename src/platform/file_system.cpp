#include "platform/file_system.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/unique_fd.h"

namespace halvex::platform {

namespace fs = std::filesystem;

namespace {

std::atomic<BeforeRenameHook> beforeRename{nullptr};
// Keeps the names of concurrent calls apart, while the process id separates processes: "a.txt" may
// get ".a.txt.tmp812-0" and then ".a.txt.tmp812-1".
std::atomic<unsigned> temporaryCounter{0};

int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

// Makes the rename itself survive a power loss; failure here loses nothing already
// written, so it is not reported.
void syncFolder(const fs::path& folder) {
    // An empty folder means a bare file name, which lives in the current folder.
    UniqueFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) {
        ::fsync(dir.get());
    }
}

// Creates a fresh hidden file next to `target`; O_EXCL so an existing file (or a link
// planted under the name) is never opened.
UniqueFd createTemporary(const fs::path& target, fs::path& temporary) {
    const std::string stem = "." + target.filename().string() + ".tmp" + std::to_string(::getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = target.parent_path() / (stem + "-" + std::to_string(temporaryCounter++));
        UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        // Only a taken name is worth another try; any other failure goes back at once with errno
        // set for the caller.
        if (fd || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return UniqueFd();
}

}  // namespace

FileContent readWholeFile(const fs::path& path, size_t maxBytes) {
    FileContent content;
    // O_NONBLOCK so that a FIFO under the name cannot stall the caller.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) {
        content.error = errno;
        content.status = (errno == ENOENT || errno == ENOTDIR) ? FileReadStatus::Missing
                                                               : FileReadStatus::Unreadable;
        return content;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        content.error = errno;
        content.status = FileReadStatus::Unreadable;
        return content;
    }
    if (!S_ISREG(st.st_mode)) {
        content.error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        content.status = FileReadStatus::Unreadable;
        return content;
    }
    if (static_cast<uintmax_t>(st.st_size) > maxBytes) {
        content.error = EFBIG;
        content.status = FileReadStatus::Unreadable;
        return content;
    }
    std::string bytes;
    try {
        bytes.resize(static_cast<size_t>(st.st_size));
    } catch (const std::exception&) {
        content.error = ENOMEM;
        content.status = FileReadStatus::Unreadable;
        return content;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A read error, or the file shrank under us: either way not the whole file.
            content.error = n < 0 ? errno : EIO;
            content.status = FileReadStatus::Unreadable;
            return content;
        }
        done += static_cast<size_t>(n);
    }
    content.status = FileReadStatus::Ok;
    content.bytes = std::move(bytes);
    return content;
}

int replaceFile(const fs::path& path, std::string_view bytes) {
    // A path such as "folder/" names no file to replace.
    if (path.filename().empty()) {
        return EINVAL;
    }
    fs::path temporary;
    UniqueFd fd = createTemporary(path, temporary);
    if (!fd) {
        return errno;
    }
    int error = 0;
    struct stat old {};
    // A new file keeps 0666 less the umask. For an existing one the old bits are set on the
    // temporary file, before the rename puts it under the real name.
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        ::fchmod(fd.get(), old.st_mode & 07777);
    }
    error = writeAll(fd.get(), bytes);
    // The content must reach the disk before the rename; otherwise a power loss could leave the
    // name pointing at an incomplete file.
    if (error == 0 && ::fsync(fd.get()) != 0) {
        error = errno;
    }
    // release() gives up ownership, so that the descriptor is not closed a second time when fd
    // goes away. The first error is the one kept.
    if (::close(fd.release()) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0) {
        const BeforeRenameHook hook = beforeRename.load();
        if (hook && !hook(temporary, path)) {
            error = ECANCELED;
        }
    }
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        return error;
    }
    syncFolder(path.parent_path());
    return 0;
}

bool isTemporaryName(std::string_view name, int* pid) {
    // "." NAME ".tmp" PID "-" N, with NAME not empty.
    const size_t marker = name.rfind(".tmp");
    if (name.size() < 2 || name.front() != '.' || marker == std::string_view::npos || marker < 2) {
        return false;
    }
    const std::string_view rest = name.substr(marker + 4);
    const size_t dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 >= rest.size() || dash > 9) {
        return false;
    }
    auto digits = [](std::string_view text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1))) {
        return false;
    }
    if (pid) {
        *pid = std::stoi(std::string(rest.substr(0, dash)));
    }
    return true;
}

namespace {

bool processRuns(int pid) {
    // EPERM: it runs under another user, which is running all the same.
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

size_t removeStaleIn(const fs::path& folder, int depth, std::string_view nameFilter) {
    size_t removed = 0;
    std::error_code error;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const fs::path path = it->path();
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            if (depth > 0) {
                removed += removeStaleIn(path, depth - 1, nameFilter);
            }
            continue;
        }
        const std::string name = path.filename().string();
        int pid = 0;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::getuid() || !isTemporaryName(name, &pid)) {
            continue;
        }
        if (!nameFilter.empty() &&
            !std::string_view(name).substr(1).starts_with(std::string(nameFilter) + ".tmp")) {
            continue;
        }
        if (!processRuns(pid) && ::unlink(path.c_str()) == 0) {
            ++removed;
        }
    }
    return removed;
}

}  // namespace

size_t removeStaleTemporaries(const fs::path& folder, int depth, std::string_view nameFilter) {
    try {
        return removeStaleIn(folder, depth, nameFilter);
    } catch (const std::exception&) {
        return 0;  // out of memory while walking: nothing more is removed
    }
}

TemporaryFile::TemporaryFile(fs::path target) : target_(std::move(target)) {
    if (target_.filename().empty()) {
        error_ = EINVAL;
        return;
    }
    UniqueFd fd = createTemporary(target_, temporary_);
    if (!fd) {
        error_ = errno;
        temporary_.clear();
        return;
    }
    fd_ = fd.release();
}

TemporaryFile::~TemporaryFile() {
    discard();
}

int TemporaryFile::write(std::string_view bytes) {
    if (error_ == 0 && fd_ < 0) {
        error_ = EBADF;
    }
    if (error_ == 0) {
        error_ = writeAll(fd_, bytes);
    }
    return error_;
}

int TemporaryFile::commit() {
    if (error_ == 0 && fd_ < 0) {
        error_ = EBADF;
    }
    if (error_ == 0 && ::fsync(fd_) != 0) {
        error_ = errno;
    }
    if (fd_ >= 0 && ::close(std::exchange(fd_, -1)) != 0 && error_ == 0) {
        error_ = errno;
    }
    if (error_ == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error_ = errno;
    }
    if (error_ != 0) {
        discard();
        return error_;
    }
    temporary_.clear();
    syncFolder(target_.parent_path());
    return 0;
}

void TemporaryFile::discard() {
    if (fd_ >= 0) {
        ::close(std::exchange(fd_, -1));
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

void setBeforeRenameHook(BeforeRenameHook hook) {
    beforeRename.store(hook);
}

bool keepAside(const fs::path& path, fs::path& keptAs) {
    // A name that already exists is an older unreadable copy: keep that one too.
    for (int n = 1; n <= 100; ++n) {
        fs::path candidate = path;
        candidate += n == 1 ? ".unreadable" : ".unreadable-" + std::to_string(n);
        const int error = renameNoReplace(path, candidate);
        if (error == 0) {
            keptAs = candidate;
            return true;
        }
        if (error != EEXIST) {
            return false;
        }
    }
    return false;
}

int renameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // File systems without the flag: a plain check first; the program is the only
    // writer of its folders.
    struct stat st {};
    // lstat does not follow links, so a link that leads nowhere still counts as taken.
    if (::lstat(to.c_str(), &st) == 0) {
        return EEXIST;
    }
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

fs::path executablePath() {
    std::error_code error;
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : path;
}

fs::path homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) {
        return home;
    }
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system states no limit; 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir) {
        return found->pw_dir;
    }
    return {};
}

}  // namespace halvex::platform
