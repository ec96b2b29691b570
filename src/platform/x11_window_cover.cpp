#include "platform/x11_window_cover.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace halvex::platform {

bool watchX11Covering(void* connection, uint32_t window) {
    auto* c = static_cast<xcb_connection_t*>(connection);
    if (!c || window == 0) {
        return false;
    }
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    if (!reply) {
        return false;
    }
    // What the toolkit asked for stays; only the visibility reports are added.
    const uint32_t mask = reply->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    std::free(reply);
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    return true;
}

std::optional<bool> x11CoveringOf(const void* event, uint32_t window) {
    const auto* e = static_cast<const xcb_generic_event_t*>(event);
    if (!e || (e->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY) {
        return std::nullopt;
    }
    const auto* visibility = static_cast<const xcb_visibility_notify_event_t*>(event);
    if (visibility->window != window) {
        return std::nullopt;
    }
    return visibility->state == XCB_VISIBILITY_FULLY_OBSCURED;
}

}  // namespace halvex::platform
