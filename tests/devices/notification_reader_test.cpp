#include "devices/notification_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "emulator/emulator.h"
#include "link/device_link.h"
#include "platform/hid_backend.h"
#include "support/wait_for.h"

namespace halvex::devices {
namespace {

using namespace std::chrono_literals;

using test::waitFor;

class NotificationReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setHidBackend(emu_.backend());
        ASSERT_TRUE(emu_.plug("keyboard"));
        // The consumer-control collection carries the notifications.
        const auto path = emu_.keyboard().path(emulator::PeripheralPath::Cable, 3);
        ASSERT_TRUE(transport_.open(path, true, true, true, false));
    }
    void TearDown() override {
        // The reader goes first because it reads through transport_; the backend is taken away
        // last, once the transport is closed.
        reader_.stop();
        transport_.close();
        platform::setHidBackend(nullptr);
    }
    emulator::Emulator emu_;
    link::CHidDevice transport_;
    NotificationReader reader_;
};

TEST_F(NotificationReaderTest, HandsOverEachCodeInOrder) {
    std::mutex mutex;
    std::vector<uint16_t> codes;
    reader_.start(
        transport_,
        [&](uint16_t code) {
            std::lock_guard lock(mutex);
            codes.push_back(code);
        },
        "exit");
    for (const uint16_t code : {0x0401, 0x0512, 0x0612, 0x1103}) {
        ASSERT_TRUE(emu_.keyboard().notify(code));
    }
    ASSERT_TRUE(waitFor(
        [&] {
            std::lock_guard lock(mutex);
            return codes.size() == 4;
        },
        2s));
    std::lock_guard lock(mutex);
    EXPECT_EQ(codes, (std::vector<uint16_t>{0x0401, 0x0512, 0x0612, 0x1103}));
}

TEST_F(NotificationReaderTest, StopEndsAReadThatWouldWaitForever) {
    std::atomic<int> seen{0};
    reader_.start(
        transport_, [&](uint16_t) { ++seen; }, "exit");
    ASSERT_TRUE(emu_.keyboard().notify(0x0401));
    ASSERT_TRUE(waitFor([&] { return seen.load() == 1; }, 2s));
    std::this_thread::sleep_for(20ms);  // back in its read, with nothing to come
    const auto start = std::chrono::steady_clock::now();
    reader_.stop();
    // The limit is far below an endless wait, so stop() has to break off the pending read instead
    // of waiting for another code.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    EXPECT_FALSE(reader_.running());
    // A second stop, or a stop without a start, is harmless.
    reader_.stop();
}

TEST_F(NotificationReaderTest, ReadsResumeAfterTheTransportReopens) {
    std::atomic<int> seen{0};
    reader_.start(
        transport_, [&](uint16_t) { ++seen; }, "exit");
    // The same reader object serves both runs, so stop() must leave nothing behind that keeps the
    // second start() from reading.
    reader_.stop();
    transport_.close();
    ASSERT_TRUE(transport_.open(emu_.keyboard().path(emulator::PeripheralPath::Cable, 3), true,
                                true, true, false));
    reader_.start(
        transport_, [&](uint16_t) { ++seen; }, "exit");
    ASSERT_TRUE(emu_.keyboard().notify(0x0402));
    EXPECT_TRUE(waitFor([&] { return seen.load() == 1; }, 2s));
}

// The headset's one collection carries the replies of the vendor protocol too: those are
// no codes, and a code after them is still handed over as itself.
TEST(NotificationReaderShared, RepliesOnTheHeadsetsCollectionAreNoCodes) {
    emulator::Emulator emu;
    platform::setHidBackend(emu.backend());
    ASSERT_TRUE(emu.plug("headset"));
    const std::string path = emu.headset().path(emulator::PeripheralPath::Cable);
    link::CHidDevice transport;
    ASSERT_TRUE(transport.open(path, true, true, true, false));
    std::mutex mutex;
    std::vector<uint16_t> codes;
    NotificationReader reader;
    reader.start(
        transport,
        [&](uint16_t code) {
            std::lock_guard lock(mutex);
            codes.push_back(code);
        },
        "exit");
    {
        // A second link on the same path sends requests whose replies arrive on the collection the
        // reader listens to. The three reads lie between the two codes, so a reply mistaken for a
        // code would show up in the list.
        link::CDeviceLink command;
        ASSERT_TRUE(command.openOn(path, false));
        ASSERT_TRUE(emu.headset().notify(0x0402));
        std::array<uint8_t, 21> block{};
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(command.ReadSettings(0, block), 1);
        }
        ASSERT_TRUE(emu.headset().notifySettingsChanged());
    }
    ASSERT_TRUE(waitFor(
        [&] {
            std::lock_guard lock(mutex);
            // At least two, not exactly two: a surplus code must get through to the final
            // comparison, which then shows it, and not merely run into the timeout.
            return codes.size() >= 2;
        },
        2s));
    std::this_thread::sleep_for(50ms);  // anything more would have come by now
    reader.stop();
    transport.close();
    platform::setHidBackend(nullptr);
    std::lock_guard lock(mutex);
    EXPECT_EQ(codes, (std::vector<uint16_t>{0x0402, 0x0401}));
}

}  // namespace
}  // namespace halvex::devices
