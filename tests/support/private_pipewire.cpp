#include "support/private_pipewire.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace halvex::test {

namespace {

using namespace std::chrono_literals;

// Only what a video stream between two clients needs: the native protocol, access for
// every client, client nodes and links made on request.
constexpr char kConfig[] = R"(context.properties = {
    core.daemon = true
    core.name = pipewire-0
    support.dbus = false
    mem.allow-mlock = false
}
context.spa-libs = {
    support.* = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-access }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-link-factory }
]
)";

template <typename Check>
bool waitFor(Check check, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!check()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

std::string readAll(const std::string& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

PrivatePipeWire::PrivatePipeWire() {
    const std::string daemon = findProgram("pipewire");
    if (daemon.empty()) {
        reason_ = "PipeWire is not installed (the pipewire program of pipewire-bin is needed)";
        return;
    }
    installed_ = true;
    const auto run = dir_.path() / "run";
    std::filesystem::create_directory(run);
    ::chmod(run.c_str(), 0700);
    const std::string config = dir_.file("pipewire.conf");
    std::ofstream(config) << kConfig;
    socket_ = (run / "pipewire-0").string();
    const std::string log = dir_.file("pipewire.log");
    if (!daemon_.start({daemon, "-c", config},
                       {"XDG_RUNTIME_DIR=" + run.string(), "PIPEWIRE_RUNTIME_DIR=" + run.string(),
                        "PIPEWIRE_CONFIG_DIR=" + dir_.path().string()},
                       log)) {
        reason_ = "pipewire did not start";
        return;
    }
    if (!waitFor(
            [&] {
                const int fd = connect();
                if (fd >= 0) {
                    ::close(fd);
                }
                return fd >= 0 || !daemon_.running();
            },
            5s) ||
        !daemon_.running()) {
        reason_ = "pipewire did not come up: " + readAll(log);
        return;
    }
    available_ = true;
}

int PrivatePipeWire::connect() const {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socket_.empty() || socket_.size() >= sizeof(address.sun_path)) {
        return -1;
    }
    std::memcpy(address.sun_path, socket_.c_str(), socket_.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

uint32_t PrivatePipeWire::startVideoSource(const std::string& source, int width, int height,
                                           int split, uint32_t left, uint32_t right) {
    if (!available_) {
        return 0;
    }
    const std::string idFile = dir_.file("source.id");
    std::filesystem::remove(idFile);
    const std::string log = dir_.file("source.log");
    char colours[2][8];
    std::snprintf(colours[0], sizeof(colours[0]), "%06x", left & 0xFFFFFFu);
    std::snprintf(colours[1], sizeof(colours[1]), "%06x", right & 0xFFFFFFu);
    if (!source_.start({source, "--remote", socket_, "--id-file", idFile, "--width",
                        std::to_string(width), "--height", std::to_string(height), "--split",
                        std::to_string(split), "--left", colours[0], "--right", colours[1]},
                       {}, log)) {
        reason_ = "the video source did not start";
        return 0;
    }
    if (!waitFor([&] { return std::filesystem::exists(idFile) || !source_.running(); }, 5s) ||
        !std::filesystem::exists(idFile)) {
        reason_ = "the video source did not come up: " + readAll(log);
        return 0;
    }
    return static_cast<uint32_t>(std::stoul(readAll(idFile)));
}

}  // namespace halvex::test
