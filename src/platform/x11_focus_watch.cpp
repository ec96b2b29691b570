// The focused window over X11: the window manager names it in the root window's
// _NET_ACTIVE_WINDOW property, and the window names its process in _NET_WM_PID. One thread
// owns the connection and sleeps in poll() until a property of the root changes or it is
// asked to stop.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <future>
#include <optional>
#include <thread>

#include "platform/reporting_thread.h"
#include "platform/trace.h"
#include "platform/wait_event.h"
#include "platform/window_focus.h"
#include "platform/x11_errors.h"

namespace halvex::platform {

namespace {

void note(const std::string& text) {
    trace::line(trace::Category::Ui, text);
}

// One CARDINAL or WINDOW value of `property` on `window`; none when it is missing or the
// window is gone.
std::optional<unsigned long> readValue(Display* display, Window window, Atom property, Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType,
                                          &format, &count, &after, &data);
    std::optional<unsigned long> value;
    if (status == Success && data && actualType == type && format == 32 && count == 1) {
        // Format 32 arrives as longs, whatever the size of a long.
        value = *reinterpret_cast<unsigned long*>(data);
    }
    if (data) {
        XFree(data);
    }
    if (x11::takeFailure(display)) {
        return std::nullopt;
    }
    return value;
}

class X11FocusWatch final : public FocusWatch {
public:
    explicit X11FocusWatch(std::string display) : name_(std::move(display)) {}
    ~X11FocusWatch() override { stop(); }

    bool start(Report report, std::string& error) override;
    void stop() override;

private:
    void run(std::stop_token stop, std::promise<std::string> opened);
    FocusedWindow focused(Display* display) const;

    std::string name_;
    Report report_;
    WaitEvent wake_;
    std::jthread thread_;
    std::atomic<bool> lost_{false};
    // Watch thread only.
    Window root_ = 0;
    Atom active_ = None;
    Atom pid_ = None;
};

bool X11FocusWatch::start(Report report, std::string& error) {
    stop();
    if (!wake_.valid()) {
        error = "no eventfd";
        return false;
    }
    wake_.reset();
    report_ = std::move(report);
    lost_ = false;
    error = startReportingThread(thread_,
                                 [this](std::stop_token stop, std::promise<std::string> opened) {
                                     run(stop, std::move(opened));
                                 });
    return error.empty();
}

void X11FocusWatch::stop() {
    if (thread_.joinable()) {
        thread_.request_stop();
        wake_.signal();
        thread_.join();
    }
}

FocusedWindow X11FocusWatch::focused(Display* display) const {
    FocusedWindow focus;
    const auto window = readValue(display, root_, active_, XA_WINDOW);
    if (!window || *window == None) {
        return focus;
    }
    focus.window = *window;
    const auto pid = readValue(display, static_cast<Window>(*window), pid_, XA_CARDINAL);
    if (pid && *pid > 0 && *pid < 0x7FFFFFFF) {
        focus.pid = static_cast<int>(*pid);
    }
    XClassHint hint{nullptr, nullptr};
    if (XGetClassHint(display, static_cast<Window>(*window), &hint) != 0) {
        for (const char* name : {hint.res_name, hint.res_class}) {
            if (name && *name) {
                focus.classes.emplace_back(name);
            }
        }
    }
    if (hint.res_name) {
        XFree(hint.res_name);
    }
    if (hint.res_class) {
        XFree(hint.res_class);
    }
    x11::takeFailure(display);  // the window may have gone meanwhile
    return focus;
}

void X11FocusWatch::run(std::stop_token stop, std::promise<std::string> opened) {
    const char* name = name_.empty() ? nullptr : name_.c_str();
    const char* shown = name ? name : std::getenv("DISPLAY");
    if (!shown || !*shown) {
        opened.set_value("no X11 display (DISPLAY is not set)");
        return;
    }
    Display* display = XOpenDisplay(name);
    if (!display) {
        opened.set_value("cannot open the X11 display \"" + std::string(shown) + "\"");
        return;
    }
    x11::registerDisplay(display);
    x11::watchConnection(display, lost_);
    root_ = DefaultRootWindow(display);
    active_ = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    pid_ = XInternAtom(display, "_NET_WM_PID", False);
    // Only the root's property changes: nothing else wakes the thread.
    XSelectInput(display, root_, PropertyChangeMask);
    XSync(display, False);
    opened.set_value({});

    FocusedWindow last = focused(display);
    report_(last);
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake_.fd(), POLLIN, 0}};
    while (!stop.stop_requested() && !lost_) {
        bool look = false;
        while (!lost_ && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            look = look || (event.type == PropertyNotify && event.xproperty.atom == active_);
        }
        if (look && !lost_) {
            FocusedWindow now = focused(display);
            if (now != last) {
                last = std::move(now);
                report_(last);
            }
        }
        if (stop.stop_requested() || lost_) {
            break;
        }
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
            break;
        }
        if (fds[1].revents & POLLIN) {
            wake_.reset();
        }
    }
    if (lost_) {
        note("the X11 display went away: the focused window is no longer followed");
    }
    XCloseDisplay(display);
    x11::unregisterDisplay(display);
}

}  // namespace

std::unique_ptr<FocusWatch> makeX11FocusWatch(const std::string& display) {
    return std::make_unique<X11FocusWatch>(display);
}

}  // namespace halvex::platform
