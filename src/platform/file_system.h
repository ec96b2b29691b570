// Whole-file reads, atomic replacement of files, and where the program and the user
// live on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace halvex::platform {

enum class FileReadStatus {
    Ok,
    Missing,     // no such file
    Unreadable,  // it exists but could not be read whole (permissions, I/O, not a file)
};

struct FileContent {
    FileReadStatus status = FileReadStatus::Missing;
    int error = 0;  // errno of the failing step, 0 when everything worked
    std::string bytes;
};

// A file larger than `maxBytes` is not read: Unreadable with error EFBIG.
FileContent readWholeFile(const std::filesystem::path& path, size_t maxBytes = SIZE_MAX);

// Replaces the file at `path` with `bytes`: a temporary file in the same folder is
// written, flushed to disk and renamed over the old one, so the old content survives any
// failure. Returns 0 or the errno of the step that failed (ECANCELED when the test hook
// refused). An existing file keeps its permission bits.
int replaceFile(const std::filesystem::path& path, std::string_view bytes);

// A file written piece by piece under a temporary name next to `target` (the same name
// replaceFile uses) and renamed over the target only by commit(); dropped otherwise.
class TemporaryFile {
public:
    explicit TemporaryFile(std::filesystem::path target);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // 0 when the temporary file is open, else the errno of its creation.
    int error() const { return error_; }
    const std::filesystem::path& temporaryPath() const { return temporary_; }
    // 0 or an errno value; after a failure nothing more is written.
    int write(std::string_view bytes);
    // Flushes, closes and renames over the target. 0 or an errno value (the temporary
    // file is then removed).
    int commit();
    // Removes the temporary file now.
    void discard();

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    int error_ = 0;
};

// Test seam: called when the temporary file is complete, just before the rename.
// Returning false makes the write fail at that point, as a crash or a full disk would.
using BeforeRenameHook = bool (*)(const std::filesystem::path& temporary,
                                  const std::filesystem::path& target);
void setBeforeRenameHook(BeforeRenameHook hook);

// The temporary files replaceFile leaves behind when the process dies mid-write:
// ".NAME.tmpPID-N". True for such a name, with the PID of the writer.
bool isTemporaryName(std::string_view fileName, int* pid = nullptr);
// Removes, in `folder` and (down to `depth` levels) its subfolders, the temporary files
// of processes that no longer run: regular files of this user with a temporary name
// whose writer's PID is gone. `nameFilter`, when given, limits it to temporaries of that
// target name. Returns the number removed; folders that cannot be read are passed over.
size_t removeStaleTemporaries(const std::filesystem::path& folder, int depth = 0,
                              std::string_view nameFilter = {});

// Moves a file the program cannot use out of the way, to "<name>.unreadable" (or
// "<name>.unreadable-2", "-3", ... when taken), so that what it held is never lost. True
// when it was moved, with the new path in `keptAs`.
bool keepAside(const std::filesystem::path& path, std::filesystem::path& keptAs);

// Renames `from` to `to` unless `to` exists. Returns 0 or an errno value (EEXIST when
// `to` is taken).
int renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// The running program's file, empty when it cannot be found.
std::filesystem::path executablePath();

// $HOME, or the home folder of the user's account entry; empty when neither is known.
std::filesystem::path homeDirectory();

}  // namespace halvex::platform
