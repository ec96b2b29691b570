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

// Test seam: called when the temporary file is complete, just before the rename.
// Returning false makes the write fail at that point, as a crash or a full disk would.
using BeforeRenameHook = bool (*)(const std::filesystem::path& temporary,
                                  const std::filesystem::path& target);
void setBeforeRenameHook(BeforeRenameHook hook);

// Renames `from` to `to` unless `to` exists. Returns 0 or an errno value (EEXIST when
// `to` is taken).
int renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// The running program's file, empty when it cannot be found.
std::filesystem::path executablePath();

// $HOME, or the home folder of the user's account entry; empty when neither is known.
std::filesystem::path homeDirectory();

}  // namespace halvex::platform
