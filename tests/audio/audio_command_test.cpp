// The audio command (marker, command, value) and the screen colour sampler behind it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "audio/audio_fakes.h"
#include "audio/audio_recor_impl.h"

namespace halvex::audio {
namespace {

using namespace std::chrono_literals;
using fakes::FakeGrabber;
using fakes::FakeServer;
using fakes::QueueDelivery;
using fakes::RecordingTarget;

using fakes::kFast;
constexpr uint32_t kMarker = CAudioRecorImpl::kMarker;

// Members are destroyed in reverse order, so audio, declared last, goes first, while the server,
// screen, window and target it works with still exist.
struct Fixture {
    FakeServer server;
    std::shared_ptr<FakeGrabber::Shared> screen = std::make_shared<FakeGrabber::Shared>();
    QueueDelivery window;
    RecordingTarget target;
    CAudioRecorImpl audio{server.factory(), FakeGrabber::factory(screen), window, kFast};
    // Commands are the window's: they run on its thread.
    bool command(uint32_t marker, uint16_t command, intptr_t value = 0) {
        // The lambda writes taken on the window's thread; run returns only after the task has
        // finished, so the reference stays valid and the result is there to read.
        bool taken = false;
        window.run([&] { taken = audio.command(marker, command, value); });
        return taken;
    }
};

TEST(AudioCommandTest, ACallWithoutTheMarkerChangesNothing) {
    Fixture f;
    for (uint16_t command = 0; command <= 4; ++command) {
        EXPECT_FALSE(f.command(kMarker + 1, command, CAudioRecorImpl::handleOf(&f.target)));
    }
    EXPECT_EQ(f.audio.target(), nullptr);
    EXPECT_EQ(f.server.connects(), 0);
    EXPECT_FALSE(f.audio.sampler().running());
    EXPECT_TRUE(f.target.notices().empty());
    // The right marker alone is not enough: command 5 is refused as well.
    EXPECT_FALSE(f.command(kMarker, 5));
}

TEST(AudioCommandTest, CaptureIsAnnouncedToTheTargetAndItsSpectraReachIt) {
    Fixture f;
    ASSERT_TRUE(
        f.command(kMarker, CAudioRecorImpl::kSetTarget, CAudioRecorImpl::handleOf(&f.target)));
    ASSERT_TRUE(f.command(kMarker, CAudioRecorImpl::kStartCapture));
    // Checked without waiting, so the notice must have reached the target before the command
    // returned.
    EXPECT_EQ(f.target.notices(), std::vector<int>{kNoticeCaptureStarting});
    EXPECT_TRUE(f.audio.manager().link().hasThread());
    // A packet of a tone on bin 16 of 1024 interleaved values.
    std::vector<uint8_t> packet(1920);
    std::vector<int16_t> values(960);
    for (size_t n = 0; n < values.size(); ++n) {
        // One period takes 1024 / 16 = 64 values, counted across both channels as one sequence.
        values[n] = static_cast<int16_t>(8000 * std::cos(2 * 3.14159265358979 * 16 * n / 1024));
        // The low byte goes first. The cast to unsigned before the shift keeps the bit pattern of
        // negative values: -2 is 0xFFFE and gives FE, then FF.
        packet[2 * n] = static_cast<uint8_t>(values[n] & 0xFF);
        packet[2 * n + 1] = static_cast<uint8_t>((static_cast<uint16_t>(values[n]) >> 8) & 0xFF);
    }
    f.server.push(packet);
    ASSERT_TRUE(f.server.waitFor([&] { return f.target.spectrumCount() == 1; }));
    // A fresh analyser given the same 960 values must agree exactly, so bytes lost or swapped on
    // the way would show.
    SpectrumAnalyser reference;
    Spectrum expected{};
    reference.analyse(values, expected);
    EXPECT_EQ(f.target.spectra()[0], expected);
    EXPECT_EQ(f.audio.manager().format().channels, 2);

    ASSERT_TRUE(f.command(kMarker, CAudioRecorImpl::kStopCapture));
    EXPECT_EQ(f.target.notices(),
              (std::vector<int>{kNoticeCaptureStarting, kNoticeCaptureStopping}));
    // The thread must be gone by the time the stop command returns; no wait allows it more time.
    EXPECT_FALSE(f.audio.manager().link().hasThread());
    // Started again, capture runs anew.
    ASSERT_TRUE(f.command(kMarker, CAudioRecorImpl::kStartCapture));
    ASSERT_TRUE(f.server.waitFor([&] { return f.audio.manager().link().sessions() == 2; }));
}

TEST(AudioCommandTest, WithoutATargetSpectraGoNowhereAndStartingTwiceKeepsOneThread) {
    Fixture f;
    ASSERT_TRUE(f.command(kMarker, CAudioRecorImpl::kStartCapture));
    ASSERT_TRUE(f.command(kMarker, CAudioRecorImpl::kStartCapture));
    f.server.pushPackets(2, 0x40, 1920);
    ASSERT_TRUE(f.server.waitFor([&] { return f.server.drained(); }));
    EXPECT_EQ(f.server.connects(), 1);
    EXPECT_EQ(f.target.spectrumCount(), 0u);
    EXPECT_TRUE(f.target.notices().empty());
}

TEST(AudioCommandTest, AVanishedServerEndsCaptureWithoutAHangAndWithoutSpinning) {
    Fixture f;
    ASSERT_TRUE(f.command(kMarker, CAudioRecorImpl::kStartCapture));
    // The server is cut off before the stream fails: in the other order a quick restart could
    // still connect, and the thread would go on waiting for data.
    f.server.setReachable(false);
    f.server.failStream();
    ASSERT_TRUE(f.server.waitFor([&] { return !f.audio.manager().link().hasThread(); }));
    // The listener restarts through its error notices, the link gives up after three.
    EXPECT_EQ(f.server.connects(), 3);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(f.server.connects(), 3);
    ASSERT_TRUE(f.command(kMarker, CAudioRecorImpl::kStopCapture));
}

// The screen: 400 x 300, the left half red, the right half blue. Sampled as defined, the
// 144 samples all fall inside the copy; 72 red and 72 blue give means 127 and deviations
// 127 in red and blue (worked out with a short script).
TEST(AudioCommandTest, TheSamplerSendsTheStatisticsOfTheSampledPixelsAtItsPace) {
    Fixture f;
    {
        std::lock_guard lock(f.screen->mutex);
        f.screen->colour = [](int x, int) { return x < 200 ? 0x00FF0000u : 0x000000FFu; };
    }
    ASSERT_TRUE(
        f.command(kMarker, CAudioRecorImpl::kSetTarget, CAudioRecorImpl::handleOf(&f.target)));
    f.audio.sampler().setPeriod(20ms);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(f.command(kMarker, CAudioRecorImpl::kStartScreen));
    ASSERT_TRUE(f.command(kMarker, CAudioRecorImpl::kStartScreen));  // no second thread
    ASSERT_TRUE(f.server.waitFor([&] { return f.target.colours().size() >= 5; }));
    ASSERT_TRUE(f.command(kMarker, CAudioRecorImpl::kStopScreen));
    const auto spent = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(f.audio.sampler().running());
    const auto colours = f.target.colours();
    for (const ScreenColour& c : colours) {
        // Means come first, then deviations, each as red, green, blue. The red mean is 72 x 255 /
        // 144 = 127.5, and every sample lies 127.5 away from it; both are cut to 127.
        ASSERT_EQ(c, (ScreenColour{127, 0, 127, 127, 0, 127}));
    }
    // At most one grab every 20 ms, each reading 144 pixels only.
    EXPECT_LE(static_cast<int64_t>(colours.size()), spent / 20ms + 1);
    // Declared after the fixture, the lock is released before the fixture is torn down.
    std::lock_guard lock(f.screen->mutex);
    EXPECT_EQ(f.screen->pixelsRead, 144 * f.screen->grabs);
}

TEST(AudioCommandTest, AFailedGrabSendsZerosAndBlackSamplesCount) {
    Fixture f;
    {
        std::lock_guard lock(f.screen->mutex);
        f.screen->grabFails = true;
    }
    ASSERT_TRUE(
        f.command(kMarker, CAudioRecorImpl::kSetTarget, CAudioRecorImpl::handleOf(&f.target)));
    ASSERT_TRUE(f.command(kMarker, CAudioRecorImpl::kStartScreen));
    ASSERT_TRUE(f.server.waitFor([&] { return !f.target.colours().empty(); }));
    EXPECT_EQ(f.target.colours()[0], ScreenColour{});
    // 640 x 480 in one colour: 29 of the 144 samples are black (script-computed values).
    {
        // The fields change under one lock, since the sampler thread is still running and reads
        // them for its next grab.
        std::lock_guard lock(f.screen->mutex);
        f.screen->grabFails = false;
        f.screen->width = 640;
        f.screen->height = 480;
        f.screen->colour = [](int, int) { return 0x003C78B4u; };
    }
    // The colour is 60, 120, 180 and counts in 115 of the 144 samples. The red mean is 60 x 115 /
    // 144 = 47.9, cut to 47; its deviation is 60 x sqrt(115 x 29) / 144 = 24.06, cut to 24.
    const ScreenColour expected{47, 95, 143, 24, 48, 72};
    // Zeros from failed grabs may still come in before the new picture, so the wait looks at the
    // latest entry; after the first wait the list is not empty.
    ASSERT_TRUE(f.server.waitFor([&] { return f.target.colours().back() == expected; }));
    ASSERT_TRUE(f.command(kMarker, CAudioRecorImpl::kStopScreen));
}

TEST(AudioCommandTest, WithoutADisplayTheSamplerSaysWhyAndSendsNothing) {
    Fixture f;
    {
        std::lock_guard lock(f.screen->mutex);
        f.screen->openFails = true;
    }
    ASSERT_TRUE(
        f.command(kMarker, CAudioRecorImpl::kSetTarget, CAudioRecorImpl::handleOf(&f.target)));
    ASSERT_TRUE(f.command(kMarker, CAudioRecorImpl::kStartScreen));
    ASSERT_TRUE(f.server.waitFor([&] { return !f.audio.sampler().unavailableReason().empty(); }));
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(f.target.colours().empty());
    // The text comes from the fake display's open, so finding DISPLAY in it shows that the reason
    // is passed on.
    EXPECT_NE(f.audio.sampler().unavailableReason().find("DISPLAY"), std::string::npos);
    ASSERT_TRUE(f.command(kMarker, CAudioRecorImpl::kStopScreen));
}

TEST(AudioCommandTest, StoppingWaitsForAGrabUnderWayAndNoMore) {
    Fixture f;
    {
        std::lock_guard lock(f.screen->mutex);
        f.screen->grabTime = 200ms;
    }
    ASSERT_TRUE(f.command(kMarker, CAudioRecorImpl::kStartScreen));
    ASSERT_TRUE(f.server.waitFor([&] {
        // The predicate takes the lock itself because waitFor holds none. The count goes up before
        // the 200 ms pause, so polling for 1 catches the grab while it is still under way.
        std::lock_guard lock(f.screen->mutex);
        return f.screen->grabs == 1;
    }));
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(f.command(kMarker, CAudioRecorImpl::kStopScreen));
    const auto spent = std::chrono::steady_clock::now() - before;
    EXPECT_LT(spent, 1s);
    std::lock_guard lock(f.screen->mutex);
    EXPECT_EQ(f.screen->grabs, 1);
}

}  // namespace
}  // namespace halvex::audio
