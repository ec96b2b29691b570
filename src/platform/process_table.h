// The programs that run now, named as users know them, from the process folder of the
// kernel (/proc, or a folder laid out like it for tests). A refresh reads the folder's
// list; a process's names are read when it is still there at the next refresh (so that
// the many processes that live a moment cost nothing), then again after 1, 2, 4 and 8
// more refreshes, since a launcher or script may start its program in its own place
// (exec) or, under Wine, rewrite its command line, and never after. Other users'
// processes are none of this user's programs. A refresh of an unchanged system costs one
// read of the list; a read of names one system call (the executable's link), and more
// only for Wine's loaders and for processes whose executable cannot be seen.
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
    // The kernel's name of it, the first 15 bytes of the file name it was started as;
    // read only when the executable cannot be seen.
    std::string comm;
    // For Wine's loaders ("wine", "wine64-preloader", ...), the Windows executables the
    // command line names ("Game.exe" of "Z:\games\Game.exe"): how Wine and Proton games
    // are known.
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

// The names of process `pid` read now under `root`; none when it is gone, is a kernel
// thread (no executable and an empty command line) or is another user's.
std::optional<ProcessNames> ReadProcessNames(const std::string& root, int pid);

class ProcessTable {
public:
    explicit ProcessTable(std::string root = kProcRoot);
    ProcessTable(const ProcessTable&) = delete;
    ProcessTable& operator=(const ProcessTable&) = delete;

    // Reads the list again. True when a process came (with its names read) or went or
    // its names changed since the last refresh. When the folder cannot be read the table
    // is emptied (a change when it held processes), and the next list is read as a first.
    bool refresh();
    // How many refreshes read the folder.
    uint64_t refreshCount() const { return refreshes_; }
    // How many processes' names were read, for the cost of a refresh.
    uint64_t namesRead() const { return namesRead_; }

    // The processes of the last refresh, in no order: this user's (by the owner of their
    // folder, where the executable cannot be seen), kernel threads left out.
    void forEach(const std::function<void(const ProcessNames&)>& visit) const;
    size_t size() const;
    // Whether some process of the last refresh is `program` (see ProgramMatches).
    bool runs(std::string_view program) const;

private:
    // How often a process's names are read again after the first time.
    static constexpr uint32_t kRereads = 4;
    struct Entry {
        std::optional<ProcessNames> names;  // none: a kernel thread, or not read yet
        uint64_t seen = 0;                  // the refresh that last listed it
        uint64_t nextRead = 0;              // the refresh that reads its names; 0: none
        uint32_t reads = 0;
    };
    std::string root_;
    std::unordered_map<int, Entry> entries_;
    uint64_t refreshes_ = 0;
    uint64_t namesRead_ = 0;
    bool listed_ = false;  // a refresh has read the list since the table started
};

}  // namespace halvex::platform
