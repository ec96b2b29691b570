// Small file operations with the guarantees the rest of the program relies on.
#pragma once

#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace halvex::platform {

// Replaces `path` with `contents`: a temporary file in the same folder, written,
// flushed to disk and renamed over the old one, so a crash never leaves a half file.
bool replaceFileAtomically(const std::string& path, std::string_view contents,
                           std::string* error = nullptr);

// The whole file; false when it cannot be read.
bool readWholeFile(const std::string& path, std::string& contents);

// A file that only grows; every append is one write, so lines of several threads and
// processes do not mix.
class AppendFile {
public:
    bool open(const std::string& path, std::string* error = nullptr);
    bool isOpen() const { return fd_.valid(); }
    bool append(std::string_view text);

private:
    UniqueFd fd_;
};

}  // namespace halvex::platform
