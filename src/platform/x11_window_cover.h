// Whether an X11 window is wholly covered by other windows, from the X server's
// visibility reports (a compositing window manager reports every window visible).
#pragma once

#include <cstdint>
#include <optional>

namespace halvex::platform {

// Adds the visibility reports to the events `window` already asks for, on the XCB
// connection `connection` (an xcb_connection_t). False when the window's attributes
// could not be read.
bool watchX11Covering(void* connection, uint32_t window);

// For an XCB event: true when it reports `window` wholly covered, false when it reports
// it visible again, in part or whole; nothing for any other event.
std::optional<bool> x11CoveringOf(const void* event, uint32_t window);

}  // namespace halvex::platform
