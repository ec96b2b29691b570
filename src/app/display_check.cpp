#include "app/display_check.h"

#include <cstdlib>

namespace halvex::app {

namespace {

bool set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

DisplayChoice chooseDisplay(const DisplayEnvironment& env, bool screenshot) {
    if (env.qpaPlatformSet || env.x11Display || env.waylandDisplay) {
        return DisplayChoice::Default;
    }
    return screenshot ? DisplayChoice::Offscreen : DisplayChoice::Missing;
}

const char* platformThemeFor(const DisplayEnvironment& env, DisplayChoice choice) {
    if (choice != DisplayChoice::Default || env.platformThemeSet) {
        return nullptr;
    }
    return kPortalTheme;
}

DisplayEnvironment currentDisplayEnvironment() {
    return {set("QT_QPA_PLATFORM"), set("DISPLAY"), set("WAYLAND_DISPLAY"),
            set("QT_QPA_PLATFORMTHEME")};
}

}  // namespace halvex::app
