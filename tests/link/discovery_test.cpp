#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "emulator/emulator.h"
#include "emulator/peripherals.h"
#include "link/discovery.h"
#include "link/link_coordinator.h"
#include "support/wait_for.h"

namespace halvex::link {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using emulator::PeripheralPath;

// A device object reduced to its links; counts what the coordinator asks of it.
class FakeDevice final : public LinkedDevice {
public:
    FakeDevice(int kind, bool battery) : kind_(kind), battery_(battery) {}
    CDeviceLink& commandLink() override { return link; }
    int kindRow() const override { return kind_; }
    bool showsBattery() const override { return battery_; }
    bool hasOptionButton() const override { return true; }
    void setSlotRecord(const InterfaceSlot& slot) override { record = slot; }
    void openNotification(const std::string& path, int) override { notificationPath = path; }
    void closeNotification(int) override { notificationPath.clear(); }
    void linkClosed() override { ++closed; }
    void startFirstSyncTimer(std::chrono::milliseconds) override { ++firstSyncTimers; }
    void startPresenceCheck(std::chrono::milliseconds) override { ++presenceChecks; }
    void firstSync() override { ++firstSyncs; }
    bool synchronised() const override { return firstSyncs > 0; }
    void readStatus() override { ++statusReads; }
    void runOnLink(LinkWork work, std::function<void()> then) override {
        work(link, {});
        if (then) {
            then();
        }
    }

    CDeviceLink link;
    InterfaceSlot record;
    std::string notificationPath;
    int closed = 0, firstSyncTimers = 0, presenceChecks = 0, firstSyncs = 0, statusReads = 0;

private:
    int kind_;
    bool battery_;
};

// The main window's part: device objects per kind, and the discovery events, handled
// right on the discovery thread (the program hands them to its UI thread instead).
class Harness final : public LinkHost, public DiscoveryEvents {
public:
    Harness() : coordinator(slots, *this), discovery(slots, *this) {
        // Replaces the coordinator's sleep with one that returns at once, so its pauses cost the
        // tests no time.
        coordinator.setSleep([](auto) {});
    }
    // Stops the thread before any member is destroyed: devices, mutex and events are declared
    // after discovery and would go first, while a callback could still be using them.
    ~Harness() override { discovery.stop(); }

    // Keeps one device per kind, not per slot: slots 0 and 1 both lead to the keyboard, and a
    // mouse on its cable finds the object made for its receiver. The result is null for a slot
    // without a kind, or when nothing exists yet and create is false.
    LinkedDevice* deviceForSlot(int slot, bool create) override {
        const int kind = deviceKindOfRow(slot);
        if (kind < 0) {
            return nullptr;
        }
        // The reference is into the map, so assigning to it below stores the new device; without
        // create an empty entry stays behind.
        auto& device = devices[kind];
        if (!device && create) {
            ++created;
            device = std::make_unique<FakeDevice>(kind, devicePageTable()[kind].batteryFlag != 0);
        }
        return device.get();
    }
    void commandLinkOpened(LinkedDevice&, int, bool) override {}
    void commandLinkLost(LinkedDevice&) override { ++lost; }
    void deviceReachable(LinkedDevice&) override { ++reachable; }
    void closeSettingsWindow() override {}

    // The coordinator runs before the event is recorded, so a test woken by waitEvents() finds the
    // work for that slot finished.
    bool interfaceArrived(int slot, std::stop_token) override {
        coordinator.interfaceArrived(slot);
        record('+', slot);
        return true;
    }
    bool interfaceRemoved(int slot, std::stop_token) override {
        coordinator.interfaceRemoved(slot);
        record('-', slot);
        return true;
    }
    void firstPassDone() override {
        std::lock_guard lock(mutex);
        ++activations;
        changed.notify_all();
    }

    void record(char kind, int slot) {
        std::lock_guard lock(mutex);
        events.emplace_back(kind, slot);
        changed.notify_all();
    }
    // Waits until `n` events were seen; the events so far.
    std::vector<std::pair<char, int>> waitEvents(size_t n, std::chrono::milliseconds limit = 3s) {
        std::unique_lock lock(mutex);
        // The result of the wait is dropped: when the limit passes, the shorter list is returned
        // and the caller's own checks show what is missing.
        changed.wait_for(lock, limit, [&] { return events.size() >= n; });
        return events;
    }
    // Gives up silently after 3 s, so a test that depends on the first pass has to check
    // activations itself.
    void waitActivation() {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, 3s, [&] { return activations > 0; });
    }
    FakeDevice* device(int kind) { return devices[kind].get(); }

    // Declared ahead of coordinator and discovery because both are constructed from it.
    SlotList slots;
    LinkCoordinator coordinator;
    DeviceDiscovery discovery;
    std::map<int, std::unique_ptr<FakeDevice>> devices;
    // Changed inside the coordinator's callbacks without the mutex; read them only after
    // waitEvents() has returned the event they belong to.
    int created = 0, lost = 0, reachable = 0;

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<char, int>> events;
    int activations = 0;
};

// The kinds are indices into devicePageTable() and the keys of Harness::devices.
constexpr int kMouseKind = 0;
constexpr int kKeyboardKind = 1;

class DiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        emu = std::make_shared<emulator::Emulator>();
        platform::setHidBackend(emu->backend());
    }
    void TearDown() override {
        // The harness goes first, since its destructor stops the thread that is still enumerating
        // through the backend.
        harness.reset();
        platform::setHidBackend(nullptr);
    }
    // Devices plugged before this call belong to the first pass; those plugged later arrive in a
    // later one.
    void startDiscovery() {
        harness = std::make_unique<Harness>();
        harness->discovery.start();
        harness->waitActivation();
    }

    std::shared_ptr<emulator::Emulator> emu;
    std::unique_ptr<Harness> harness;
};

TEST_F(DiscoveryTest, KeyboardByCableArrivesAsCommandAndNotificationInEnumerationOrder) {
    emu->plug("keyboard");
    startDiscovery();
    const auto events = harness->waitEvents(2);
    // Collection 3 (notification, slot 1) is listed before collection 4 (command, slot 0).
    EXPECT_EQ(events, (std::vector<std::pair<char, int>>{{'+', 1}, {'+', 0}}));
    // Leaves time for about two more passes, in which interfaces that already hold a slot must not
    // be reported again.
    std::this_thread::sleep_for(250ms);
    EXPECT_EQ(harness->activations, 1);
    EXPECT_EQ(harness->events.size(), 2u);
    FakeDevice* keyboard = harness->device(kKeyboardKind);
    ASSERT_TRUE(keyboard);
    EXPECT_TRUE(keyboard->link.isOpen());
    EXPECT_EQ(keyboard->link.mode(), DeviceLinkMode::Direct);
    EXPECT_EQ(keyboard->notificationPath, emu->keyboard().path(PeripheralPath::Cable, 3));
    // Two interfaces arrived, yet the timer for the first synchronisation may be started only
    // once.
    EXPECT_EQ(keyboard->firstSyncTimers, 1);
    EXPECT_EQ(harness->slots.slot(0).path, emu->keyboard().path(PeripheralPath::Cable, 4));
}

TEST_F(DiscoveryTest, MouseReceiverRunsItsLinkInReceiverModeWith24ByteChunks) {
    emu->plug("mouse-receiver");
    startDiscovery();
    // Slot 7 before slot 6 shows that arrivals follow the enumeration, not the slot numbers.
    EXPECT_EQ(harness->waitEvents(2), (std::vector<std::pair<char, int>>{{'+', 7}, {'+', 6}}));
    EXPECT_EQ(harness->slots.slot(6).type, devtype::kMouseReceiver);
    FakeDevice* mouse = harness->device(kMouseKind);
    ASSERT_TRUE(mouse);
    EXPECT_EQ(mouse->link.mode(), DeviceLinkMode::Receiver);
    EXPECT_EQ(mouse->link.chunkSize(), 24);
    // The device answers to its cable record.
    EXPECT_EQ(mouse->record.productId, 0x50EF);
    std::array<uint8_t, kDeviceInfoSize> info{};
    ASSERT_EQ(mouse->link.ReadDeviceInfo(info), kLinkOk);
    // The call above accounts for one request; the other had already been sent before it.
    EXPECT_EQ(emu->mouse().requestCount(command::kReadDeviceInfo), 2u);
}

TEST_F(DiscoveryTest, CableFollowsAReceiverMouseBothWaysWithoutANewDevice) {
    emu->plug("mouse-receiver");
    startDiscovery();
    harness->waitEvents(2);
    FakeDevice* mouse = harness->device(kMouseKind);
    ASSERT_TRUE(mouse);

    emu->plug("mouse");
    // Four events are the two receiver arrivals plus the two for the cable.
    harness->waitEvents(4);
    // The cable interfaces must join the existing mouse object; a second object would split its
    // state between two links.
    EXPECT_EQ(harness->created, 1);
    EXPECT_EQ(mouse->link.mode(), DeviceLinkMode::Direct);
    EXPECT_TRUE(mouse->link.directTransport().isOpen());
    EXPECT_FALSE(mouse->link.receiverTransport().isOpen());
    EXPECT_EQ(harness->reachable, 1);
    std::array<uint8_t, kDeviceInfoSize> info{};
    // Earlier requests are already in this number, so the check below looks at the increase: one
    // read, one request.
    const auto cableRequests = emu->mouse().requestCount(command::kReadDeviceInfo);
    ASSERT_EQ(mouse->link.ReadDeviceInfo(info), kLinkOk);
    EXPECT_EQ(emu->mouse().requestCount(command::kReadDeviceInfo), cableRequests + 1);

    emu->unplug("mouse");
    // The two removals of the cable interfaces bring the total to six.
    harness->waitEvents(6);
    EXPECT_EQ(mouse->link.mode(), DeviceLinkMode::Receiver);
    EXPECT_TRUE(mouse->link.isOpen());
    EXPECT_TRUE(mouse->link.receiverTransport().isOpen());
    EXPECT_EQ(mouse->presenceChecks, 1);
    EXPECT_EQ(mouse->firstSyncs, 1);
    EXPECT_GE(mouse->statusReads, 1);
    // Falling back to the receiver is a switch and not a loss: neither the host nor the device may
    // be told that the link has gone.
    EXPECT_EQ(harness->lost, 0);
    EXPECT_EQ(mouse->closed, 0);
}

TEST_F(DiscoveryTest, OnlyCatalogueCollectionsAreEverOpened) {
    emu->plug("keyboard");
    startDiscovery();
    harness->waitEvents(2);
    std::this_thread::sleep_for(250ms);
    auto& keyboard = emu->keyboard();
    // Collections 1 and 2 get no slot, and they must be passed over without being opened even for
    // a probe.
    for (int collection : {1, 2}) {
        EXPECT_EQ(emu->backend()->openCount(keyboard.path(PeripheralPath::Cable, collection)), 0)
            << collection;
    }
    // Probed once each, then opened by the device: never again while connected.
    EXPECT_EQ(emu->backend()->openCount(keyboard.path(PeripheralPath::Cable, 4)), 2);
}

TEST_F(DiscoveryTest, HeadsetMatchesByInterfaceThreeWithoutCollection) {
    emu->plug("headset");
    startDiscovery();
    EXPECT_EQ(harness->waitEvents(1), (std::vector<std::pair<char, int>>{{'+', 10}}));
    const auto slot = harness->slots.slot(10);
    // Without a col marker the collection number reads as 0, so the slot has to be found through
    // mi_03.
    EXPECT_EQ(slot.path.find("&col"), std::string::npos);
    EXPECT_NE(slot.path.find("&mi_03"), std::string::npos);
}

TEST_F(DiscoveryTest, UnplugFreesBothSlotsSoonWithOneRemovalEach) {
    emu->plug("keyboard");
    startDiscovery();
    harness->waitEvents(2);
    const auto start = Clock::now();
    emu->unplug("keyboard");
    const auto events = harness->waitEvents(4);
    const auto elapsed = Clock::now() - start;
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[2].first, '-');
    EXPECT_EQ(events[3].first, '-');
    // The order of the two removals is left open: a sum of 1 accepts 0 then 1 as well as 1 then 0,
    // but not the same slot twice.
    EXPECT_EQ(events[2].second + events[3].second, 1);  // slots 0 and 1
    EXPECT_LT(elapsed, 400ms);                          // one pass is about 100 ms
    EXPECT_TRUE(harness->slots.isFree(0));
    EXPECT_TRUE(harness->slots.isFree(1));
    EXPECT_FALSE(harness->device(kKeyboardKind)->link.isOpen());
    EXPECT_EQ(harness->lost, 1);
    // Later passes must not report the same removals a second time.
    std::this_thread::sleep_for(250ms);
    EXPECT_EQ(harness->events.size(), 4u);
}

TEST_F(DiscoveryTest, SecondIdenticalKeyboardFindsNoFreeSlot) {
    emu->plug("keyboard");
    auto twin = emulator::makePeripheral("keyboard");
    // The twin has the same ids and so competes for slots 0 and 1, which one keyboard already
    // fills. With no slot left, its paths must not even be opened.
    emu->backend()->plug(twin);
    startDiscovery();
    harness->waitEvents(2);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(harness->events.size(), 2u);
    for (const auto& path : emu->backend()->pathsOf(*twin)) {
        EXPECT_EQ(emu->backend()->openCount(path), 0) << path;
    }
}

// Holds each arrival until the thread is asked to stop.
class BlockingEvents final : public DiscoveryEvents {
public:
    bool interfaceArrived(int, std::stop_token stop) override {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        // The predicate is never true and nobody notifies the temporary condition variable, so
        // only a stop request ends this wait. The mutex is released meanwhile, which lets the test
        // thread see entered.
        std::condition_variable_any().wait(lock, stop, [] { return false; });
        return false;
    }
    bool interfaceRemoved(int, std::stop_token) override { return true; }
    void firstPassDone() override {}

    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
};

TEST_F(DiscoveryTest, StopReturnsWithinItsBoundDuringAHandover) {
    emu->plug("keyboard");
    SlotList slots;
    BlockingEvents events;
    // Declared after slots and events so that it is destroyed before the objects its thread uses.
    DeviceDiscovery discovery(slots, events);
    discovery.start();
    {
        std::unique_lock lock(events.mutex);
        // Makes sure the thread is inside the callback; a stop() before that would not test an
        // interrupted handover.
        ASSERT_TRUE(events.changed.wait_for(lock, 3s, [&] { return events.entered; }));
    }
    const auto start = Clock::now();
    // The callback returns only through its stop token, so stop() has to request the stop before
    // it waits for the thread.
    EXPECT_TRUE(discovery.stop(1000ms));
    EXPECT_LT(Clock::now() - start, 1000ms);
    EXPECT_FALSE(discovery.running());
}

class FailingBackend final : public platform::HidBackend {
public:
    // Returning false means the enumeration itself failed, which is different from succeeding with
    // an empty list.
    bool enumerate(std::vector<std::string>&) override { return false; }
    std::shared_ptr<platform::HidFile> open(const std::string&, const platform::HidOpenMode&,
                                            platform::HidOpenError*) override {
        return nullptr;
    }
    bool isPresent(const std::string&) override { return false; }
};

TEST_F(DiscoveryTest, EnumerationFailureEndsTheThread) {
    // Takes the place of the emulator that SetUp() installed, before the thread makes its first
    // pass.
    platform::setHidBackend(std::make_shared<FailingBackend>());
    SlotList slots;
    BlockingEvents events;
    DeviceDiscovery discovery(slots, events);
    discovery.start();
    const auto deadline = Clock::now() + 2s;
    // The thread ends by itself and sends no event for it, so the state is polled up to a
    // deadline.
    while (discovery.running() && Clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_FALSE(discovery.running());
    EXPECT_TRUE(discovery.failed());
}

// A stand-in for the udev monitor: a change reaches discovery when the test reports it.
class StandInMonitor final : public platform::HidMonitor {
public:
    explicit StandInMonitor(std::shared_ptr<platform::WaitEvent> changed)
        : changed_(std::move(changed)) {}
    std::string source() const override { return "stand-in"; }
    Wake wait(platform::WaitEvent* abort, uint32_t timeoutMs) override {
        switch (platform::waitForFd(changed_->fd(), POLLIN, abort, timeoutMs)) {
            case platform::IoStatus::Ok:
                changed_->reset();
                return Wake::Changed;
            case platform::IoStatus::Aborted:
                return Wake::Aborted;
            case platform::IoStatus::Timeout:
                return Wake::TimedOut;
            default:
                return Wake::Failed;
        }
    }

private:
    std::shared_ptr<platform::WaitEvent> changed_;
};

// The emulator's interfaces behind a backend with such a monitor; counts the listings.
class MonitoredBackend final : public platform::HidBackend {
public:
    MonitoredBackend(std::shared_ptr<platform::HidBackend> inner,
                     std::shared_ptr<platform::WaitEvent> changed)
        : inner_(std::move(inner)), changed_(std::move(changed)) {}
    bool enumerate(std::vector<std::string>& paths) override {
        ++listings;
        return inner_->enumerate(paths);
    }
    std::shared_ptr<platform::HidFile> open(const std::string& path,
                                            const platform::HidOpenMode& mode,
                                            platform::HidOpenError* error) override {
        return inner_->open(path, mode, error);
    }
    bool isPresent(const std::string& path) override {
        ++presenceChecks;
        return inner_->isPresent(path);
    }
    std::unique_ptr<platform::HidMonitor> monitor() override {
        return std::make_unique<StandInMonitor>(changed_);
    }

    std::atomic<int> listings{0};
    std::atomic<int> presenceChecks{0};

private:
    std::shared_ptr<platform::HidBackend> inner_;
    std::shared_ptr<platform::WaitEvent> changed_;
};

TEST_F(DiscoveryTest, WithAMonitorChangesArriveWhenReportedAndNothingIsLookedAtMeanwhile) {
    auto changed = std::make_shared<platform::WaitEvent>();
    auto backend = std::make_shared<MonitoredBackend>(emu->backend(), changed);
    platform::setHidBackend(backend);
    emu->plug("keyboard");
    startDiscovery();
    // The first pass as ever.
    EXPECT_EQ(harness->waitEvents(2), (std::vector<std::pair<char, int>>{{'+', 1}, {'+', 0}}));

    // A mouse plugged in and not yet reported: nothing is listed or checked for it.
    std::this_thread::sleep_for(100ms);
    const int listed = backend->listings;
    const int checked = backend->presenceChecks;
    emu->plug("mouse");
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(backend->listings.load(), listed);
    EXPECT_EQ(backend->presenceChecks.load(), checked);
    EXPECT_EQ(harness->waitEvents(2, 0ms).size(), 2u);

    // Reported, it arrives at once, by one pass in the usual order.
    const auto reported = Clock::now();
    changed->signal();
    auto events = harness->waitEvents(4);
    EXPECT_LT(Clock::now() - reported, 200ms);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[2].first, '+');
    EXPECT_EQ(events[3].first, '+');
    EXPECT_EQ(harness->slots.connected().size(), 4u);
    EXPECT_EQ(backend->listings.load(), listed + 1);
    EXPECT_TRUE(harness->device(kMouseKind));
    // The pass ends by looking at each of the four interfaces; a removal before that end
    // would be seen by this same pass.
    EXPECT_TRUE(test::waitFor([&] { return backend->presenceChecks.load() >= checked + 4; }, 2s));

    // A removal likewise: unreported it goes unnoticed, reported it is handled at once.
    emu->unplug("keyboard");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(harness->waitEvents(4, 0ms).size(), 4u);
    changed->signal();
    events = harness->waitEvents(6);
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[4].first, '-');
    EXPECT_EQ(events[5].first, '-');
    EXPECT_EQ(events[4].second + events[5].second, 1);  // the keyboard's slots 0 and 1
    EXPECT_FALSE(harness->device(kKeyboardKind)->link.isOpen());

    // Waiting on the monitor does not hold up a stop.
    const auto stopping = Clock::now();
    EXPECT_TRUE(harness->discovery.stop(500ms));
    EXPECT_LT(Clock::now() - stopping, 200ms);
}

}  // namespace
}  // namespace halvex::link
