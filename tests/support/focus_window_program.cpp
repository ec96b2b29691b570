// A test program with one window, for the focus tests: it maps a window on DISPLAY that
// names this process in _NET_WM_PID and has the class ("$FOCUS_WINDOW_CLASS",
// "HalvexFocusTest") (from the environment, so that the command line does not name it),
// prints the window's id on a line and stays until it is ended.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("no display\n", stderr);
        return 1;
    }
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 64, 64, 0, 0, 0);
    const long pid = static_cast<long>(::getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    char name[64] = "focus-window";
    char kind[] = "HalvexFocusTest";
    if (const char* wanted = std::getenv("FOCUS_WINDOW_CLASS")) {
        std::snprintf(name, sizeof name, "%s", wanted);
    }
    XClassHint hint{name, kind};
    XSetClassHint(display, window, &hint);
    XMapWindow(display, window);
    XSync(display, False);
    std::printf("%lu\n", window);
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
    }
}
