// A private PipeWire media server for one test program, with no session manager and no
// devices, and a video source of two colours on it that stands in for a shared screen.
#pragma once

#include <signal.h>

#include <cstdint>
#include <memory>
#include <string>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace halvex::test {

class PrivatePipeWire {
public:
    PrivatePipeWire();
    ~PrivatePipeWire() = default;
    PrivatePipeWire(const PrivatePipeWire&) = delete;
    PrivatePipeWire& operator=(const PrivatePipeWire&) = delete;

    // False when PipeWire is not installed or did not come up; reason() says which.
    bool available() const { return available_; }
    bool installed() const { return installed_; }
    const std::string& reason() const { return reason_; }
    // The server's socket.
    const std::string& socket() const { return socket_; }
    // A new connection to the server, as a portal hands one out; -1 on failure.
    int connect() const;

    // Starts the test video source (`source` is its program): a `width` x `height`
    // picture, columns left of `split` in `left`, the rest in `right` (0xRRGGBB). Its node
    // id, or 0 (with a reason) when it did not come up.
    uint32_t startVideoSource(const std::string& source, int width, int height, int split,
                              uint32_t left, uint32_t right);
    void stopVideoSource() { source_.stop(SIGTERM); }

private:
    testing::TempDir dir_;
    ChildProcess daemon_;
    ChildProcess source_;
    std::string socket_;
    std::string reason_;
    bool available_ = false;
    bool installed_ = false;
};

}  // namespace halvex::test
