// Whether a window is wholly covered, from a private Xvfb's own visibility reports: a
// window laid over it covers it, its going away uncovers it, and the events the window
// asked for before are still delivered.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/x11_window_cover.h"
#include "support/private_xvfb.h"

namespace halvex::platform {
namespace {

using test::PrivateXvfb;

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

class X11WindowCoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xvfb_.installed()) {
            GTEST_SKIP() << xvfb_.reason();
        }
        ASSERT_TRUE(xvfb_.available()) << xvfb_.reason();
        connection_.reset(xcb_connect(xvfb_.display().c_str(), nullptr));
        ASSERT_EQ(xcb_connection_has_error(connection_.get()), 0);
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_.get())).data;
    }

    // A top-level window at (x, y) of the given size; not redirected by any window
    // manager, as Xvfb runs none.
    uint32_t window(int x, int y, int width, int height, uint32_t events) {
        const uint32_t id = xcb_generate_id(connection_.get());
        const uint32_t values[] = {screen_->black_pixel, 1, events};
        xcb_create_window(connection_.get(), XCB_COPY_FROM_PARENT, id, screen_->root,
                          static_cast<int16_t>(x), static_cast<int16_t>(y),
                          static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        return id;
    }

    // The next covering report for `target` within two seconds, reading past other events;
    // `exposed` tells whether an expose event for it came meanwhile.
    std::optional<bool> nextReport(uint32_t target, bool* exposed = nullptr,
                                   std::chrono::milliseconds within = std::chrono::seconds(2)) {
        xcb_flush(connection_.get());
        const auto until = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < until) {
            std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(
                xcb_poll_for_event(connection_.get()), &std::free);
            if (!event) {
                continue;
            }
            if (exposed && (event->response_type & 0x7f) == XCB_EXPOSE) {
                *exposed = true;
            }
            if (const auto covered = x11CoveringOf(event.get(), target)) {
                return covered;
            }
        }
        return std::nullopt;
    }

    PrivateXvfb xvfb_{320, 240, false};
    std::unique_ptr<xcb_connection_t, Disconnect> connection_;
    xcb_screen_t* screen_ = nullptr;
};

TEST_F(X11WindowCoverTest, AWindowLaidOverItCoversItAndItsGoingUncoversIt) {
    const uint32_t shown = window(20, 20, 100, 80, XCB_EVENT_MASK_EXPOSURE);
    ASSERT_TRUE(watchX11Covering(connection_.get(), shown));
    xcb_map_window(connection_.get(), shown);
    bool exposed = false;
    EXPECT_EQ(nextReport(shown, &exposed), std::optional<bool>(false));

    // Half covered is still seen; wholly covered is not.
    const uint32_t half = window(70, 20, 100, 80, 0);
    xcb_map_window(connection_.get(), half);
    EXPECT_EQ(nextReport(shown), std::optional<bool>(false));
    const uint32_t cover = window(0, 0, 200, 200, 0);
    xcb_map_window(connection_.get(), cover);
    EXPECT_EQ(nextReport(shown), std::optional<bool>(true));
    xcb_unmap_window(connection_.get(), cover);
    exposed = false;
    EXPECT_EQ(nextReport(shown, &exposed), std::optional<bool>(false));
    // What the window asked for before still comes.
    if (!exposed) {
        EXPECT_EQ(nextReport(shown, &exposed, std::chrono::milliseconds(300)), std::nullopt);
    }
    EXPECT_TRUE(exposed);
}

TEST_F(X11WindowCoverTest, ReportsOfOtherWindowsAndOtherEventsSayNothing) {
    const uint32_t shown = window(20, 20, 100, 80, 0);
    const uint32_t other = window(150, 20, 100, 80, 0);
    ASSERT_TRUE(watchX11Covering(connection_.get(), shown));
    ASSERT_TRUE(watchX11Covering(connection_.get(), other));
    xcb_map_window(connection_.get(), other);
    // Only the other one was reported.
    EXPECT_EQ(nextReport(shown, nullptr, std::chrono::milliseconds(300)), std::nullopt);

    xcb_expose_event_t expose{};
    expose.response_type = XCB_EXPOSE;
    expose.window = shown;
    EXPECT_EQ(x11CoveringOf(&expose, shown), std::nullopt);
    EXPECT_EQ(x11CoveringOf(nullptr, shown), std::nullopt);
    EXPECT_FALSE(watchX11Covering(nullptr, shown));
    EXPECT_FALSE(watchX11Covering(connection_.get(), 0));
}

}  // namespace
}  // namespace halvex::platform
