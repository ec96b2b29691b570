// Loopback capture against a private PulseAudio server: a played tone shows in its bin and
// raises the keyboard's band levels, capture follows the default output, and a server
// that dies ends the error path without a hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "audio/audio_bands.h"
#include "audio/audio_fakes.h"
#include "audio/audio_recor_impl.h"
#include "platform/loopback_source.h"
#include "support/private_pulse.h"

namespace halvex::audio {
namespace {

using namespace std::chrono_literals;
using fakes::RecordingListener;
using halvex::test::PrivatePulse;

// The tests run the capture code against a private PulseAudio server, created anew for each test,
// with the outputs halvex_a and halvex_b. The first test follows the whole path from the start
// command through packets and spectra to the band levels that BandsTarget collects; the other two
// watch a bare CaptureLink through its notices. The server works in its own time, so expected
// states are polled for up to 10 s, while fixed sleeps serve where nothing is supposed to happen.
bool eventually(const std::function<bool()>& done) {
    return fakes::waitUntil(done, 10s);
}

class PulseCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        pulse_ = std::make_unique<PrivatePulse>();
        // A machine without PulseAudio skips the test, but an installed server that does not come
        // up is a failure.
        if (!pulse_->installed()) {
            GTEST_SKIP() << pulse_->reason();
        }
        ASSERT_TRUE(pulse_->available()) << pulse_->reason();
    }
    // A fixture member outlives the locals of the test body, so the link is destroyed before the
    // server.
    std::unique_ptr<PrivatePulse> pulse_;
};

// The main window's part: spectra into band levels for one keyboard entry.
class BandsTarget : public AudioTarget {
public:
    // The lock covers the whole update because spectra can arrive on another thread while the test
    // reads the results.
    void onSpectrum(const Spectrum& s) override {
        std::lock_guard lock(mutex_);
        last_ = s;
        ++spectra_;
        const int kinds[] = {kKindKeyboard};
        bands_.update(s, kinds, sink_);
        for (size_t g = 0; g < kKeyboardBands; ++g) {
            // The highest level of each band is kept, so the test does not depend on which
            // spectrum came last.
            peak_[g] = std::max(peak_[g], bands_.keyboardLevels()[g]);
        }
    }
    void onScreenColour(const ScreenColour&) override {}
    void onCaptureNotice(int) override {}
    int spectra() const {
        std::lock_guard lock(mutex_);
        return spectra_;
    }
    Spectrum last() const {
        std::lock_guard lock(mutex_);
        return last_;
    }
    // Returns a copy made under the lock; a reference would be read after the lock is gone.
    std::array<int, kKeyboardBands> peak() const {
        std::lock_guard lock(mutex_);
        return peak_;
    }

private:
    // The levels are read from bands_ itself, so what is sent to devices is dropped.
    struct NoDevices : BandLevelSink {
        void keyboardLevels(const int*, int) override {}
        void mouseLevels(const int*, int) override {}
    } sink_;
    mutable std::mutex mutex_;
    AudioBands bands_;
    Spectrum last_{};
    int spectra_ = 0;
    std::array<int, kKeyboardBands> peak_{};
};

TEST_F(PulseCaptureTest, APlayedToneShowsInItsBinAndRaisesTheKeyboardBand) {
    DirectDelivery direct;
    BandsTarget target;
    CAudioRecorImpl audio(platform::makePulseLoopbackSource, nullptr, direct);
    const uint32_t marker = CAudioRecorImpl::kMarker;
    // The target is set before capture starts, so that the first spectrum already has a receiver.
    ASSERT_TRUE(
        audio.command(marker, CAudioRecorImpl::kSetTarget, CAudioRecorImpl::handleOf(&target)));
    ASSERT_TRUE(audio.command(marker, CAudioRecorImpl::kStartCapture));
    CaptureLink& link = audio.manager().link();
    ASSERT_TRUE(link.hasThread());
    ASSERT_TRUE(eventually([&] { return link.sessions() == 1; }));
    EXPECT_EQ(link.outputName(), "halvex_a");
    // The idle null sink plays digital silence: nothing is analysed.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(target.spectra(), 0);
    EXPECT_EQ(audio.manager().format().channels, 2);
    EXPECT_EQ(audio.manager().format().samplesPerSec, 48000u);

    // 1500 Hz in interleaved stereo at 48 kHz is bin 1500 x 512 / 48000 = 16, keyboard
    // band 3 (bins 15-18).
    auto player = pulse_->play("halvex_a", halvex::test::stereoTone(1500, 4, 0.02));
    ASSERT_NE(player, nullptr);
    // Waiting for 20 spectra keeps a first packet that is partly silence from being the one
    // examined.
    ASSERT_TRUE(eventually([&] { return target.spectra() >= 20; }));
    const Spectrum s = target.last();
    // The search starts at bin 1 because bin 0 is unused; subtracting begin() still gives the true
    // bin number.
    const auto peak = std::max_element(s.begin() + 1, s.end()) - s.begin();
    // 1024 interleaved values are 512 stereo frames, so a bin is 48000 / 512 = 93.75 Hz wide, and
    // 1500 / 93.75 = 16 exactly.
    EXPECT_EQ(peak, 16);
    EXPECT_GT(s[16], 2000);
    // A ratio, not zero: a 10 ms packet fills 960 of the 1024 values, and the padding spreads the
    // tone a little.
    EXPECT_LT(s[100], s[16] / 20);
    const auto bands = target.peak();
    EXPECT_GT(bands[3], 1000);
    EXPECT_LT(bands[20], bands[3] / 10);
    player.reset();
    ASSERT_TRUE(audio.command(marker, CAudioRecorImpl::kStopCapture));
    EXPECT_FALSE(link.hasThread());
}

TEST_F(PulseCaptureTest, CaptureFollowsTheDefaultOutput) {
    DirectDelivery direct;
    RecordingListener listener;
    CaptureLink link(platform::makePulseLoopbackSource, direct);
    ASSERT_TRUE(link.Open(&listener) && link.Start());
    ASSERT_TRUE(eventually([&] { return listener.count("started") == 1; }));
    EXPECT_EQ(listener.notices().front(), "format 2 48000 4 192000 16");
    EXPECT_EQ(link.outputName(), "halvex_a");

    ASSERT_TRUE(pulse_->pactl({"set-default-sink", "halvex_b"}));
    ASSERT_TRUE(eventually([&] { return link.outputName() == "halvex_b"; }));
    ASSERT_TRUE(eventually([&] { return listener.count("started") == 2; }));
    // Following the default output counts as one error, as with the scripted server.
    EXPECT_EQ(listener.count("error"), 1u);
    // What the old output plays is no longer heard; the new one's is.
    auto old = pulse_->play("halvex_a", halvex::test::stereoTone(700, 2, 0.2));
    std::this_thread::sleep_for(400ms);
    // No data at all also shows that the silence of the new output is not handed over.
    EXPECT_EQ(listener.count("data"), 0u);
    old.reset();
    // The same tone on the new output proves that the zero above was not a capture that had gone
    // deaf.
    auto now = pulse_->play("halvex_b", halvex::test::stereoTone(700, 2, 0.2));
    ASSERT_TRUE(eventually([&] { return listener.count("data") >= 5; }));
    link.Close();
}

TEST_F(PulseCaptureTest, AServerThatDiesEndsTheErrorPathWithoutAHang) {
    DirectDelivery direct;
    RecordingListener listener;
    CaptureLink link(platform::makePulseLoopbackSource, direct, {10ms, 50ms, 3, 5000ms});
    ASSERT_TRUE(link.Open(&listener) && link.Start());
    ASSERT_TRUE(eventually([&] { return listener.count("started") == 1; }));
    pulse_->kill();
    // The lost stream, then two failed connections: the thread gives up by itself.
    ASSERT_TRUE(eventually([&] { return !link.hasThread(); }));
    EXPECT_EQ(listener.count("stopped"), 1u);
    EXPECT_EQ(listener.count("error"), 3u);
    const auto before = std::chrono::steady_clock::now();
    link.Close();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    // Starting without a server fails at once for a caller that does not wait for one.
    CaptureLink oneOff(platform::makePulseLoopbackSource, direct, {10ms, 50ms, 3, 5000ms, false});
    ASSERT_TRUE(oneOff.Open(&listener));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(oneOff.Start());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

}  // namespace
}  // namespace halvex::audio
