// The programs that run now, named as users know them, from the process folder of the
// kernel (/proc, or a folder laid out like it for tests). A refresh reads the folder's
// list and only the names of processes it has not seen (and once more a process that was
// new at the last refresh, which may have started another program since its fork or, under
// Wine, rewritten its command line), so that a refresh of an unchanged system costs one
// read of the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace halvex::platform {

inline constexpr char kProcRoot[] = "/proc";

// What a process is called.
struct ProcessNames {
    int pid = 0;
    // The file name of its executable; empty when it cannot be seen (a process of
    // another user).
    std::string exe;
    // The kernel's name of it: the first 15 bytes of the file name it was started as.
    std::string comm;
    // The Windows executables its command line names ("Game.exe" of
    // "Z:\games\Game.exe"): how Wine and Proton games are known.
    std::vector<std::string> windows;

    bool operator==(const ProcessNames&) const = default;
};

// The bytes of the kernel's name of a process at most; a longer file name is cut there.
inline constexpr size_t kCommLength = 15;

// The Windows executables a command line (arguments separated by NUL bytes) names: every
// part of an argument that ends in ".exe" (any case) at the argument's end or before a
// space, from the last '\' or '/' before it. In order, each once.
std::vector<std::string> WindowsExecutables(std::string_view commandLine);

// Whether `program` (a file name as a user typed or picked it) names the process: its
// executable's file name; when that cannot be seen its kernel name (a name cut to 15
// bytes matches the longer names it starts); or one of its Windows executables. ASCII
// letters compare ignoring case, as Windows names do and users type them.
bool ProgramMatches(std::string_view program, const ProcessNames& process);

// The name a list of running programs shows for the process (its executable's file name,
// else its kernel name) followed by its Windows executables.
std::vector<std::string> ShownNames(const ProcessNames& process);

// The names of process `pid` read now under `root`; none when it is gone or is a kernel
// thread (no executable and an empty command line).
std::optional<ProcessNames> ReadProcessNames(const std::string& root, int pid);

class ProcessTable {
public:
    explicit ProcessTable(std::string root = kProcRoot);
    ProcessTable(const ProcessTable&) = delete;
    ProcessTable& operator=(const ProcessTable&) = delete;

    // Reads the list again. True when a process came or went or its names changed
    // since the last refresh. False, with the table emptied, when the folder cannot be
    // read (then it counts as a change when the table held processes).
    bool refresh();
    // How many refreshes read the folder.
    uint64_t refreshCount() const { return refreshes_; }
    // How many processes' names were read, for the cost of a refresh.
    uint64_t namesRead() const { return namesRead_; }

    // The processes of the last refresh, kernel threads left out, in no order.
    void forEach(const std::function<void(const ProcessNames&)>& visit) const;
    size_t size() const;
    // Whether some process of the last refresh is `program` (see ProgramMatches).
    bool runs(std::string_view program) const;

private:
    struct Entry {
        std::optional<ProcessNames> names;  // none: a kernel thread
        uint64_t seen = 0;                  // the refresh that last listed it
        bool recheck = false;               // new at the last refresh: read again
    };
    std::string root_;
    std::unordered_map<int, Entry> entries_;
    uint64_t refreshes_ = 0;
    uint64_t namesRead_ = 0;
};

}  // namespace halvex::platform
