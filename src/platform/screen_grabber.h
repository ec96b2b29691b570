// The colours shown on the primary monitor: one connection to the display, used by one
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace halvex::platform {

struct MonitorRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class ScreenGrabber {
public:
    virtual ~ScreenGrabber() = default;

    // Connects to the display; false with a reason a user can act on.
    virtual bool open(std::string& error) = 0;
    // Where the primary monitor lies on the screen (read again on every call: monitors
    // come and go).
    virtual MonitorRect primaryMonitor() = 0;
    // Copies a rectangle of the screen (screen coordinates); false when it could not.
    virtual bool grab(int x, int y, int width, int height) = 0;
    // A pixel of the last grab, relative to its rectangle, as 0x00RRGGBB.
    virtual uint32_t pixel(int x, int y) const = 0;
};

using ScreenGrabberFactory = std::function<std::unique_ptr<ScreenGrabber>()>;

// X11, with the shared-memory extension where the display offers it. `display` names the
// display; empty takes DISPLAY.
std::unique_ptr<ScreenGrabber> makeX11ScreenGrabber(const std::string& display = {});

}  // namespace halvex::platform
