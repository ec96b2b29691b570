#include "platform/process_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <memory>

#include "platform/unique_fd.h"

namespace halvex::platform {

namespace {

// Enough of a command line for the program and its first arguments; Wine and Proton put
// the game's executable there. What is past it is not read.
constexpr size_t kCommandLineBytes = 4096;
constexpr std::string_view kDeleted = " (deleted)";
constexpr std::string_view kExe = ".exe";
constexpr char kWineLoader[] = "wine";

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

bool endsWithExe(std::string_view text) {
    return text.size() > kExe.size() && sameIgnoringCase(text.substr(text.size() - 4), kExe);
}

std::string_view fileNameOf(std::string_view path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A decimal process id, none for other names.
std::optional<int> pidOf(const char* name) {
    const std::string_view text(name);
    int pid = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (error != std::errc() || end != text.data() + text.size() || pid <= 0) {
        return std::nullopt;
    }
    return pid;
}

// Reads at most `limit` bytes of `name` under the folder `dir`. False when it cannot be
// opened (errno tells why).
bool readSmall(int dir, const std::string& name, size_t limit, std::string& out) {
    out.clear();
    UniqueFd fd(::openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd) {
        return false;
    }
    std::array<char, 512> chunk{};
    while (out.size() < limit) {
        const size_t want = std::min(chunk.size(), limit - out.size());
        const ssize_t got = ::read(fd.get(), chunk.data(), want);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        out.append(chunk.data(), static_cast<size_t>(got));
    }
    return true;
}

enum class Read { Names, KernelThread, NotOurs, Gone };

Read readNames(int dir, int pid, ProcessNames& names) {
    names = {};
    names.pid = pid;
    const std::string base = std::to_string(pid) + '/';
    std::array<char, 4096> link{};
    const ssize_t length = ::readlinkat(dir, (base + "exe").c_str(), link.data(), link.size());
    std::string text;
    if (length > 0) {
        std::string_view target(link.data(), static_cast<size_t>(length));
        // An executable replaced or removed while it runs keeps its name.
        if (target.size() > kDeleted.size() &&
            target.substr(target.size() - kDeleted.size()) == kDeleted) {
            target.remove_suffix(kDeleted.size());
        }
        names.exe = std::string(fileNameOf(target));
        // Wine and Proton run every Windows program in a loader of theirs ("wine",
        // "wine64-preloader", ...): only its command line names the program. Other command
        // lines are not read, which keeps a process's first look to one system call.
        if (names.exe.rfind(kWineLoader, 0) == 0 &&
            readSmall(dir, base + "cmdline", kCommandLineBytes, text)) {
            names.windows = WindowsExecutables(text);
        }
        return Read::Names;
    }
    const int linkError = length < 0 ? errno : 0;
    if (linkError == EACCES) {
        // Another user's process is none of this user's programs; this user's own that
        // hide their executable (sandboxes, raised capabilities) go by their kernel name.
        struct stat folder {};
        if (::fstatat(dir, std::to_string(pid).c_str(), &folder, AT_SYMLINK_NOFOLLOW) != 0) {
            return Read::Gone;
        }
        if (folder.st_uid != ::geteuid()) {
            return Read::NotOurs;
        }
    }
    if (!readSmall(dir, base + "comm", 64, text)) {
        return Read::Gone;
    }
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    names.comm = text.substr(0, kCommLength);
    // Without an executable: another user's process (its link cannot be read), or a
    // kernel thread or zombie, whose command line is empty.
    if (linkError == ENOENT && readSmall(dir, base + "cmdline", 1, text) && text.empty()) {
        return Read::KernelThread;
    }
    return Read::Names;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

std::vector<std::string> WindowsExecutables(std::string_view commandLine) {
    std::vector<std::string> found;
    const auto take = [&found](std::string_view part) {
        const std::string_view name = fileNameOf(part);
        if (name.size() <= kExe.size()) {
            return;
        }
        if (std::none_of(found.begin(), found.end(),
                         [name](const std::string& n) { return n == name; })) {
            found.emplace_back(name);
        }
    };
    while (!commandLine.empty()) {
        const size_t end = commandLine.find('\0');
        std::string_view argument = commandLine.substr(0, end);
        commandLine.remove_prefix(end == std::string_view::npos ? commandLine.size() : end + 1);
        // A program that rewrote its command line may have joined its arguments with spaces.
        size_t from = 0;
        for (size_t at = 0; at + kExe.size() <= argument.size(); ++at) {
            const size_t after = at + kExe.size();
            if (!sameIgnoringCase(argument.substr(at, kExe.size()), kExe) ||
                (after < argument.size() && argument[after] != ' ')) {
                continue;
            }
            take(argument.substr(from, after - from));
            from = after + 1;
        }
    }
    return found;
}

bool ProgramMatches(std::string_view program, const ProcessNames& process) {
    if (program.empty()) {
        return false;
    }
    if (!process.exe.empty()) {
        if (sameIgnoringCase(program, process.exe)) {
            return true;
        }
    } else if (sameIgnoringCase(program, process.comm) ||
               (process.comm.size() == kCommLength && program.size() > kCommLength &&
                sameIgnoringCase(program.substr(0, kCommLength), process.comm))) {
        return true;
    }
    return endsWithExe(program) && std::any_of(process.windows.begin(), process.windows.end(),
                                               [program](const std::string& name) {
                                                   return sameIgnoringCase(program, name);
                                               });
}

std::vector<std::string> ShownNames(const ProcessNames& process) {
    std::vector<std::string> names;
    const std::string& own = process.exe.empty() ? process.comm : process.exe;
    if (!own.empty()) {
        names.push_back(own);
    }
    for (const std::string& windows : process.windows) {
        if (std::find(names.begin(), names.end(), windows) == names.end()) {
            names.push_back(windows);
        }
    }
    return names;
}

std::optional<ProcessNames> ReadProcessNames(const std::string& root, int pid) {
    UniqueFd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ProcessNames names;
    if (!dir || pid <= 0 || readNames(dir.get(), pid, names) != Read::Names) {
        return std::nullopt;
    }
    return names;
}

ProcessTable::ProcessTable(std::string root) : root_(std::move(root)) {}

bool ProcessTable::refresh() {
    ++refreshes_;
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(root_.c_str()));
    if (!dir) {
        const bool changed = size() > 0;
        entries_.clear();
        listed_ = false;
        return changed;
    }
    const int dirFd = ::dirfd(dir.get());
    const uint64_t now = refreshes_;
    // The processes there when the table starts are old: they are read at once.
    const bool initial = !listed_;
    listed_ = true;
    bool changed = false;
    while (const dirent* item = ::readdir(dir.get())) {
        const std::optional<int> pid = pidOf(item->d_name);
        if (!pid) {
            continue;
        }
        auto [it, fresh] = entries_.try_emplace(*pid);
        Entry& entry = it->second;
        entry.seen = now;
        if (fresh && !initial) {
            entry.nextRead = now + 1;  // one that ends before then is never read
            continue;
        }
        if (!fresh && entry.nextRead != now) {
            continue;
        }
        ProcessNames names;
        ++namesRead_;
        const Read read = readNames(dirFd, *pid, names);
        if (read == Read::Gone) {
            changed = changed || entry.names.has_value();
            entries_.erase(it);
            continue;
        }
        std::optional<ProcessNames> current;
        if (read == Read::Names) {
            current = std::move(names);
        }
        changed = changed || current != entry.names;
        entry.names = std::move(current);
        // Read again after 1, 2, 4, ... refreshes: a launcher or script that starts its
        // program in its own place (exec) usually does so early.
        ++entry.reads;
        entry.nextRead =
            read == Read::KernelThread || read == Read::NotOurs || entry.reads > kRereads
                ? 0
                : now + (uint64_t{1} << (entry.reads - 1));
    }
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.seen != now) {
            changed = changed || it->second.names.has_value();
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    return changed;
}

void ProcessTable::forEach(const std::function<void(const ProcessNames&)>& visit) const {
    for (const auto& [pid, entry] : entries_) {
        if (entry.names) {
            visit(*entry.names);
        }
    }
}

size_t ProcessTable::size() const {
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) {
        return e.second.names.has_value();
    }));
}

bool ProcessTable::runs(std::string_view program) const {
    return std::any_of(entries_.begin(), entries_.end(), [program](const auto& e) {
        return e.second.names && ProgramMatches(program, *e.second.names);
    });
}

}  // namespace halvex::platform
