// Whether the program can show its windows, and which Qt platform it should use.
#pragma once

namespace halvex::app {

enum class DisplayChoice {
    Default,    // a display or an explicit Qt platform is there: use it
    Offscreen,  // no display, but only a picture is wanted
    Missing,    // no display and windows are wanted: stop with a message
};

struct DisplayEnvironment {
    bool qpaPlatformSet = false;  // QT_QPA_PLATFORM
    bool x11Display = false;      // DISPLAY
    bool waylandDisplay = false;  // WAYLAND_DISPLAY
};

DisplayChoice chooseDisplay(const DisplayEnvironment& env, bool screenshot);
DisplayEnvironment currentDisplayEnvironment();

inline constexpr char kNeedsDisplayMessage[] =
    "halvex: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
    "halvex shows its windows on a graphical desktop; start it from one, or use\n"
    "--screenshot FILE to save a picture of the main window without a display.\n";

}  // namespace halvex::app
