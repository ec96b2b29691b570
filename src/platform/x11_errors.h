// Xlib reports protocol errors through one handler for the whole process and ends the
// process when a connection is lost. The program's displays register here instead: errors
// on them are noted for the owner to take, a lost connection sets the owner's flag, and
// errors on any other display go to the handler that was there before.
#pragma once

#include <X11/Xlib.h>

#include <atomic>

namespace halvex::platform::x11 {

// Call right after XOpenDisplay and before XCloseDisplay.
void registerDisplay(Display* display);
void unregisterDisplay(Display* display);

// Whether an error came for `display` since the last call.
bool takeFailure(Display* display);

// From now on a lost connection sets `lost` instead of ending the program.
void watchConnection(Display* display, std::atomic<bool>& lost);

}  // namespace halvex::platform::x11
