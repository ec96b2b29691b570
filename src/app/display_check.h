// Whether the program can show its windows, and which Qt platform it should use.
#pragma once

namespace halvex::app {

enum class DisplayChoice {
    Default,    // a display or an explicit Qt platform is there: use it
    Offscreen,  // no display, but only a picture is wanted
    Missing,    // no display and windows are wanted: stop with a message
};

struct DisplayEnvironment {
    bool qpaPlatformSet = false;    // QT_QPA_PLATFORM
    bool x11Display = false;        // DISPLAY
    bool waylandDisplay = false;    // WAYLAND_DISPLAY
    bool platformThemeSet = false;  // QT_QPA_PLATFORMTHEME
    bool headlessPlatform = false;  // QT_QPA_PLATFORM names one without a desktop (offscreen)
};

DisplayChoice chooseDisplay(const DisplayEnvironment& env, bool screenshot);

// The Qt platform theme to ask for when the windows are shown: the desktop portal's, so
// that the file dialogs are the desktop's own (Qt shows its own where no portal answers).
// Null when the user or the desktop named a theme, or nothing is shown on a desktop.
inline constexpr char kPortalTheme[] = "xdgdesktopportal";
const char* platformThemeFor(const DisplayEnvironment& env, DisplayChoice choice);
DisplayEnvironment currentDisplayEnvironment();

inline constexpr char kNeedsDisplayMessage[] =
    "halvex: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
    "halvex shows its windows on a graphical desktop; start it from one, or use\n"
    "--screenshot FILE to save a picture of the main window without a display.\n";

}  // namespace halvex::app
