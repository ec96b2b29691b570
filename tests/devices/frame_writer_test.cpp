// Live colour frames on their own thread: the newest frame goes out at the period, a
// refusal costs a pause instead of a flood of retries, and stopping is prompt.
#include "devices/frame_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "emulator/emulator.h"
#include "platform/hid_backend.h"

namespace halvex::devices {
namespace {

using namespace std::chrono_literals;
using emulator::PeripheralPath;
using emulator::Region;

class FrameWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setHidBackend(emu_.backend());
        ASSERT_TRUE(emu_.plug("keyboard"));
        ASSERT_TRUE(link_.openOn(emu_.keyboard().path(PeripheralPath::Cable), false));
    }
    void TearDown() override {
        writer_.stop();
        link_.closeAll();
        platform::setHidBackend(nullptr);
    }
    // Waits until `done` or two seconds.
    static bool waitFor(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + 2s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // Frames of 3 x 132 bytes whose every byte is the count of frames built so far.
    FrameWriter::Builder counting() {
        return [this](std::span<uint8_t> frame) {
            const auto value = static_cast<uint8_t>(++built_);
            std::fill_n(frame.begin(), 396, value);
            return size_t{396};
        };
    }

    emulator::Emulator emu_;
    link::CDeviceLink link_;
    FrameWriter writer_{link_};
    std::atomic<int> built_{0};
};

TEST_F(FrameWriterTest, TheNewestFrameGoesOutAtThePeriod) {
    writer_.start(counting(), 10ms);
    ASSERT_TRUE(waitFor([&] { return writer_.sent() >= 5; }));
    writer_.stop();
    // What the keyboard shows last is the last frame built: nothing older waited behind it.
    const auto frame = emu_.keyboard().region(Region::Frame);
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(frame.front(), static_cast<uint8_t>(built_.load()));
    EXPECT_EQ(writer_.failed(), 0u);
    EXPECT_EQ(static_cast<int>(writer_.sent()), built_.load());
}

TEST_F(FrameWriterTest, OnDemandFramesGoWhenPokedAtMostOncePerPeriod) {
    writer_.start(counting(), 20ms, true);
    ASSERT_TRUE(waitFor([&] { return writer_.sent() == 1; }));  // the first at once
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(writer_.sent(), 1u);  // nothing new: nothing built, nothing sent
    // A flood of pokes gets one frame a period, the newest.
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < 200ms) {
        writer_.poke();
        std::this_thread::sleep_for(1ms);
    }
    const uint64_t sent = writer_.sent();
    EXPECT_GE(sent, 5u);
    EXPECT_LE(sent, 1u + 200 / 20 + 1);
    // Without a poke the newest frame goes again after a while.
    ASSERT_TRUE(waitFor([&] { return writer_.sent() > sent; }));
    EXPECT_EQ(static_cast<int>(writer_.sent()), built_.load());
    EXPECT_EQ(writer_.missed(), 0u);
}

TEST_F(FrameWriterTest, ABuilderWithNothingToSendSendsNothing) {
    writer_.start([](std::span<uint8_t>) { return size_t{0}; }, 10ms);
    std::this_thread::sleep_for(60ms);
    writer_.stop();
    EXPECT_EQ(writer_.sent(), 0u);
    EXPECT_EQ(emu_.keyboard().requestCount(link::command::kStreamKeyColours), 0u);
}

TEST_F(FrameWriterTest, ARefusedFrameCostsAPauseNotAFloodOfRetries) {
    emulator::FaultPlan refuse;
    refuse.kind = emulator::FaultPlan::Kind::Status;
    refuse.command = link::command::kStreamKeyColours;
    refuse.times = 1000;
    emu_.keyboard().injectFault(refuse);
    writer_.start(counting(), 10ms);
    ASSERT_TRUE(waitFor([&] { return writer_.failed() >= 1; }));
    std::this_thread::sleep_for(150ms);  // inside the first pause
    // Without the pause fifteen more frames would have been tried by now.
    EXPECT_LE(writer_.failed(), 2u);
    // Stopping does not wait for the pause to end.
    const auto start = std::chrono::steady_clock::now();
    writer_.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
}

TEST_F(FrameWriterTest, StartingAgainWithThePeriodKeepsTheThread) {
    writer_.start(counting(), 10ms);
    ASSERT_TRUE(waitFor([&] { return writer_.sent() >= 3; }));
    const uint64_t sent = writer_.sent();
    writer_.start(counting(), 10ms);  // the counts would restart with a new thread
    EXPECT_GE(writer_.sent(), sent);
    writer_.start(counting(), 50ms);  // a new period: a new thread
    EXPECT_LT(writer_.sent(), sent);
}

}  // namespace
}  // namespace halvex::devices
