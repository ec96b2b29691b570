#include "platform/x11_errors.h"

#include <mutex>
#include <utility>

namespace halvex::platform::x11 {

namespace {

struct OpenDisplay {
    Display* display = nullptr;
    bool failed = false;
};
std::mutex g_displaysLock;
OpenDisplay g_displays[16];
XErrorHandler g_previousHandler = nullptr;

int onXError(Display* display, XErrorEvent* event) {
    {
        std::lock_guard lock(g_displaysLock);
        for (OpenDisplay& open : g_displays) {
            if (open.display == display) {
                open.failed = true;
                return 0;
            }
        }
    }
    return g_previousHandler ? g_previousHandler(display, event) : 0;
}

void onConnectionLost(Display*, void* lost) {
    static_cast<std::atomic<bool>*>(lost)->store(true);
}

}  // namespace

void registerDisplay(Display* display) {
    static std::once_flag installed;
    std::call_once(installed, [] {
        std::lock_guard lock(g_displaysLock);
        g_previousHandler = XSetErrorHandler(onXError);
    });
    std::lock_guard lock(g_displaysLock);
    for (OpenDisplay& open : g_displays) {
        if (open.display == nullptr) {
            open = {display, false};
            return;
        }
    }
}

void unregisterDisplay(Display* display) {
    std::lock_guard lock(g_displaysLock);
    for (OpenDisplay& open : g_displays) {
        if (open.display == display) {
            open = {};
            return;
        }
    }
}

bool takeFailure(Display* display) {
    std::lock_guard lock(g_displaysLock);
    for (OpenDisplay& open : g_displays) {
        if (open.display == display) {
            return std::exchange(open.failed, false);
        }
    }
    return false;
}

void watchConnection(Display* display, std::atomic<bool>& lost) {
    XSetIOErrorExitHandler(display, onConnectionLost, &lost);
}

}  // namespace halvex::platform::x11
