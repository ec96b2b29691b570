/*
 * Starts Xvfb, learns its display number through a pipe and paints on its screen as an ordinary X
 * client. The constructor turns the number into display_, which fill uses to open a fresh
 * connection for each call.
 */
#include "support/private_xvfb.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>

namespace halvex::test {

PrivateXvfb::PrivateXvfb(int width, int height, bool shm) {
    const std::string program = findProgram("Xvfb");
    if (program.empty()) {
        reason_ = "Xvfb is not installed";
        return;
    }
    installed_ = true;
    // Xvfb writes the display number it took to this pipe once it accepts clients.
    int fds[2];
    if (::pipe(fds) != 0) {
        reason_ = "no pipe";
        return;
    }
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);  // only the write end goes to Xvfb
    // By default the server resets when its last client leaves. -noreset prevents that, so what
    // fill painted is still there after fill closes its connection.
    std::vector<std::string> args = {
        program,     "-displayfd", std::to_string(fds[1]),
        "-screen",   "0",          std::to_string(width) + "x" + std::to_string(height) + "x24",
        "-nolisten", "tcp",        "-noreset"};
    if (!shm) {
        args.insert(args.end(), {"-extension", "MIT-SHM"});
    }
    // The parent closes its copy of the write end right after the start, so the read below sees
    // end of file if Xvfb exits early.
    const bool started = server_.start(args, {}, {}, fds[1]);
    ::close(fds[1]);
    if (!started) {
        ::close(fds[0]);
        reason_ = "Xvfb did not start";
        return;
    }
    std::string number;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < end) {
        // Waits in slices of 100 ms so that the deadline is checked again between them. Digits
        // arrive one byte at a time up to the newline: "99" and a newline become ":99".
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) {
            continue;
        }
        char c = 0;
        if (::read(fds[0], &c, 1) != 1 || c == '\n') {
            break;
        }
        number += c;
    }
    ::close(fds[0]);
    if (number.empty()) {
        reason_ = "Xvfb gave no display number";
        return;
    }
    display_ = ":" + number;
}

bool PrivateXvfb::fill(int x, int y, int width, int height, uint32_t rgb) {
    Display* display = XOpenDisplay(display_.c_str());
    if (!display) {
        return false;
    }
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    GC gc = XCreateGC(display, root, 0, nullptr);
    // The 24-bit visual's pixels are 0xRRGGBB.
    XSetForeground(display, gc, rgb);
    XFillRectangle(display, root, gc, x, y, static_cast<unsigned>(width),
                   static_cast<unsigned>(height));
    XFreeGC(display, gc);
    // Xlib queues requests; XSync sends them and waits until the server has processed them.
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

}  // namespace halvex::test
