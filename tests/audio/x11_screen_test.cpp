// Screen colours from a private Xvfb display: the grabber with and without shared memory,
// and the six values the sampling predicts for a screen painted in known colours.
#include <gtest/gtest.h>

#include <cstdlib>

#include "audio/audio_fakes.h"
#include "audio/audio_recor_impl.h"
#include "platform/screen_grabber.h"
#include "support/private_xvfb.h"

namespace halvex::audio {
namespace {

using namespace std::chrono_literals;
using halvex::test::PrivateXvfb;

#define REQUIRE_XVFB(x)                               \
    do {                                              \
        if (!(x).installed()) {                       \
            GTEST_SKIP() << (x).reason();             \
        }                                             \
        ASSERT_TRUE((x).available()) << (x).reason(); \
    } while (false)

void paintHalves(PrivateXvfb& x) {
    ASSERT_TRUE(x.fill(0, 0, 320, 480, 0xFF0000));
    ASSERT_TRUE(x.fill(320, 0, 320, 480, 0x0000FF));
}

TEST(X11ScreenTest, TheGrabberReadsTheScreenWithAndWithoutSharedMemory) {
    for (const bool shm : {true, false}) {
        PrivateXvfb x(640, 480, shm);
        REQUIRE_XVFB(x);
        paintHalves(x);
        auto grabber = platform::makeX11ScreenGrabber(x.display());
        std::string error;
        ASSERT_TRUE(grabber->open(error)) << error;
        const platform::MonitorRect monitor = grabber->primaryMonitor();
        EXPECT_EQ(monitor.width, 640);
        EXPECT_EQ(monitor.height, 480);
        // Twice the same size (the shared image is kept), then another size.
        for (int round = 0; round < 3; ++round) {
            const int height = round < 2 ? 10 : 30;
            ASSERT_TRUE(grabber->grab(300, 100, 40, height)) << "shm " << shm;
            EXPECT_EQ(grabber->pixel(0, 0), 0xFF0000u);
            EXPECT_EQ(grabber->pixel(19, height - 1), 0xFF0000u);
            EXPECT_EQ(grabber->pixel(20, 0), 0x0000FFu);
            EXPECT_EQ(grabber->pixel(39, height - 1), 0x0000FFu);
            EXPECT_EQ(grabber->pixel(40, 0), 0u);  // outside the grab
        }
        // A rectangle off the screen fails and leaves no picture.
        EXPECT_FALSE(grabber->grab(600, 470, 100, 100));
        EXPECT_EQ(grabber->pixel(0, 0), 0u);
        EXPECT_TRUE(grabber->grab(0, 0, 1, 1));
    }
}

TEST(X11ScreenTest, WithoutADisplayTheReasonSaysWhy) {
    auto grabber = platform::makeX11ScreenGrabber(":9999");
    std::string error;
    EXPECT_FALSE(grabber->open(error));
    EXPECT_NE(error.find(":9999"), std::string::npos) << error;
    const char* old = std::getenv("DISPLAY");
    const std::string saved = old ? old : "";
    ::unsetenv("DISPLAY");
    auto unnamed = platform::makeX11ScreenGrabber();
    EXPECT_FALSE(unnamed->open(error));
    EXPECT_NE(error.find("DISPLAY is not set"), std::string::npos) << error;
    if (old) {
        ::setenv("DISPLAY", saved.c_str(), 1);
    }
}

// 640 x 480, rows 0-239 in (200, 30, 50) and rows 240-479 in (20, 100, 180). Of the 144
// samples 29 fall left of the shifted copy and are black; the others lie in rows 211-381
// of the screen. Worked out by walking the bitmap in a short script: means 39, 70, 126 and
// deviations 63, 42, 77.
TEST(X11ScreenTest, TheSamplerSendsWhatTheSamplingPredicts) {
    PrivateXvfb x(640, 480);
    REQUIRE_XVFB(x);
    ASSERT_TRUE(x.fill(0, 0, 640, 240, 0xC81E32));
    ASSERT_TRUE(x.fill(0, 240, 640, 240, 0x1464B4));
    DirectDelivery direct;
    fakes::RecordingTarget target;
    const std::string display = x.display();
    CAudioRecorImpl audio(
        nullptr, [display] { return platform::makeX11ScreenGrabber(display); }, direct);
    const uint32_t marker = CAudioRecorImpl::kMarker;
    ASSERT_TRUE(
        audio.command(marker, CAudioRecorImpl::kSetTarget, CAudioRecorImpl::handleOf(&target)));
    ASSERT_TRUE(audio.command(marker, CAudioRecorImpl::kStartScreen));
    ASSERT_TRUE(fakes::waitUntil([&] { return target.colours().size() >= 3; }));
    EXPECT_EQ(target.colours()[0], (ScreenColour{39, 70, 126, 63, 42, 77}));
    // The screen changes: the next grabs follow.
    ASSERT_TRUE(x.fill(0, 0, 640, 480, 0x3C78B4));
    const ScreenColour uniform{47, 95, 143, 24, 48, 72};
    EXPECT_TRUE(fakes::waitUntil([&] { return target.colours().back() == uniform; }));
    ASSERT_TRUE(audio.command(marker, CAudioRecorImpl::kStopScreen));
    EXPECT_TRUE(audio.sampler().unavailableReason().empty());
}

}  // namespace
}  // namespace halvex::audio
