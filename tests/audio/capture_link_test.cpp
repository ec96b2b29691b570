// The capture link against a scripted sound server: the notices of a session, silence as
// empty polls with the default-output check on every 32nd, following a changed default,
// restarts after failures and giving up, and stopping without waiting on a busy window.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "audio/audio_fakes.h"
#include "audio/capture_link.h"

namespace halvex::audio {
namespace {

using namespace std::chrono_literals;
using fakes::FakeServer;
using fakes::QueueDelivery;
using fakes::RecordingListener;

constexpr size_t kPacket = 1920;  // 10 ms of 48 kHz stereo
using fakes::kFast;

std::vector<uint8_t> bytes(size_t count, uint8_t value) {
    return std::vector<uint8_t>(count, value);
}

TEST(CaptureLinkTest, APollPeriodIsHalfTheDevicePeriodInWholeMilliseconds) {
    // The argument counts units of 100 ns: 100000 of them are 10 ms, and half of that is 5.
    EXPECT_EQ(timerPeriodMs(100000), 5);  // 10 ms
    EXPECT_EQ(timerPeriodMs(30000), 1);   // 3 ms
    // 1 ms halves to 0.5 and truncates to 0; the function applies no minimum.
    EXPECT_EQ(timerPeriodMs(10000), 0);
}

TEST(CaptureLinkTest, ASessionTellsFormatAndStartThenHandsOverEveryPacketThatIsNotSilence) {
    FakeServer server;
    RecordingListener listener;
    DirectDelivery direct;
    CaptureLink link(server.factory(), direct, kFast);
    ASSERT_TRUE(link.Open(&listener));
    ASSERT_TRUE(link.Start());
    EXPECT_TRUE(link.hasThread());
    // One packet in two pieces, silence, then another packet.
    server.push(bytes(1000, 7));
    // The first 1000 bytes are no full packet; these 920 complete the 1920 that appear as a single
    // data notice.
    server.push(bytes(kPacket - 1000, 7));
    server.pushPackets(3, 0, kPacket);
    server.pushPackets(1, 9, kPacket);
    ASSERT_TRUE(server.waitFor([&] { return listener.count("data") == 2; }));
    // A stop asked for by the caller gives no "stopped" notice: the list below ends with the last
    // data.
    link.Stop();
    EXPECT_FALSE(link.hasThread());
    EXPECT_FALSE(link.opened());
    link.Close();
    // Channels, rate, block size, bytes a second, bits; the poll period of 10 ms packets.
    EXPECT_EQ(listener.notices(),
              (std::vector<std::string>{"format 2 48000 4 192000 16", "started 5", "data 1920 7",
                                        "data 1920 9"}));
    EXPECT_EQ(server.openedMonitors(), std::vector<std::string>{"speakers.monitor"});
    EXPECT_EQ(link.outputName(), "speakers");
}

TEST(CaptureLinkTest, PacketsAreWholeFramesOfTheOutputsOwnFormat) {
    FakeServer server;
    server.setDefault("surround", 44100, 6);
    RecordingListener listener;
    DirectDelivery direct;
    CaptureLink link(server.factory(), direct, kFast);
    ASSERT_TRUE(link.Open(&listener) && link.Start());
    // A frame is 6 channels of 2 bytes, so 10 ms are 441 x 12 = 5292 bytes. This single push of
    // 10584 bytes must be cut into exactly two packets.
    server.push(bytes(441 * 12 * 2, 3));  // two packets of 441 frames of 12 bytes
    ASSERT_TRUE(server.waitFor([&] { return listener.count("data") == 2; }));
    link.Close();
    EXPECT_EQ(listener.notices().front(), "format 6 44100 12 529200 16");
    EXPECT_EQ(listener.notices().back(), "data 5292 3");
}

TEST(CaptureLinkTest, EveryThirtySecondEmptyPollComparesTheDefaultOutputIgnoringCase) {
    FakeServer server;
    RecordingListener listener;
    DirectDelivery direct;
    CaptureLink link(server.factory(), direct, kFast);
    ASSERT_TRUE(link.Open(&listener) && link.Start());
    // Queries are counted from here, so those made while opening the session do not matter.
    const int base = server.nameQueries();
    // 31 empty polls (a packet with sound between them does not count) ask nothing.
    server.pushPackets(20, 0, kPacket);
    server.pushPackets(1, 5, kPacket);
    server.pushPackets(11, 0, kPacket);
    // Packets are read in order, so once this one is reported, the 20 + 11 silent ones before it
    // have been polled.
    server.pushPackets(1, 6, kPacket);
    ASSERT_TRUE(server.waitFor([&] { return listener.count("data") == 2; }));
    EXPECT_EQ(server.nameQueries(), base);
    // The 32nd asks; a name that differs only in case is the same output.
    server.setDefault("SPEAKERS");
    // This is silent poll 31 + 1 = 32. The sounding packets in between neither counted nor reset
    // the count.
    server.pushPackets(1, 0, kPacket);
    ASSERT_TRUE(server.waitFor([&] { return server.nameQueries() == base + 1; }));
    // The count starts again after a check, so the next query takes a full 32 silent packets.
    server.pushPackets(32, 0, kPacket);
    ASSERT_TRUE(server.waitFor([&] { return server.nameQueries() == base + 2; }));
    // A sounding packet that still arrives shows that the same session survived both checks.
    server.pushPackets(1, 8, kPacket);
    ASSERT_TRUE(server.waitFor([&] { return listener.count("data") == 3; }));
    EXPECT_EQ(link.sessions(), 1u);
    EXPECT_EQ(listener.count("error"), 0u);
    // Another output: the session ends and the next one captures the new default.
    server.setDefault("headphones");
    server.pushPackets(32, 0, kPacket);
    ASSERT_TRUE(server.waitFor([&] { return link.sessions() == 2; }));
    // Waiting for the notice as well as the session count makes sure the tail compared below is
    // complete.
    ASSERT_TRUE(server.waitFor([&] { return listener.count("started") == 2; }));
    link.Close();
    const auto notices = listener.notices();
    // Changing outputs takes the same path as a failure: the old session reports "stopped" and
    // "error", then the new one its format and start.
    const std::vector<std::string> tail(notices.end() - 4, notices.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"stopped", "error", "format 2 48000 4 192000 16",
                                              "started 5"}));
    EXPECT_EQ(server.openedMonitors(),
              (std::vector<std::string>{"speakers.monitor", "headphones.monitor"}));
    EXPECT_EQ(link.outputName(), "headphones");
}

TEST(CaptureLinkTest, TheServersAnnouncementMovesCaptureWithoutWaitingForSilence) {
    FakeServer server;
    RecordingListener listener;
    DirectDelivery direct;
    CaptureLink link(server.factory(), direct, kFast);
    ASSERT_TRUE(link.Open(&listener) && link.Start());
    // An announcement that changes nothing only asks.
    const int base = server.nameQueries();
    server.announceChange();
    ASSERT_TRUE(server.waitFor([&] { return server.nameQueries() == base + 1; }));
    EXPECT_EQ(link.sessions(), 1u);
    server.setDefault("hdmi");
    // No silence is pushed in this test, so the announcement alone must cause the move.
    server.announceChange();
    ASSERT_TRUE(server.waitFor([&] { return link.sessions() == 2; }));
    link.Close();
    EXPECT_EQ(server.openedMonitors().back(), "hdmi.monitor");
    EXPECT_EQ(listener.count("error"), 1u);
}

TEST(CaptureLinkTest, AFailedStreamIsAnErrorAndARestart) {
    FakeServer server;
    RecordingListener listener;
    DirectDelivery direct;
    CaptureLink link(server.factory(), direct, kFast);
    ASSERT_TRUE(link.Open(&listener) && link.Start());
    server.failStream();
    ASSERT_TRUE(server.waitFor([&] { return link.sessions() == 2; }));
    ASSERT_TRUE(server.waitFor([&] { return listener.count("started") == 2; }));
    // Sound after the restart proves that the second session really captures, not just that it was
    // counted.
    server.pushPackets(1, 4, kPacket);
    ASSERT_TRUE(server.waitFor([&] { return listener.count("data") == 1; }));
    EXPECT_TRUE(link.hasThread());
    link.Close();
    // The one "stopped" comes from the failed stream; Close adds none.
    EXPECT_EQ(listener.count("stopped"), 1u);
    EXPECT_EQ(listener.count("error"), 1u);
}

TEST(CaptureLinkTest, AVanishedServerIsRetriedWithGrowingPausesThenGivenUp) {
    FakeServer server;
    RecordingListener listener;
    DirectDelivery direct;
    CaptureLink link(server.factory(), direct, {10ms, 40ms, 3, 5000ms});
    ASSERT_TRUE(link.Open(&listener) && link.Start());
    ASSERT_TRUE(server.waitFor([&] { return listener.count("started") == 1; }));
    // Taken before the failure is triggered, so the measured time cannot come out shorter than the
    // pauses.
    const auto lost = std::chrono::steady_clock::now();
    // The server must be gone before the stream fails, or the thread could reconnect at once.
    server.setReachable(false);
    server.failStream();
    ASSERT_TRUE(server.waitFor([&] { return !link.hasThread(); }));
    const auto spent = std::chrono::steady_clock::now() - lost;
    // The failed stream, then two failed connections 40 and 80 ms later: three errors in a
    // row, and the thread gives up.
    EXPECT_EQ(listener.count("error"), 3u);
    // One connection at the start and two failed attempts.
    EXPECT_EQ(server.connects(), 3);
    // The pauses double: 40 + 80 = 120 ms. Only a lower limit is checked, since a loaded machine
    // can just make it longer.
    EXPECT_GE(spent, 120ms);
    EXPECT_EQ(listener.count("stopped"), 1u);
    // Started again once the server is back, the link captures as before.
    server.setReachable(true);
    // No Open is needed here: giving up by itself leaves the link opened, unlike Stop, which
    // clears the flag.
    ASSERT_TRUE(link.Start());
    ASSERT_TRUE(server.waitFor([&] { return listener.count("started") == 2; }));
    link.Close();
}

// A server that comes up after the program (as at login) is reached by the retries of the
// first connection, at the same growing pauses as after any failure.
TEST(CaptureLinkTest, AServerThatIsNotUpYetIsRetriedUntilItComes) {
    FakeServer server;
    server.setReachable(false);
    RecordingListener listener;
    DirectDelivery direct;
    CaptureLink link(server.factory(), direct, {10ms, 40ms, 5, 5000ms});
    ASSERT_TRUE(link.Open(&listener));
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(link.Start());
    EXPECT_TRUE(link.hasThread());
    // Tries at 0, 40 and 120 ms fail; the server is there for the one at 280 ms.
    ASSERT_TRUE(server.waitFor([&] { return server.connects() == 3; }));
    server.setReachable(true);
    ASSERT_TRUE(server.waitFor([&] { return listener.count("started") == 1; }));
    EXPECT_GE(std::chrono::steady_clock::now() - before, 120ms);
    EXPECT_EQ(server.connects(), 4);
    EXPECT_EQ(listener.count("error"), 3u);
    EXPECT_EQ(link.sessions(), 1u);
    link.Close();
}

// Without a server at all the first connection's tries count towards giving up; a caller
// that does not want to wait is told at once.
TEST(CaptureLinkTest, WithoutAServerTheTriesEndAndNothingIsCaptured) {
    FakeServer server;
    server.setReachable(false);
    RecordingListener listener;
    DirectDelivery direct;
    CaptureLink link(server.factory(), direct, kFast);
    ASSERT_TRUE(link.Open(&listener));
    EXPECT_TRUE(link.Start());
    ASSERT_TRUE(server.waitFor([&] { return !link.hasThread(); }));
    EXPECT_EQ(server.connects(), 3);
    EXPECT_EQ(listener.notices(), (std::vector<std::string>{"error", "error", "error"}));
    EXPECT_NE(link.lastError().find("given up"), std::string::npos) << link.lastError();
    link.Close();

    CaptureTiming once = kFast;
    once.retryFirst = false;
    RecordingListener told;
    CaptureLink oneOff(server.factory(), direct, once);
    ASSERT_TRUE(oneOff.Open(&told));
    EXPECT_FALSE(oneOff.Start());
    EXPECT_FALSE(oneOff.hasThread());
    EXPECT_FALSE(oneOff.opened());
    EXPECT_FALSE(oneOff.Start());  // Stop cleared the opened flag
    oneOff.Close();
    EXPECT_TRUE(told.notices().empty());
    EXPECT_EQ(server.connects(), 4);
}

TEST(CaptureLinkTest, StoppingDuringARetryPauseIsPrompt) {
    FakeServer server;
    RecordingListener listener;
    DirectDelivery direct;
    // With a pause of 10 s, a Close that waited it out would clearly break the 1 s limit below.
    CaptureLink link(server.factory(), direct, {10ms, 10000ms, 5, 5000ms});
    ASSERT_TRUE(link.Open(&listener) && link.Start());
    server.failStream();
    ASSERT_TRUE(server.waitFor([&] { return listener.count("error") == 1; }));
    const auto before = std::chrono::steady_clock::now();
    link.Close();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    // Still just the first connection: closing ended the pause without another attempt.
    EXPECT_EQ(server.connects(), 1);
}

TEST(CaptureLinkTest, ABusyWindowNeverHoldsUpStoppingAndADroppedPacketIsNeverSeen) {
    FakeServer server;
    RecordingListener listener;
    QueueDelivery window;
    CaptureLink link(server.factory(), window, kFast);
    ASSERT_TRUE(link.Open(&listener) && link.Start());
    ASSERT_TRUE(server.waitFor([&] { return listener.count("started") == 1; }));
    window.hold(true);
    server.pushPackets(1, 1, kPacket);
    // Once the server is drained, the capture thread has taken the packet while the held window
    // cannot handle it, which is the state Close must cope with.
    ASSERT_TRUE(server.waitFor([&] { return server.drained(); }));
    const auto before = std::chrono::steady_clock::now();
    link.Close();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    window.hold(false);
    // An empty task sent through the released window gives a leftover notice its chance to run, so
    // a count of 0 means dropped, not merely late.
    window.run([] {});
    EXPECT_EQ(listener.count("data"), 0u);
}

// Checks that a packet's bytes do not change while its notice runs.
class SteadyListener : public RecordingListener {
public:
    // Works on packets filled with one value and at least one byte long. The sleep gives the
    // capture thread time to overwrite the buffer if it did not wait. The packet is recorded after
    // the check, so a count of 6 means six finished checks.
    void onData(const uint8_t* bytes, size_t count) override {
        const uint8_t first = bytes[0];
        std::this_thread::sleep_for(3ms);
        for (size_t i = 0; i < count; ++i) {
            if (bytes[i] != first) {
                changed = true;
            }
        }
        RecordingListener::onData(bytes, count);
    }
    // Atomic because the notice and the test may run on different threads.
    std::atomic<bool> changed{false};
};

TEST(CaptureLinkTest, TheCaptureThreadWaitsWhileAPacketIsHandled) {
    FakeServer server;
    SteadyListener listener;
    QueueDelivery window;
    CaptureLink link(server.factory(), window, kFast);
    ASSERT_TRUE(link.Open(&listener) && link.Start());
    // Each packet has its own value; with equal values an overwritten buffer would go unnoticed.
    for (uint8_t v = 1; v <= 6; ++v) {
        server.pushPackets(1, v, kPacket);
    }
    ASSERT_TRUE(server.waitFor([&] { return listener.count("data") == 6; }));
    // Close is called from within the window here, so it must not wait for the window to handle
    // something else.
    window.run([&] { link.Close(); });
    EXPECT_FALSE(listener.changed.load());
    const auto notices = listener.notices();
    EXPECT_EQ(notices.back(), "data 1920 6");
}

}  // namespace
}  // namespace halvex::audio
