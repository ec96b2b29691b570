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
    // False while the source has shown no picture yet (a screen-sharing stream before its
    // first frame): nothing is sampled then, so the lighting keeps its colour.
    virtual bool hasPicture() const { return true; }
    // True once the source went away for good (the user stopped sharing the screen, the
    // media server went): `why` says what happened.
    virtual bool lost(std::string& why) const {
        (void)why;
        return false;
    }
};

using ScreenGrabberFactory = std::function<std::unique_ptr<ScreenGrabber>()>;

// X11, with the shared-memory extension where the display offers it. `display` names the
// display; empty takes DISPLAY.
std::unique_ptr<ScreenGrabber> makeX11ScreenGrabber(const std::string& display = {});

// A screen-sharing video stream of the PipeWire media server: `remote` is a connection to
// the server as the desktop portal hands it out (the grabber owns it from now on), `node`
// the stream's node. The picture is the newest frame the stream delivered; the monitor is
// the stream's size.
std::unique_ptr<ScreenGrabber> makePipeWireScreenGrabber(int remote, uint32_t node);

}  // namespace halvex::platform
