// The device connection without a page: its notification readers, and what it tells the
// device when the coordinator opens, switches or closes it.
#include "devices/device_connection.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "emulator/emulator.h"
#include "link/catalogue.h"
#include "platform/hid_backend.h"
#include "support/wait_for.h"

namespace halvex::devices {
namespace {

using namespace std::chrono_literals;
using emulator::PeripheralPath;

using test::waitFor;

class RecordingClient final : public ConnectionClient {
public:
    void firstSync() override { events.push_back("firstSync"); }
    void readStatus() override { events.push_back("readStatus"); }
    void linkClosed() override { events.push_back("linkClosed"); }
    void startFirstSyncTimer(std::chrono::milliseconds delay) override {
        events.push_back("firstSyncTimer " + std::to_string(delay.count()));
    }
    void startPresenceCheck(std::chrono::milliseconds delay) override {
        events.push_back("presence " + std::to_string(delay.count()));
    }
    void onNotification(uint16_t code, bool /*receiver*/) override {
        std::lock_guard lock(mutex);
        codes.push_back(code);
    }
    size_t codeCount() {
        std::lock_guard lock(mutex);
        return codes.size();
    }
    // Results of device work wait here until the test runs them, as on the owner's thread.
    void deliver(std::function<void()> task) override {
        std::lock_guard lock(mutex);
        delivered.push_back(std::move(task));
    }
    size_t runDelivered() {
        std::vector<std::function<void()>> tasks;
        {
            std::lock_guard lock(mutex);
            tasks.swap(delivered);
        }
        for (auto& task : tasks) {
            task();
        }
        return tasks.size();
    }

    std::vector<std::string> events;  // UI-thread calls only
    std::mutex mutex;
    std::vector<uint16_t> codes;  // from the reader threads
    std::vector<std::function<void()>> delivered;
};

constexpr int kKeyboardKind = 1;

class DeviceConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setHidBackend(emu_.backend());
        ASSERT_TRUE(emu_.plug("keyboard"));
        ASSERT_TRUE(emu_.plug("keyboard-receiver"));
    }
    void TearDown() override {
        // The connection ends while the emulated backend is still installed. After a test that has
        // already reset the pointer this does nothing.
        connection_.reset();
        platform::setHidBackend(nullptr);
    }
    std::string notificationPath(PeripheralPath path) { return emu_.keyboard().path(path, 3); }

    emulator::Emulator emu_;
    RecordingClient client_;
    // Held by pointer so that a test can end the connection early. It is declared after the client
    // it is given, so it is also destroyed before it.
    std::unique_ptr<DeviceConnection> connection_ =
        std::make_unique<DeviceConnection>(kKeyboardKind, client_);
};

TEST_F(DeviceConnectionTest, BothNotificationPathsListenAtOnce) {
    connection_->openNotification(notificationPath(PeripheralPath::Cable),
                                  link::devtype::kKeyboard);
    connection_->openNotification(notificationPath(PeripheralPath::Receiver),
                                  link::devtype::kKeyboardReceiver);
    EXPECT_TRUE(connection_->notificationOpen(link::devtype::kKeyboard));
    EXPECT_TRUE(connection_->notificationOpen(link::devtype::kKeyboardReceiver));

    // By cable while it is plugged, then through the receiver.
    ASSERT_TRUE(emu_.keyboard().notify(0x0401));
    // Waiting for the first code before the cable goes fixes the order of arrival, which the
    // comparison at the end depends on.
    ASSERT_TRUE(waitFor([&] { return client_.codeCount() == 1; }, 2s));
    emu_.keyboard().unplugCable();
    connection_->closeNotification(link::devtype::kKeyboard);
    EXPECT_FALSE(connection_->notificationOpen(link::devtype::kKeyboard));
    EXPECT_TRUE(connection_->notificationOpen(link::devtype::kKeyboardReceiver));
    ASSERT_TRUE(emu_.keyboard().notify(0x1103));
    ASSERT_TRUE(waitFor([&] { return client_.codeCount() == 2; }, 2s));
    // Held for the whole comparison, as the receiver's reader is still running. codeCount() takes
    // the same non-recursive mutex, so it must not be called from here on.
    std::lock_guard lock(client_.mutex);
    EXPECT_EQ(client_.codes, (std::vector<uint16_t>{0x0401, 0x1103}));
}

TEST_F(DeviceConnectionTest, ClosingEndsTheReaderPromptlyAndForGood) {
    connection_->openNotification(notificationPath(PeripheralPath::Cable),
                                  link::devtype::kKeyboard);
    std::this_thread::sleep_for(20ms);  // in its read, with nothing to come
    const auto start = std::chrono::steady_clock::now();
    connection_->closeNotification(link::devtype::kKeyboard);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    ASSERT_TRUE(emu_.keyboard().notify(0x0401));
    // A code that must not arrive cannot be polled for, so a fixed wait gives a reader that had
    // survived the close time to deliver it.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(client_.codeCount(), 0u);

    // Reopening listens again; a path that does not open leaves it closed.
    connection_->reopenNotification(notificationPath(PeripheralPath::Cable),
                                    link::devtype::kKeyboard);
    ASSERT_TRUE(emu_.keyboard().notify(0x0402));
    EXPECT_TRUE(waitFor([&] { return client_.codeCount() == 1; }, 2s));
    connection_->reopenNotification("/dev/hidraw99#vid_320f&pid_5055&mi_01&col03",
                                    link::devtype::kKeyboard);
    EXPECT_FALSE(connection_->notificationOpen(link::devtype::kKeyboard));
}

TEST_F(DeviceConnectionTest, CoordinatorEventsReachTheClientAndTheSynchronisedFlag) {
    auto& coordinated = static_cast<link::LinkedDevice&>(*connection_);
    EXPECT_EQ(coordinated.kindRow(), kKeyboardKind);
    EXPECT_FALSE(coordinated.showsBattery());  // the keyboard's page shows none
    ASSERT_TRUE(
        coordinated.commandLink().openOn(emu_.keyboard().path(PeripheralPath::Cable), false));
    EXPECT_TRUE(connection_->isOpen());
    EXPECT_FALSE(connection_->receiverMode());

    // Set first, so that the false seen after startFirstSyncTimer() is a change made by that call
    // and not the starting value.
    connection_->setSynchronised(true);
    coordinated.startFirstSyncTimer(500ms);  // a new arrival starts over
    EXPECT_FALSE(coordinated.synchronised());
    coordinated.firstSync();
    // The timer call cleared the flag, so it is set again to give linkClosed() something to clear.
    connection_->setSynchronised(true);
    coordinated.readStatus();
    coordinated.startPresenceCheck(2000ms);
    coordinated.commandLink().closeAll();
    coordinated.linkClosed();
    EXPECT_FALSE(coordinated.synchronised());
    // The comparison is exact: setSynchronised() and closeAll() add no entry, and the single
    // "linkClosed" comes from the explicit call.
    EXPECT_EQ(client_.events,
              (std::vector<std::string>{"firstSyncTimer 500", "firstSync", "readStatus",
                                        "presence 2000", "linkClosed"}));
}

TEST_F(DeviceConnectionTest, GoingAwayStopsReadersAndClosesTheLinks) {
    connection_->openNotification(notificationPath(PeripheralPath::Cable),
                                  link::devtype::kKeyboard);
    ASSERT_TRUE(
        connection_->commandLink().openOn(emu_.keyboard().path(PeripheralPath::Cable), false));
    const auto start = std::chrono::steady_clock::now();
    // Destroyed with a reader listening and the command link open, so the time limit below covers
    // ending both.
    connection_.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    // Nothing holds the interfaces any more: an exclusive open succeeds.
    link::CHidDevice probe;
    EXPECT_TRUE(probe.open(emu_.keyboard().path(PeripheralPath::Cable), true, true, true, true));
}

// Device work runs on the connection's worker; its result comes through the client, and
// the connection is busy until the client has run it.
TEST_F(DeviceConnectionTest, WorkRunsOnTheWorkerAndItsResultComesThroughTheClient) {
    ASSERT_TRUE(
        connection_->commandLink().openOn(emu_.keyboard().path(PeripheralPath::Cable), false));
    const auto caller = std::this_thread::get_id();
    std::thread::id worker;
    int heard = 0;
    EXPECT_TRUE(connection_->transfer(
        {},
        [&](link::CDeviceLink& l, std::stop_token) {
            worker = std::this_thread::get_id();
            std::array<uint8_t, link::kDeviceInfoSize> info{};
            return l.ReadDeviceInfo(info);
        },
        [&](int result) { heard = result; }));
    EXPECT_FALSE(connection_->transfersIdle());
    ASSERT_TRUE(waitFor([&] { return client_.runDelivered() > 0; }, 2s));
    EXPECT_EQ(heard, link::kLinkOk);
    EXPECT_NE(worker, caller);
    EXPECT_TRUE(connection_->transfersIdle());
}

// A removal closes the link while the worker waits for a reply the peripheral lost: the
// wait ends at once rather than after the receiver's 5 s, and the owner does not wait for
// it either.
TEST_F(DeviceConnectionTest, ClosingTheLinkEndsAWaitForALostReply) {
    ASSERT_TRUE(
        connection_->commandLink().openOn(emu_.keyboard().path(PeripheralPath::Receiver), true));
    emu_.keyboard().injectFault({emulator::FaultPlan::Kind::NoReply, link::command::kReadStatus});
    std::promise<void> sent;
    int heard = 1;
    connection_->transfer(
        {},
        [&](link::CDeviceLink& l, std::stop_token) {
            sent.set_value();
            std::array<uint8_t, 6> status{};
            return l.ReadStatus(0, status);
        },
        [&](int result) { heard = result; });
    sent.get_future().wait();
    std::this_thread::sleep_for(50ms);  // in its wait for the reply
    const auto start = std::chrono::steady_clock::now();
    connection_->commandLink().closeAll();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    ASSERT_TRUE(waitFor([&] { return client_.runDelivered() > 0; }, 1s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(heard, link::kLinkNoReply);
}

}  // namespace
}  // namespace halvex::devices
