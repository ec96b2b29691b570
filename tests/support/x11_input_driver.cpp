#include "support/x11_input_driver.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace halvex::test {

X11InputDriver::X11InputDriver(const std::string& name) {
    display_ = XOpenDisplay(name.c_str());
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (display_ && !XTestQueryExtension(display_, &event, &error, &major, &minor)) {
        XCloseDisplay(display_);
        display_ = nullptr;
    }
}

X11InputDriver::~X11InputDriver() {
    if (display_) {
        XCloseDisplay(display_);
    }
}

unsigned X11InputDriver::keycode(const char* keysym) const {
    const KeySym symbol = XStringToKeysym(keysym);
    return symbol == NoSymbol ? 0 : XKeysymToKeycode(display_, symbol);
}

// Each event waits for a round trip: the server passes recorded events on to a recording
// client only when it has output for some client, which on a real desktop the focused
// program's events give, but on a bare test display only a reply does.
void X11InputDriver::key(unsigned code, bool press) {
    XTestFakeKeyEvent(display_, code, press ? True : False, CurrentTime);
    XSync(display_, False);
}

void X11InputDriver::tap(unsigned code) {
    key(code, true);
    key(code, false);
}

void X11InputDriver::button(unsigned number, bool press) {
    XTestFakeButtonEvent(display_, number, press ? True : False, CurrentTime);
    XSync(display_, False);
}

void X11InputDriver::moveTo(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XFlush(display_);
}

void X11InputDriver::sync() {
    XSync(display_, False);
}

void X11InputDriver::openFocusWindow() {
    const int screen = DefaultScreen(display_);
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, 50, 50, 0, 0, 0);
    XSelectInput(display_, window_, KeyPressMask | ExposureMask | StructureNotifyMask);
    XMapWindow(display_, window_);
    // Focus can only go to a window that is shown.
    for (;;) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == MapNotify) {
            break;
        }
    }
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XSync(display_, False);
    presses_ = 0;
}

int X11InputDriver::keyPressesSeen() {
    XSync(display_, False);
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == KeyPress) {
            ++presses_;
        }
    }
    return presses_;
}

bool X11InputDriver::capsLockOn() {
    XkbStateRec state{};
    XkbGetState(display_, XkbUseCoreKbd, &state);
    return (state.locked_mods & LockMask) != 0;
}

}  // namespace halvex::test
