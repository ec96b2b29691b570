// Whether the program can show its windows, and which Qt platform it should use.
#pragma once

#include <string>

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
    std::string sessionType;        // XDG_SESSION_TYPE
    bool headlessPlatform = false;  // QT_QPA_PLATFORM names one without a desktop (offscreen)
};

DisplayChoice chooseDisplay(const DisplayEnvironment& env, bool screenshot);

// The kind of desktop session, which decides how the screen is read and whether input of
// other programs can be observed. XWayland sets DISPLAY in a Wayland session, and its root
// window reads black there, so the session type counts first and DISPLAY last.
enum class SessionKind { X11, Wayland, None };
SessionKind sessionKind(const DisplayEnvironment& env);
SessionKind currentSessionKind();

// The Qt platforms to try, when neither the user nor a screenshot run named one: Wayland
// first in a Wayland session (X11 through XWayland where the Wayland plug-in is missing).
// Null to leave Qt its own choice.
const char* qtPlatformFor(const DisplayEnvironment& env, DisplayChoice choice);

// The Qt platform theme to ask for when the windows are shown: the desktop portal's, so
// that the file dialogs are the desktop's own (Qt shows its own where no portal answers).
// Null when the user or the desktop named a theme, or nothing is shown on a desktop.
inline constexpr char kPortalTheme[] = "xdgdesktopportal";
const char* platformThemeFor(const DisplayEnvironment& env, DisplayChoice choice);
DisplayEnvironment currentDisplayEnvironment();

// The launcher's name without ".desktop" (packaging/ installs it so): the window's app id.
inline constexpr char kDesktopFileId[] = "org.halvex.UlvaroControlX";

inline constexpr char kNeedsDisplayMessage[] =
    "halvex: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
    "halvex shows its windows on a graphical desktop; start it from one, or use\n"
    "--screenshot FILE to save a picture of the main window without a display.\n";

}  // namespace halvex::app
