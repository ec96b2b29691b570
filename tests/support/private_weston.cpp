#include "support/private_weston.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace halvex::test {

namespace {

using namespace std::chrono_literals;

std::string readAll(const std::string& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

PrivateWeston::PrivateWeston(int width, int height) {
    const std::string weston = findProgram("weston");
    if (weston.empty()) {
        reason_ = "Weston is not installed (the weston package is needed)";
        return;
    }
    installed_ = true;
    runtime_ = (dir_.path() / "run").string();
    std::filesystem::create_directory(runtime_);
    ::chmod(runtime_.c_str(), 0700);
    socket_ = "wayland-halvex-test";
    const std::string log = dir_.file("weston.log");
    // --debug lets a client take screenshots.
    if (!compositor_.start(
            {weston, "--backend=headless-backend.so", "--use-pixman",
             "--width=" + std::to_string(width), "--height=" + std::to_string(height),
             "--socket=" + socket_, "--no-config", "--debug", "--idle-time=0", "--log=" + log},
            {"XDG_RUNTIME_DIR=" + runtime_}, dir_.file("weston.out"))) {
        reason_ = "weston did not start";
        return;
    }
    const auto end = std::chrono::steady_clock::now() + 10s;
    const std::filesystem::path socketPath = std::filesystem::path(runtime_) / socket_;
    // The shell is up once weston says it launched it.
    while (!(std::filesystem::exists(socketPath) &&
             readAll(log).find("weston-desktop-shell") != std::string::npos)) {
        if (!compositor_.running() || std::chrono::steady_clock::now() > end) {
            reason_ = "weston did not come up: " + readAll(log);
            return;
        }
        std::this_thread::sleep_for(20ms);
    }
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    ::setenv("WAYLAND_DISPLAY", socket_.c_str(), 1);
    ::unsetenv("DISPLAY");
    available_ = true;
}

bool PrivateWeston::screenshot(const std::string& file) {
    const std::string tool = findProgram("weston-screenshooter");
    if (!available_ || tool.empty()) {
        return false;
    }
    // The tool names its picture after the time, in its current folder.
    const std::filesystem::path folder = dir_.path() / "shots";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    ChildProcess shooter;
    if (!shooter.start({tool}, {}, dir_.file("shooter.log"), -1, folder.string()) ||
        shooter.wait(10s) != 0) {
        return false;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".png") {
            std::error_code error;
            std::filesystem::copy_file(entry.path(), file,
                                       std::filesystem::copy_options::overwrite_existing, error);
            return !error;
        }
    }
    return false;
}

}  // namespace halvex::test
