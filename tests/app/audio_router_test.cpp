// Music and screen lighting in the window: capture and the screen sampler run only while
// a device shows their mode, and what they find reaches the keyboard. First with stand-ins
// for the sound server and the display, then end to end with a private Xvfb display and a
// private PulseAudio server.
#include <gtest/gtest.h>

#include <QTest>
#include <cmath>
#include <cstdlib>

#include "app/audio_router.h"
#include "app/keyboard_screen.h"
#include "audio/audio_fakes.h"
#include "devices/tervalin_keyboard_device.h"
#include "emulator/emulated_peripheral.h"
#include "lighting/keyboard_effects.h"
#include "support/private_pulse.h"
#include "support/private_xvfb.h"
#include "support/scoped_env.h"
#include "support/window_fixture.h"

namespace halvex::app {
namespace {

using namespace std::chrono_literals;
using audio::fakes::FakeGrabber;
using audio::fakes::FakeServer;

constexpr size_t kPacket = 1920;  // 10 ms of 48 kHz stereo

// 10 ms of a stereo tone on bin 16, as little-endian bytes.
std::vector<uint8_t> tonePacket(double amplitude) {
    std::vector<uint8_t> bytes(kPacket);
    for (size_t n = 0; n < kPacket / 2; ++n) {
        const auto v = static_cast<int16_t>(amplitude * std::cos(2 * M_PI * 16 * (n / 2) / 512.0));
        bytes[2 * n] = static_cast<uint8_t>(v & 0xFF);
        bytes[2 * n + 1] = static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF);
    }
    return bytes;
}

class AudioRouterTest : public test::MainWindowFixture {
protected:
    void SetUp() override {
        setUpEnvironment();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        MainWindowFixture::SetUp();
        emu_->plug("keyboard");
        settle();
        kb_ = qobject_cast<devices::CTervalinKeyboardDevice*>(window_->devicePage(1));
        ASSERT_NE(kb_, nullptr);
        ASSERT_TRUE(kb_->synchronised());
    }
    virtual void setUpEnvironment() {}
    void applyLighting(int mode, int brightness) {
        ASSERT_TRUE(test::applyKeyboardLighting(*kb_, mode, brightness));
    }
    std::vector<uint8_t> frameAt(int key) { return test::liveFrameAt(*emu_, *kb_, key); }
    AudioRouter::EntrySource pages() {
        return [this](std::vector<AudioRouter::Entry>& entries) {
            for (int kind = 0; kind < 4; ++kind) {
                entries.push_back({link::deviceKindTable()[static_cast<size_t>(kind)].type,
                                   window_->devicePage(kind)});
            }
        };
    }

    devices::CTervalinKeyboardDevice* kb_ = nullptr;
};

TEST_F(AudioRouterTest, CaptureAndSamplerRunOnlyWhileTheKeyboardShowsTheirModes) {
    window_->audioRouter()->stop();  // the window's own one stays out of the way
    FakeServer server;
    auto screen = std::make_shared<FakeGrabber::Shared>();
    {
        std::lock_guard lock(screen->mutex);
        screen->colour = [](int, int) { return 0x00204080u; };
    }
    AudioRouter router(pages(), server.factory(), FakeGrabber::factory(screen));
    applyLighting(1, 4);
    router.start();
    QTest::qWait(300);
    EXPECT_FALSE(router.capturing());
    EXPECT_FALSE(router.sampling());
    EXPECT_EQ(server.connects(), 0);

    // The music mode: capture runs, and every third spectrum reaches the keyboard.
    applyLighting(lighting::kKeyboardMusicMode, 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return router.capturing(); }, 2000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return router.audio().manager().link().sessions() == 1; }, 2000));
    for (int i = 0; i < 9; ++i) {
        server.push(tonePacket(i % 2 ? 100 : 400));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return router.keyboardLevelCalls() == 3; }, 3000));
    // Every entry of the device list hears them: the mouse's page is built though no
    // mouse is plugged.
    EXPECT_EQ(router.mouseLevelCalls(), 3u);
    // The tone's bin 16 lies in keyboard band 3; far from it only the leakage of a
    // packet of 960 values shows.
    const auto levels = router.bands().keyboardLevels();
    EXPECT_GT(levels[3], 10 * levels[10]) << levels[3] << " " << levels[10];
    EXPECT_GT(levels[3], 500);

    // The screen mode: capture stops, the sampler runs at the cable's frame pace and the
    // keyboard streams the screen's colour at its brightness.
    applyLighting(lighting::kKeyboardScreenMode, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return router.sampling() && !router.capturing(); }, 2000));
    EXPECT_FALSE(router.audio().manager().link().hasThread());
    EXPECT_EQ(router.samplingPeriod(), 10ms);
    // 400 x 300 in one colour: every sample inside the copy, means (32, 64, 128), at level
    // 2 scaled by 135 / 256.
    const std::vector<uint8_t> expected{(32 * 135) >> 8, (64 * 135) >> 8, (128 * 135) >> 8};
    ASSERT_TRUE(QTest::qWaitFor([&] { return frameAt(44) == expected; }, 3000));
    EXPECT_GT(router.screenColourCalls(), 0u);

    // A still mode: both stop; an unplugged keyboard shows nothing either.
    applyLighting(18, 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !router.sampling(); }, 2000));
    EXPECT_FALSE(router.audio().sampler().running());
    applyLighting(lighting::kKeyboardScreenMode, 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return router.sampling(); }, 2000));
    emu_->unplug("keyboard");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !router.sampling(); }, 3000));
}

TEST_F(AudioRouterTest, TheWindowsRouterFollowsAModeChangeAtOnce) {
    // The page says when its lighting changed, so nobody waits for the router's look
    // once a second (nor pays for looking more often).
    AudioRouter* router = window_->audioRouter();
    ASSERT_NE(router, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !router->capturing(); }, 2000));
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    applyLighting(lighting::kKeyboardMusicMode, 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->capturing(); }, 2000));
    EXPECT_LT(Clock::now() - start, AudioRouter::kModeCheck / 2);
    start = Clock::now();
    applyLighting(1, 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !router->capturing(); }, 2000));
    EXPECT_LT(Clock::now() - start, AudioRouter::kModeCheck / 2);
}

TEST_F(AudioRouterTest, StoppingTheRouterEndsItsWorkersEvenWhileTheyWaitForIt) {
    window_->audioRouter()->stop();
    FakeServer server;
    auto screen = std::make_shared<FakeGrabber::Shared>();
    auto router =
        std::make_unique<AudioRouter>(pages(), server.factory(), FakeGrabber::factory(screen));
    applyLighting(lighting::kKeyboardMusicMode, 4);
    router->start();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return router->audio().manager().link().sessions() == 1; }, 2000));
    // One packet handled as usual, so that the session's notices are through; then one
    // whose notice waits for the window, which is busy here and never gets to it.
    server.pushPackets(1, 0x33, kPacket);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.drained(); }, 2000));
    QTest::qWait(20);
    server.pushPackets(1, 0x44, kPacket);
    ASSERT_TRUE(server.waitFor([&] { return server.drained(); }));
    const auto before = std::chrono::steady_clock::now();
    router.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    QCoreApplication::processEvents();  // the abandoned notices do nothing
}

// End to end with the window's own router and the X11 grabber on a private display.
class ScreenOnXvfbTest : public AudioRouterTest {
protected:
    void setUpEnvironment() override {
        xvfb_ = std::make_unique<test::PrivateXvfb>(640, 480);
        if (!xvfb_->installed()) {
            GTEST_SKIP() << xvfb_->reason();
        }
        ASSERT_TRUE(xvfb_->available()) << xvfb_->reason();
        if (const char* old = std::getenv("DISPLAY")) {
            oldDisplay_ = old;
        }
        ::setenv("DISPLAY", xvfb_->display().c_str(), 1);
        // An X11 session, whatever session runs the tests.
        session_.set("XDG_SESSION_TYPE", "x11");
        session_.set("WAYLAND_DISPLAY", std::nullopt);
    }
    void TearDown() override {
        AudioRouterTest::TearDown();
        if (oldDisplay_) {
            ::setenv("DISPLAY", oldDisplay_->c_str(), 1);
        } else {
            ::unsetenv("DISPLAY");
        }
    }
    std::unique_ptr<test::PrivateXvfb> xvfb_;
    std::optional<std::string> oldDisplay_;
    test::ScopedEnv session_;
};

TEST_F(ScreenOnXvfbTest, TheKeyboardStreamsTheScreensMeanColourAtItsBrightness) {
    // Rows 0-239 (200, 30, 50), rows 240-479 (20, 100, 180): the sampling gives means 39,
    // 70, 126 (worked out by walking the bitmap in a short script); at brightness level 3
    // each is scaled by 195 / 256.
    ASSERT_TRUE(xvfb_->fill(0, 0, 640, 240, 0xC81E32));
    ASSERT_TRUE(xvfb_->fill(0, 240, 640, 240, 0x1464B4));
    applyLighting(lighting::kKeyboardScreenMode, 3);
    AudioRouter* router = window_->audioRouter();
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->sampling(); }, 2000));
    const std::vector<uint8_t> expected{(39 * 195) >> 8, (70 * 195) >> 8, (126 * 195) >> 8};
    ASSERT_TRUE(QTest::qWaitFor([&] { return frameAt(44) == expected; }, 5000))
        << int(frameAt(44)[0]) << " " << int(frameAt(44)[1]) << " " << int(frameAt(44)[2]);
    EXPECT_TRUE(router->audio().sampler().unavailableReason().empty());
    EXPECT_FALSE(router->capturing());
}

// End to end with the window's own router on a private PulseAudio server.
class MusicOnPulseTest : public AudioRouterTest {
protected:
    // When the server comes up: before the window, or when the test starts it.
    virtual test::PrivatePulse::When serverComes() const { return test::PrivatePulse::When::Now; }
    void setUpEnvironment() override {
        pulse_ = std::make_unique<test::PrivatePulse>(serverComes());
        if (!pulse_->installed()) {
            GTEST_SKIP() << pulse_->reason();
        }
        if (serverComes() == test::PrivatePulse::When::Now) {
            ASSERT_TRUE(pulse_->available()) << pulse_->reason();
        }
    }
    void TearDown() override {
        AudioRouterTest::TearDown();
        pulse_.reset();
    }
    std::unique_ptr<test::PrivatePulse> pulse_;
};

TEST_F(MusicOnPulseTest, AToneRaisesTheKeyboardsBandWhileTheMusicModeIsShown) {
    AudioRouter* router = window_->audioRouter();
    applyLighting(lighting::kKeyboardMusicMode, 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->capturing(); }, 2000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return router->audio().manager().link().sessions() == 1; }, 5000));
    // Bin 16 (1500 Hz at 48 kHz, stereo interleaved) lies in keyboard band 3.
    auto player = pulse_->play("halvex_a", test::stereoTone(1500, 3, 0.05));
    ASSERT_NE(player, nullptr);
    int peak = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            peak = std::max(peak, router->bands().keyboardLevels()[3]);
            return peak > 1000 && router->keyboardLevelCalls() > 3;
        },
        5000));
    EXPECT_LT(router->bands().keyboardLevels()[20], 100);
    player.reset();
    // Another mode: capture stops.
    applyLighting(1, 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !router->capturing(); }, 2000));
    EXPECT_FALSE(router->audio().manager().link().hasThread());
}

// Halvex started at login before the sound server: the music mode is shown 3 s before a
// server answers, and capture begins once it does, without waiting for the window's
// 30 s retry.
class MusicBeforeTheServerTest : public MusicOnPulseTest {
protected:
    test::PrivatePulse::When serverComes() const override {
        return test::PrivatePulse::When::Later;
    }
};

TEST_F(MusicBeforeTheServerTest, CaptureStartsWhenTheServerComesUpLate) {
    AudioRouter* router = window_->audioRouter();
    const audio::CaptureLink& link = router->audio().manager().link();
    const auto shown = std::chrono::steady_clock::now();
    applyLighting(lighting::kKeyboardMusicMode, 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->capturing(); }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !link.lastError().empty(); }, 2000));
    EXPECT_EQ(link.sessions(), 0u);
    const auto waited = std::chrono::steady_clock::now() - shown;
    if (waited < 3s) {
        QTest::qWait(static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(3s - waited).count()));
    }
    // Still trying, three seconds on.
    EXPECT_TRUE(link.hasThread()) << link.lastError();
    ASSERT_TRUE(pulse_->start()) << pulse_->reason();
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.sessions() == 1; }, 10000)) << link.lastError();
    // And the music reaches the keyboard's bands.
    auto player = pulse_->play("halvex_a", test::stereoTone(1500, 3, 0.05));
    ASSERT_NE(player, nullptr);
    int peak = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            peak = std::max(peak, router->bands().keyboardLevels()[3]);
            return peak > 1000;
        },
        5000));
    EXPECT_LT(std::chrono::steady_clock::now() - shown, AudioRouter::kCaptureRetry);
}

}  // namespace
}  // namespace halvex::app
