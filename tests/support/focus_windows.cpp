#include "support/focus_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace halvex::test {

FocusWindows::FocusWindows(const std::string& display)
    : display_(XOpenDisplay(display.c_str())), name_(display) {}

FocusWindows::~FocusWindows() {
    windows_.clear();  // the programs end before the connection goes
    if (display_) {
        XCloseDisplay(display_);
    }
}

int FocusWindows::open(const std::string& program, const std::string& className) {
    const std::filesystem::path copy = folder_.path() / program;
    std::error_code error;
    std::filesystem::copy_file(HALVEX_FOCUS_WINDOW_PROGRAM, copy,
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        return -1;
    }
    const std::string output = folder_.file(program + ".out");
    Entry entry;
    entry.process = std::make_unique<ChildProcess>();
    if (!entry.process->start({copy.string()},
                              {"DISPLAY=" + name_, "FOCUS_WINDOW_CLASS=" + className}, output)) {
        return -1;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (entry.id == 0 && std::chrono::steady_clock::now() < until) {
        std::ifstream(output) >> entry.id;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (entry.id == 0) {
        return -1;
    }
    windows_.push_back(std::move(entry));
    return static_cast<int>(windows_.size()) - 1;
}

int FocusWindows::pid(int index) const {
    return windows_[static_cast<size_t>(index)].process->pid();
}

void FocusWindows::activate(int index) {
    const long id = index < 0 ? 0 : static_cast<long>(window(index));
    XChangeProperty(display_, DefaultRootWindow(display_),
                    XInternAtom(display_, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&id), 1);
    XSync(display_, False);
}

void FocusWindows::close(int index) {
    windows_[static_cast<size_t>(index)].process->stop(SIGTERM);
}

}  // namespace halvex::test
