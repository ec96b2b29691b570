// Append-only files shared by threads and processes (traces).
#pragma once

#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace halvex::platform {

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
