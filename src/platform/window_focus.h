// Which window has the keyboard focus, as the window system announces it: a watch that
// tells every change, without polling.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace halvex::platform {

struct FocusedWindow {
    uint64_t window = 0;  // 0: no window has the focus
    int pid = 0;          // the process that owns it; 0 when the window does not say
    // The window's class names (X11's WM_CLASS instance and class); Wine gives its
    // windows the executable's name there.
    std::vector<std::string> classes;

    bool operator==(const FocusedWindow&) const = default;
};

class FocusWatch {
public:
    // Called on the watch's own thread: once when it starts, then at every change.
    using Report = std::function<void(const FocusedWindow& focused)>;

    virtual ~FocusWatch() = default;
    // False, with a reason, when the focus cannot be followed.
    virtual bool start(Report report, std::string& error) = 0;
    virtual void stop() = 0;
};

// X11: the root window's _NET_ACTIVE_WINDOW, which the window manager keeps, on a
// connection and thread of its own that sleeps until the property changes. `display`
// names the display; empty takes DISPLAY.
std::unique_ptr<FocusWatch> makeX11FocusWatch(const std::string& display = {});

}  // namespace halvex::platform
