// System-wide input from a private Xvfb display: key and button events sent through
// XTEST arrive as records, a burst loses nothing, an idle capture costs nothing, and the
// keyboard grab keeps keys from another program while the lock keys still toggle.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/input_hook.h"
#include "support/private_xvfb.h"
#include "support/scoped_env.h"
#include "support/x11_input_driver.h"

namespace halvex::platform {
namespace {

using namespace std::chrono_literals;
using namespace input_message;
using test::PrivateXvfb;
using test::X11InputDriver;

// GTEST_SKIP and ASSERT_TRUE return from the function they expand in, so this is a macro: in a
// helper function they would leave the helper alone and SetUp would run on. A machine without Xvfb
// skips the test, while an installed Xvfb that is not available fails it.
#define REQUIRE_XVFB(x)                               \
    do {                                              \
        if (!(x).installed()) {                       \
            GTEST_SKIP() << (x).reason();             \
        }                                             \
        ASSERT_TRUE((x).available()) << (x).reason(); \
    } while (false)

// What the capture thread delivers, for the test thread to wait on.
class Collected {
public:
    // The returned function holds a bare this pointer and runs on the capture thread, so the
    // collector must stay alive until the capture has stopped. The mutex covers every access to
    // the records.
    InputCapture::Sink sink() {
        return [this](const InputRecord& r) {
            std::lock_guard lock(mutex_);
            records_.push_back(r);
            changed_.notify_all();
        };
    }
    // Waits until `count` records came (at most `timeout`) and returns what came.
    std::vector<InputRecord> waitFor(size_t count, std::chrono::milliseconds timeout = 5s) {
        // The predicate is checked under the lock, so records that came before the call count and
        // spurious wake-ups do not. On a timeout the result is shorter than count, and it can also
        // be longer, which is why callers check the size. The list is copied while the lock is
        // held.
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, timeout, [&] { return records_.size() >= count; });
        return records_;
    }
    size_t size() {
        std::lock_guard lock(mutex_);
        return records_.size();
    }
    void clear() {
        std::lock_guard lock(mutex_);
        records_.clear();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<InputRecord> records_;
};

// User plus system time of the whole process, so the capture thread is counted together with the
// test thread. For example 1 s and 250000 us give 1250 ms. Callers use the difference of two
// readings.
double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

class X11InputCaptureTest : public ::testing::Test {
protected:
    // The capture starts last, once the display and XTEST are known to work, so a test body begins
    // with a running capture. An early return leaves capture_ null.
    void SetUp() override {
        REQUIRE_XVFB(xvfb_);
        driver_.emplace(xvfb_.display());
        ASSERT_TRUE(driver_->ok()) << "no XTEST on " << xvfb_.display();
        capture_ = makeX11InputCapture(xvfb_.display());
        std::string error;
        ASSERT_TRUE(capture_->start(collected_.sink(), error)) << error;
    }
    // GoogleTest calls this even after SetUp skipped or failed, hence the null check. Stopping
    // here matters because collected_ is declared after capture_ and is therefore destroyed before
    // it, while the sink still points at it.
    void TearDown() override {
        if (capture_) {
            capture_->stop();
        }
    }
    X11InputDriver& driver() { return *driver_; }

    // Declared first so that it is destroyed last: the display outlives the driver and the capture
    // that were opened on it.
    PrivateXvfb xvfb_{640, 480};
    std::optional<X11InputDriver> driver_;
    std::unique_ptr<InputCapture> capture_;
    Collected collected_;
};

TEST_F(X11InputCaptureTest, KeysAndButtonsArriveAsRecords) {
    // The display's key codes are the ones the mapping table is written for.
    struct Key {
        const char* keysym;
        unsigned keycode;
        uint32_t vk, scan;
        bool extended;
    };
    const Key keys[] = {
        {"a", 38, 0x41, 0x1E, false},         {"KP_Enter", 104, 0x0D, 0x1C, true},
        {"Control_R", 105, 0xA3, 0x1D, true}, {"Shift_R", 62, 0xA1, 0x36, true},
        {"Print", 107, 0x2C, 0x37, true},     {"KP_Multiply", 63, 0x6A, 0x37, false},
        {"Super_L", 133, 0x5B, 0x5B, true},   {"F12", 96, 0x7B, 0x58, false},
        {"backslash", 51, 0xDC, 0x2B, false}, {"Left", 113, 0x25, 0x4B, true},
    };
    for (const Key& k : keys) {
        // If the display used other key codes, the expected scan codes below would mean nothing,
        // so the test ends here instead of reporting many mismatches.
        ASSERT_EQ(driver().keycode(k.keysym), k.keycode) << k.keysym;
        driver().tap(k.keycode);
    }
    // Gives the button records a known position to be checked against. The move itself adds no
    // record to the expected count.
    driver().moveTo(123, 45);
    for (const unsigned button : {1u, 3u, 8u, 9u}) {
        driver().button(button, true);
        driver().button(button, false);
    }
    // A tap gives a press and a release, so ten keys make 20 records, and four buttons pressed and
    // released make 8 more: 28 in all.
    const size_t expected = 2 * std::size(keys) + 8;
    const auto records = collected_.waitFor(expected);
    ASSERT_EQ(records.size(), expected);
    for (size_t i = 0; i < std::size(keys); ++i) {
        SCOPED_TRACE(keys[i].keysym);
        for (const int half : {0, 1}) {
            // Key i owns records 2i and 2i+1, the press first. Control_R, at index 2, is found in
            // records 4 and 5.
            const InputRecord& r = records[2 * i + static_cast<size_t>(half)];
            EXPECT_TRUE(r.keyboard);
            EXPECT_EQ(r.message, half == 0 ? kKeyDown : kKeyUp);
            EXPECT_EQ(r.key.vkCode, keys[i].vk);
            EXPECT_EQ(r.key.scanCode, keys[i].scan);
            EXPECT_EQ((r.key.flags & kKeyExtended) != 0, keys[i].extended);
        }
    }
    const uint32_t buttons[] = {kLButtonDown, kLButtonUp, kRButtonDown, kRButtonUp,
                                kXButtonDown, kXButtonUp, kXButtonDown, kXButtonUp};
    for (size_t i = 0; i < std::size(buttons); ++i) {
        const InputRecord& r = records[2 * std::size(keys) + i];
        SCOPED_TRACE(i);
        EXPECT_FALSE(r.keyboard);
        EXPECT_EQ(r.message, buttons[i]);
        EXPECT_EQ(r.mouse.x, 123);
        EXPECT_EQ(r.mouse.y, 45);
        // Buttons 8 and 9 share the same two messages and are told apart by the high half of
        // mouseData: 1 for button 8, 2 for button 9, and 0 for the left and right buttons.
        EXPECT_EQ(r.mouse.mouseData >> 16, i < 4 ? 0u : (i < 6 ? 1u : 2u));
    }
    // Event times are the display's; ticks are ours, never run backwards and are within the
    // first event's queueing delay of now.
    for (size_t i = 1; i < records.size(); ++i) {
        EXPECT_GE(records[i].tick, records[i - 1].tick);
    }
    EXPECT_LE(records.back().tick, steadyTickMs() + 50);
    EXPECT_GE(records.back().tick, steadyTickMs() - 5000);
}

TEST_F(X11InputCaptureTest, AThousandEventBurstArrivesWholeAndInOrder) {
    const unsigned a = driver().keycode("a");
    const unsigned b = driver().keycode("b");
    const double before = cpuMs();
    const auto start = std::chrono::steady_clock::now();
    constexpr int kEvents = 1000;
    for (int i = 0; i < kEvents / 2; ++i) {
        // Alternating two keys makes a lost or swapped tap visible, which a run of one key would
        // hide. 500 taps make the 1000 events.
        driver().tap(i % 2 == 0 ? a : b);
    }
    driver().sync();
    const auto records = collected_.waitFor(kEvents);
    const double elapsedMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double cpu = cpuMs() - before;
    ASSERT_EQ(records.size(), static_cast<size_t>(kEvents));
    for (size_t i = 0; i < records.size(); ++i) {
        const bool down = i % 2 == 0;
        // Record i belongs to tap i / 2, and even taps are the a key. Record 7, for instance, is
        // the release of tap 3, so it must carry 0x30, the scan code of b.
        const uint32_t scan = (i / 2) % 2 == 0 ? 0x1E : 0x30;
        ASSERT_EQ(records[i].message, down ? kKeyDown : kKeyUp) << i;
        ASSERT_EQ(records[i].key.scanCode, scan) << i;
    }
    // Nothing more comes after the burst.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(collected_.size(), static_cast<size_t>(kEvents));
    RecordProperty("burst_events", kEvents);
    RecordProperty("burst_wall_ms", static_cast<int>(elapsedMs));
    RecordProperty("burst_cpu_ms", static_cast<int>(cpu));
    std::printf("1000 key events: %.1f ms wall, %.1f ms CPU (sender and capture)\n", elapsedMs,
                cpu);
}

TEST_F(X11InputCaptureTest, AnIdleCaptureCostsNoCpu) {
    // Pointer motion is not recorded: moving the pointer wakes nothing either.
    const double before = cpuMs();
    // Twenty steps of 50 ms make about one second, so the CPU milliseconds measured here can be
    // reported as milliseconds per second.
    for (int i = 0; i < 20; ++i) {
        driver().moveTo(10 + i, 10 + i);
        std::this_thread::sleep_for(50ms);
    }
    const double cpu = cpuMs() - before;
    EXPECT_EQ(collected_.size(), 0u);
    // The test's own motion requests cost a little; a thread that polled would cost more.
    EXPECT_LT(cpu, 30.0);
    RecordProperty("idle_cpu_ms_per_s", static_cast<int>(cpu));
    std::printf("idle for 1 s with the hook installed: %.2f ms CPU\n", cpu);
}

TEST_F(X11InputCaptureTest, TheGrabKeepsKeysFromOtherProgramsButNotTheLockKeys) {
    const unsigned a = driver().keycode("a");
    const unsigned caps = driver().keycode("Caps_Lock");
    driver().openFocusWindow();
    driver().tap(a);
    // Shows that the focus window does receive keys without the grab. Otherwise the unchanged
    // count further down would prove nothing.
    EXPECT_EQ(driver().keyPressesSeen(), 1);

    capture_->setKeyboardGrab(true, 0);
    // The grab may take effect after setKeyboardGrab has returned, so the state is polled, for at
    // most two seconds.
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (!capture_->keyboardGrabbed() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(capture_->keyboardGrabbed());
    // Drops the records of the first tap, so that the two taps under the grab count from zero to
    // four.
    collected_.clear();
    const bool capsBefore = driver().capsLockOn();
    driver().tap(a);
    driver().tap(caps);
    EXPECT_EQ(collected_.waitFor(4).size(), 4u);   // the hook still sees every key
    EXPECT_EQ(driver().keyPressesSeen(), 1);       // the other program sees none
    EXPECT_NE(driver().capsLockOn(), capsBefore);  // Caps Lock still toggles

    capture_->setKeyboardGrab(false, 0);
    // This wait is bounded too, by four seconds from the first deadline's start. If the release
    // did not happen, the press count at the end would show it.
    while (capture_->keyboardGrabbed() && std::chrono::steady_clock::now() < until + 2s) {
        std::this_thread::sleep_for(5ms);
    }
    driver().tap(caps);
    driver().tap(a);
    // Four records from the grabbed taps plus four from these two. The other program now gets both
    // presses, which takes its count from 1 to 3.
    EXPECT_EQ(collected_.waitFor(8).size(), 8u);
    EXPECT_EQ(driver().keyPressesSeen(), 3);
}

TEST_F(X11InputCaptureTest, StopEndsTheThreadAtOnceAndStartWorksAgain) {
    const auto start = std::chrono::steady_clock::now();
    capture_->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    driver().tap(driver().keycode("a"));
    driver().sync();
    // The absence of a record cannot be waited for, so a late one gets 50 ms to show up before the
    // count is checked.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(collected_.size(), 0u);

    std::string error;
    // The same capture object is started a second time with a new sink on the same collector,
    // which is still empty.
    ASSERT_TRUE(capture_->start(collected_.sink(), error)) << error;
    driver().tap(driver().keycode("a"));
    EXPECT_EQ(collected_.waitFor(2).size(), 2u);
}

TEST(X11InputCaptureErrors, WithoutADisplayTheReasonSaysWhy) {
    Collected collected;
    std::string error;
    EXPECT_FALSE(makeX11InputCapture(":9999")->start(collected.sink(), error));
    // Only the display name is looked for, so the rest of the message may change freely.
    EXPECT_NE(error.find(":9999"), std::string::npos) << error;

    test::ScopedEnv env;
    env.set("DISPLAY", std::nullopt);
    error.clear();
    // Without an argument the display comes from DISPLAY, which is removed here. This message is
    // compared in full, so changing its wording breaks the test.
    EXPECT_FALSE(makeX11InputCapture()->start(collected.sink(), error));
    EXPECT_EQ(error, "no X11 display (DISPLAY is not set)");
}

}  // namespace
}  // namespace halvex::platform
