// A Wayland compositor of its own for one test program: Weston on its headless back end,
// drawing with pixman so that its screen can be photographed, on a socket in a runtime
// folder of its own. The process's XDG_RUNTIME_DIR and WAYLAND_DISPLAY point at it while
// it runs, and DISPLAY is removed: a desktop with Wayland only.
#pragma once

#include <string>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace halvex::test {

class PrivateWeston {
public:
    PrivateWeston(int width, int height);
    ~PrivateWeston() = default;
    PrivateWeston(const PrivateWeston&) = delete;
    PrivateWeston& operator=(const PrivateWeston&) = delete;

    // False when Weston is not installed or did not come up; reason() says which.
    bool available() const { return available_; }
    bool installed() const { return installed_; }
    const std::string& reason() const { return reason_; }
    const std::string& socket() const { return socket_; }
    const std::string& runtimeDir() const { return runtime_; }

    // A picture of the compositor's whole screen as a PNG file at `file`; false when it
    // could not be taken.
    bool screenshot(const std::string& file);

private:
    testing::TempDir dir_;
    ChildProcess compositor_;
    std::string runtime_;
    std::string socket_;
    std::string reason_;
    bool available_ = false;
    bool installed_ = false;
};

}  // namespace halvex::test
