// The focused window on a private Xvfb display, with two windows of test programs: the
// watch tells each change of _NET_ACTIVE_WINDOW with the window's process and class (a
// burst of changes may be told as its last), and the process is named by its executable.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/process_table.h"
#include "platform/window_focus.h"
#include "support/focus_windows.h"
#include "support/private_xvfb.h"

namespace halvex::platform {
namespace {

using namespace std::chrono_literals;

class FocusReports {
public:
    FocusWatch::Report report() {
        return [this](const FocusedWindow& focused) {
            std::lock_guard lock(mutex_);
            reports_.push_back(focused);
            changed_.notify_all();
        };
    }
    // The reports once there are `count` (at most 5 s).
    std::vector<FocusedWindow> waitFor(size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 5s, [&] { return reports_.size() >= count; });
        return reports_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<FocusedWindow> reports_;
};

TEST(X11FocusWatchTest, TellsEachWindowThatTakesTheFocus) {
    test::PrivateXvfb xvfb(320, 240);
    if (!xvfb.installed()) {
        GTEST_SKIP() << xvfb.reason();
    }
    ASSERT_TRUE(xvfb.available()) << xvfb.reason();
    test::FocusWindows windows(xvfb.display());
    ASSERT_TRUE(windows.ok());
    const int alpha = windows.open("alpha-game", "alpha-class");
    const int beta = windows.open("beta-tool", "beta-class");
    ASSERT_GE(alpha, 0);
    ASSERT_GE(beta, 0);

    FocusReports reports;
    const auto watch = makeX11FocusWatch(xvfb.display());
    std::string error;
    ASSERT_TRUE(watch->start(reports.report(), error)) << error;
    // No window manager has named a window yet.
    ASSERT_EQ(reports.waitFor(1).size(), 1u);
    EXPECT_EQ(reports.waitFor(1)[0].window, 0u);

    windows.activate(alpha);
    ASSERT_EQ(reports.waitFor(2).size(), 2u);
    windows.activate(beta);
    ASSERT_EQ(reports.waitFor(3).size(), 3u);
    windows.activate(beta);  // the same window again is no change
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(reports.waitFor(0).size(), 3u);
    windows.activate(-1);
    const std::vector<FocusedWindow> seen = reports.waitFor(4);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1],
              (FocusedWindow{
                  windows.window(alpha), windows.pid(alpha), {"alpha-class", "HalvexFocusTest"}}));
    EXPECT_EQ(seen[2],
              (FocusedWindow{
                  windows.window(beta), windows.pid(beta), {"beta-class", "HalvexFocusTest"}}));
    EXPECT_EQ(seen[3], FocusedWindow{});
    // The window's process is the program the user started.
    const auto names = ReadProcessNames(kProcRoot, seen[1].pid);
    ASSERT_TRUE(names);
    EXPECT_TRUE(ProgramMatches("alpha-game", *names));
    EXPECT_FALSE(ProgramMatches("beta-tool", *names));

    // Stopped, it tells nothing more.
    windows.activate(alpha);
    ASSERT_EQ(reports.waitFor(5).size(), 5u);
    watch->stop();
    windows.activate(beta);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(reports.waitFor(0).size(), 5u);
}

TEST(X11FocusWatchTest, NoDisplayIsAReasonNotACrash) {
    const auto watch = makeX11FocusWatch(":987654");
    std::string error;
    EXPECT_FALSE(watch->start([](const FocusedWindow&) {}, error));
    EXPECT_NE(error.find(":987654"), std::string::npos) << error;
}

}  // namespace
}  // namespace halvex::platform
