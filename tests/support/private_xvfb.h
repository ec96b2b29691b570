// A virtual X11 display of its own for one test (Xvfb, 24-bit colour), on a display
// number Xvfb picks itself, with a way to paint its screen.
#pragma once

#include <cstdint>
#include <string>

#include "support/child_process.h"

namespace halvex::test {

class PrivateXvfb {
public:
    // `shm` false leaves out the shared-memory extension.
    PrivateXvfb(int width, int height, bool shm = true);
    ~PrivateXvfb() = default;

    // False when Xvfb is not installed or did not come up; reason() says which.
    bool available() const { return !display_.empty(); }
    bool installed() const { return installed_; }
    const std::string& reason() const { return reason_; }
    // ":N".
    const std::string& display() const { return display_; }

    // Paints a rectangle of the screen in 0xRRGGBB and waits until it is on the screen.
    bool fill(int x, int y, int width, int height, uint32_t rgb);

private:
    ChildProcess server_;
    std::string display_;
    std::string reason_;
    bool installed_ = false;
};

}  // namespace halvex::test
