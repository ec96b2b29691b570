// A per-user lock file that at most one process holds, for single-instance checks when
// there is no session bus.
#pragma once

#include <string>

#include "platform/unique_fd.h"

namespace halvex::platform {

class InstanceLock {
public:
    enum class Result {
        Acquired,       // this process holds the lock until it ends or release()
        HeldElsewhere,  // another process holds it
        Unavailable,    // no usable folder or file; the caller decides
    };

    // $XDG_RUNTIME_DIR when it is an absolute path; otherwise a private folder
    // /tmp/halvex-UID (mode 0700, owned by us, not a link). Empty when neither is usable.
    static std::string runtimeDirectory();

    // Locks folder/fileName. The file name must not contain '/'.
    Result acquire(const std::string& folder, const std::string& fileName);
    void release();
    bool held() const { return fd_.valid(); }
    const std::string& path() const { return path_; }

private:
    UniqueFd fd_;
    std::string path_;
};

}  // namespace halvex::platform
