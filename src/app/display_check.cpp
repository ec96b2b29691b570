#include "app/display_check.h"

#include <cstdlib>
#include <string_view>

namespace halvex::app {

namespace {

bool set(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as not set.
    return value && *value;
}

// Qt platforms that draw into memory: no desktop, so no portal to ask (asking would only
// leave the theme's pending call behind when the program ends at once).
bool headless(const char* platform) {
    if (!platform) {
        return false;
    }
    const std::string_view name(platform);
    return name == "offscreen" || name == "minimal";
}

}  // namespace

DisplayChoice chooseDisplay(const DisplayEnvironment& env, bool screenshot) {
    if (env.qpaPlatformSet || env.x11Display || env.waylandDisplay) {
        return DisplayChoice::Default;
    }
    return screenshot ? DisplayChoice::Offscreen : DisplayChoice::Missing;
}

const char* platformThemeFor(const DisplayEnvironment& env, DisplayChoice choice) {
    if (choice != DisplayChoice::Default || env.platformThemeSet || env.headlessPlatform) {
        return nullptr;
    }
    return kPortalTheme;
}

SessionKind sessionKind(const DisplayEnvironment& env) {
    if (env.sessionType == "wayland") {
        return SessionKind::Wayland;
    }
    if (env.sessionType == "x11") {
        return SessionKind::X11;
    }
    // "tty", "unspecified" or nothing: a program started outside the login manager.
    if (env.waylandDisplay) {
        return SessionKind::Wayland;
    }
    return env.x11Display ? SessionKind::X11 : SessionKind::None;
}

SessionKind currentSessionKind() {
    return sessionKind(currentDisplayEnvironment());
}

const char* qtPlatformFor(const DisplayEnvironment& env, DisplayChoice choice) {
    if (choice != DisplayChoice::Default || env.qpaPlatformSet || !env.waylandDisplay ||
        sessionKind(env) != SessionKind::Wayland) {
        return nullptr;
    }
    return "wayland;xcb";
}

DisplayEnvironment currentDisplayEnvironment() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return {set("QT_QPA_PLATFORM"), set("DISPLAY"),
            set("WAYLAND_DISPLAY"), set("QT_QPA_PLATFORMTHEME"),
            type ? type : "",       headless(std::getenv("QT_QPA_PLATFORM"))};
}

}  // namespace halvex::app
