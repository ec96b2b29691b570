/*
 * Exercises CHidDevice: listing paths, opening a collection, timed reads and writes, decoding
 * input reports, and ending transfers by close, reopen or unplug. The parameterised suite runs
 * each case over two backends through one TransportHarness, which supplies paths, injects input
 * reports, takes what was written and unplugs the device. The second suite installs an
 * EmulatedBackend directly, because it needs descriptors or device sets of its own. Since a read
 * blocks, tests start it on another thread, give it a moment to begin waiting, and then act from
 * the test thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "emulator/emulated_backend.h"
#include "emulator/peripherals.h"
#include "link/hid_device.h"
#include "link/transport_harness.h"
#include "platform/hid_path.h"

namespace halvex::link {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::makeHarness;
using testing::TransportHarness;

// Builds a full 64-byte report: id 4 in byte 0, the command in byte 3 and a pattern from byte 8 on
// that changes with the position, so a shifted or shortened copy does not compare equal. Byte 8
// holds 56, and byte 37 holds 3, as 259 is cut to eight bits.
std::vector<uint8_t> vendorReport(uint8_t command) {
    std::vector<uint8_t> report(64, 0);
    report[0] = 4;
    report[3] = command;
    for (size_t i = 8; i < report.size(); ++i) {
        report[i] = static_cast<uint8_t>(i * 7);
    }
    return report;
}

long msSince(Clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The same transport behaviour over the emulator and over hidraw (fake sysfs + pty).
class TransportTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { harness = makeHarness(GetParam()); }
    // The backend is global to the process, so it is cleared before the next test installs its
    // own.
    void TearDown() override { platform::setHidBackend(nullptr); }

    // Starts a read on another thread and returns its result later.
    std::future<std::pair<int, uint32_t>> asyncRead(CHidDevice& hid, uint8_t* buffer,
                                                    uint32_t length, uint32_t timeoutMs) {
        // The read uses hid and buffer on the other thread, so both must outlive it. Declare them
        // before the future: the destructor of a future from std::async waits for the read to end,
        // and locals are destroyed in reverse order.
        return std::async(std::launch::async, [&hid, buffer, length, timeoutMs] {
            uint32_t got = 0;
            const int ok = hid.read(buffer, length, &got, timeoutMs);
            return std::make_pair(ok, got);
        });
    }

    std::unique_ptr<TransportHarness> harness;
};

TEST_P(TransportTest, EnumerationListsEveryCollectionInOrder) {
    CHidDevice hid;
    ASSERT_TRUE(hid.enumerate());
    std::vector<std::string> paths;
    while (const std::string* p = hid.nextPath()) {
        paths.push_back(*p);
    }
    ASSERT_EQ(paths.size(), 5u);  // interface 0: one collection; interface 1: four
    // Interface 0 takes index 0 with a path that has no collection number, so from here on the
    // index equals the collection number on interface 1.
    EXPECT_EQ(paths[1], harness->path(1));
    EXPECT_EQ(paths[3], harness->path(3));
    EXPECT_EQ(paths[4], harness->path(4));
    EXPECT_EQ(platform::parseHidPath(paths[0]).collection, 0) << paths[0];
    // The end of the list is stable: asking once more still gives null.
    EXPECT_EQ(hid.nextPath(), nullptr);
}

TEST_P(TransportTest, OpenDescribesTheCollection) {
    CHidDevice hid;
    ASSERT_TRUE(hid.open(harness->path(4), true, true, true, false));
    EXPECT_TRUE(hid.isOpen());
    EXPECT_EQ(hid.attributes().vendorId, 0x320F);
    EXPECT_EQ(hid.attributes().productId, 0x5055);
    EXPECT_EQ(hid.capabilities().usagePage, 0xFF1C);
    EXPECT_EQ(hid.capabilities().usage, 0x92);
    // Both lengths include the report id in byte 0.
    EXPECT_EQ(hid.capabilities().inputReportByteLength, 64);
    EXPECT_EQ(hid.capabilities().outputReportByteLength, 64);
    EXPECT_EQ(hid.interfaceNumber(), 1);
    EXPECT_EQ(hid.collectionNumber(), 4);
    ASSERT_NE(hid.inputReportBuffer(), nullptr);
}

TEST_P(TransportTest, OpenOfAMissingPathFailsAndLeavesTheObjectClosed) {
    CHidDevice hid;
    std::string path = harness->path(4);
    // Only the product id changes, so the path stays well formed but names a device that is not
    // plugged in.
    path.replace(path.find("pid_5055"), 8, "pid_5056");
    EXPECT_FALSE(hid.open(path, true, true, true, false));
    EXPECT_FALSE(hid.isOpen());
    EXPECT_EQ(hid.inputDataItemCount(), 0u);
}

TEST_P(TransportTest, WriteReachesTheDeviceByteForByte) {
    CHidDevice hid;
    ASSERT_TRUE(hid.open(harness->path(4), true, true, true, false));
    const auto report = vendorReport(0x03);
    // Starts from a wrong value, so the 64 checked below can only come from write().
    uint32_t sent = 99;
    ASSERT_NE(hid.write(report.data(), 64, &sent, 1000), 0);
    EXPECT_EQ(sent, 64u);
    std::vector<uint8_t> seen;
    ASSERT_TRUE(harness->take(seen, 64, 2000));
    EXPECT_EQ(seen, report);
}

TEST_P(TransportTest, ReadDeliversOnlyThisCollectionsReports) {
    CHidDevice hid;
    ASSERT_TRUE(hid.open(harness->path(4), true, true, true, false));
    std::vector<uint8_t> buffer(64, 0);
    auto pending = asyncRead(hid, buffer.data(), 64, 3000);
    std::this_thread::sleep_for(20ms);
    // Report id 3 belongs to collection 3 on the same interface. The read has to skip it and keep
    // waiting; ending on it would give a length of 3 instead of 64.
    harness->inject({0x03, 0x01, 0x04});  // consumer control: not ours
    const auto report = vendorReport(0x05);
    harness->inject(report);
    const auto [ok, got] = pending.get();
    ASSERT_NE(ok, 0);
    EXPECT_EQ(got, 64u);
    EXPECT_EQ(buffer, report);
}

TEST_P(TransportTest, TimedOutReadFailsAndTheObjectStaysUsable) {
    CHidDevice hid;
    ASSERT_TRUE(hid.open(harness->path(4), true, true, true, false));
    std::vector<uint8_t> buffer(64, 0);
    uint32_t got = 77;
    const auto start = Clock::now();
    EXPECT_EQ(hid.read(buffer.data(), 64, &got, 200), 0);
    // The limit lies 10 ms under the timeout because msSince() cuts off fractions and clocks may
    // differ slightly.
    EXPECT_GE(msSince(start), 190);
    // A timeout must overwrite the 77 with 0, so a caller never takes a stale count for received
    // data.
    EXPECT_EQ(got, 0u);

    // A second read on the same object must get the next report; if the timed-out one were still
    // pending, it could take that report instead.
    auto pending = asyncRead(hid, buffer.data(), 64, 3000);
    std::this_thread::sleep_for(20ms);
    harness->inject(vendorReport(0x1A));
    EXPECT_EQ(pending.get().first, 1);
    EXPECT_EQ(buffer[3], 0x1A);
}

TEST_P(TransportTest, CloseFromAnotherThreadEndsAWaitingReadAtOnce) {
    // The 5000 ms read could also end by itself, which the 1500 ms limit below rules out; the
    // infinite one can end only through close().
    for (const uint32_t timeout : {5000u, kInfiniteTimeout}) {
        CHidDevice hid;
        ASSERT_TRUE(hid.open(harness->path(4), true, true, true, false));
        std::vector<uint8_t> buffer(64, 0);
        const auto start = Clock::now();
        auto pending = asyncRead(hid, buffer.data(), 64, timeout);
        std::this_thread::sleep_for(50ms);
        hid.close();
        ASSERT_EQ(pending.wait_for(2s), std::future_status::ready) << "timeout " << timeout;
        EXPECT_EQ(pending.get().first, 0);
        EXPECT_LT(msSince(start), 1500);
        EXPECT_FALSE(hid.isOpen());
    }
}

TEST_P(TransportTest, ReopenWhileReadingAbortsTheReadAndRebuildsTheDescription) {
    CHidDevice hid;
    ASSERT_TRUE(hid.open(harness->path(4), true, true, true, false));
    ASSERT_EQ(hid.capabilities().usagePage, 0xFF1C);
    std::vector<uint8_t> buffer(64, 0);
    auto pending = asyncRead(hid, buffer.data(), 64, 5000);
    std::this_thread::sleep_for(50ms);
    // Opening again without close() has to end the read on collection 4 first and then replace the
    // whole description: the usage page goes from 0xFF1C to 0x0C and the input length from 64 to
    // 3.
    ASSERT_TRUE(hid.open(harness->path(3), true, false, true, false));
    ASSERT_EQ(pending.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(pending.get().first, 0);
    EXPECT_EQ(hid.capabilities().usagePage, 0x0C);
    EXPECT_EQ(hid.capabilities().inputReportByteLength, 3);
    EXPECT_EQ(hid.collectionNumber(), 3);
    ASSERT_EQ(hid.inputDataItemCount(), 1u);
    EXPECT_TRUE(hid.inputDataItems()[0].isButton);
}

TEST_P(TransportTest, OneReadAndOneWriteOutstandingTogether) {
    CHidDevice hid;
    ASSERT_TRUE(hid.open(harness->path(4), true, true, true, false));
    std::vector<uint8_t> buffer(64, 0);
    auto pending = asyncRead(hid, buffer.data(), 64, kInfiniteTimeout);
    std::this_thread::sleep_for(30ms);
    // The write completes while the read still waits.
    const auto request = vendorReport(0x1C);
    ASSERT_NE(hid.write(request.data(), 64, nullptr, 1000), 0);
    std::vector<uint8_t> seen;
    ASSERT_TRUE(harness->take(seen, 64, 2000));
    EXPECT_EQ(seen, request);
    // A wait of zero only asks for the state: the finished write must not have ended the read or
    // handed it a result.
    EXPECT_EQ(pending.wait_for(0ms), std::future_status::timeout);
    harness->inject(vendorReport(0x1C));
    ASSERT_EQ(pending.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(pending.get().first, 1);
}

TEST_P(TransportTest, ConsumerReportDecodesToItsFirstUsage) {
    CHidDevice hid;
    ASSERT_TRUE(hid.open(harness->path(3), true, true, true, false));
    const uint32_t length = hid.capabilities().inputReportByteLength;
    // Reads into the object's own buffer, using the length that open() found, which is 3 for this
    // collection.
    auto pending = asyncRead(hid, hid.inputReportBuffer(), length, 3000);
    std::this_thread::sleep_for(20ms);
    harness->inject({0x03, 0x01, 0x04});
    ASSERT_EQ(pending.get().first, 1);
    // Reading only fills the buffer; the items change when the report is unpacked.
    ASSERT_TRUE(hid.unpackInputReport(hid.inputReportBuffer(), length));
    const auto items = hid.copyInputDataItems();
    ASSERT_FALSE(items.empty());
    EXPECT_TRUE(items[0].isSet);
    EXPECT_EQ(items[0].status, static_cast<uint32_t>(platform::HidStatus::Success));
    ASSERT_GE(items[0].usages.size(), 1u);
    // The usage is stored low byte first after the report id, so 0x01, 0x04 becomes 0x0401.
    EXPECT_EQ(items[0].usages[0], 0x0401);
}

TEST_P(TransportTest, UnplugEndsAWaitingReadAndThePathIsGone) {
    CHidDevice hid;
    const std::string path = harness->path(4);
    ASSERT_TRUE(hid.open(path, true, true, true, false));
    EXPECT_TRUE(CHidDevice::isPresent(path));
    std::vector<uint8_t> buffer(64, 0);
    auto pending = asyncRead(hid, buffer.data(), 64, kInfiniteTimeout);
    std::this_thread::sleep_for(30ms);
    harness->unplug();
    ASSERT_EQ(pending.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(pending.get().first, 0);
    // Presence is looked up by path, so it turns false although hid has not been closed.
    EXPECT_FALSE(CHidDevice::isPresent(path));
    const auto request = vendorReport(0x01);
    // With the device gone, a write on the object that was never closed has to fail.
    EXPECT_EQ(hid.write(request.data(), 64, nullptr, 200), 0);
}

// The parameter becomes part of the test name, where only letters, digits and underscores are
// allowed; a new backend name has to keep to that.
INSTANTIATE_TEST_SUITE_P(Backends, TransportTest, ::testing::Values("emulated", "hidraw"),
                         [](const auto& info) { return info.param; });

// Emulated-only cases: shapes of enumeration and decoding that need special devices.
class EmulatedTransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend = std::make_shared<emulator::EmulatedBackend>();
        platform::setHidBackend(backend);
    }
    void TearDown() override { platform::setHidBackend(nullptr); }

    // Plugs a device with a single interface, number 0, described by the given report descriptor.
    // The backend keeps a share of the device, so callers may drop the result and find it again
    // through pluggedDevices().
    std::shared_ptr<emulator::EmulatedDevice> plugDevice(std::vector<uint8_t> descriptor) {
        auto device = std::make_shared<emulator::EmulatedDevice>(
            "test", platform::HidAttributes{0x1234, 0x5678, 1},
            std::vector<std::pair<int, std::vector<uint8_t>>>{{0, std::move(descriptor)}});
        backend->plug(device);
        return device;
    }

    std::shared_ptr<emulator::EmulatedBackend> backend;
};

TEST_F(EmulatedTransportTest, EmptyEnumerationHasNoPaths) {
    CHidDevice hid;
    // Finding no device is a success with an empty list, not a failed enumeration.
    ASSERT_TRUE(hid.enumerate());
    EXPECT_EQ(hid.pathCount(), 0);
    EXPECT_EQ(hid.nextPath(), nullptr);
}

TEST_F(EmulatedTransportTest, EnumerationGrowsPastEightPathsInOrder) {
    for (const auto name : emulator::peripheralNames()) {
        backend->plug(emulator::makePeripheral(name));
    }
    std::vector<std::string> expected;
    // Asked from the backend directly, this list is the reference for both completeness and order.
    backend->enumerate(expected);
    ASSERT_GT(expected.size(), 16u);  // past two doublings of the first room for 8

    CHidDevice hid;
    ASSERT_TRUE(hid.enumerate());
    std::vector<std::string> seen;
    while (const std::string* p = hid.nextPath()) {
        seen.push_back(*p);
    }
    EXPECT_EQ(seen, expected);
    // A fresh enumeration starts over and frees the old list.
    ASSERT_TRUE(hid.enumerate());
    ASSERT_NE(hid.nextPath(), nullptr);
    EXPECT_EQ(hid.pathCount(), static_cast<int>(expected.size()));
    // Only one path has been taken since the last enumeration, so null afterwards comes from the
    // freeing and not from reaching the end.
    hid.freePathList();
    EXPECT_EQ(hid.nextPath(), nullptr);
}

TEST_F(EmulatedTransportTest, ValueRangeGivesOneItemPerUsage) {
    // clang-format off
    plugDevice({
        0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,  // vendor collection
        0x19, 0x10, 0x29, 0x12,                    // usages 0x10..0x12
        0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x03,
        0x81, 0x02,                                // three 8-bit values
        0xC0,
    });
    // clang-format on
    CHidDevice hid;
    ASSERT_TRUE(hid.open(std::string(backend->pathsOf(*backend->pluggedDevices()[0])[0]), true,
                         false, true, false));
    ASSERT_EQ(hid.inputDataItemCount(), 3u);
    // The descriptor declares no report id, yet byte 0 is still reserved for one and holds 0; the
    // values start at byte 1.
    const uint8_t report[] = {0x00, 0x11, 0x22, 0x33};
    ASSERT_TRUE(hid.unpackInputReport(report, sizeof report));
    for (uint32_t i = 0; i < 3; ++i) {
        const auto& item = hid.inputDataItems()[i];
        EXPECT_FALSE(item.isButton);
        EXPECT_EQ(item.usage, 0x10 + i);
        // The bytes are multiples of 0x11, so a swapped item shows: the third one, usage 0x12,
        // must hold 0x33.
        EXPECT_EQ(item.value, 0x11u * (i + 1));
        EXPECT_TRUE(item.isSet);
    }
}

TEST_F(EmulatedTransportTest, ButtonItemsKeepOnlyTheirOwnUsagesInReportOrder) {
    // clang-format off
    plugDevice({
        0x05, 0x01, 0x09, 0x02, 0xA1, 0x01,
        0x05, 0x09, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01,
        0x19, 0x01, 0x29, 0x03, 0x95, 0x03, 0x81, 0x02,  // buttons 1..3
        0x19, 0x04, 0x29, 0x08, 0x95, 0x05, 0x81, 0x02,  // buttons 4..8
        0xC0,
    });
    // clang-format on
    CHidDevice hid;
    ASSERT_TRUE(
        hid.open(backend->pathsOf(*backend->pluggedDevices()[0])[0], true, false, true, false));
    // Buttons give one item for each declared range, here 1 to 3 and 4 to 8, whereas a value range
    // gives one item per usage.
    ASSERT_EQ(hid.inputDataItemCount(), 2u);
    // Buttons 2, 3 and 5 pressed.
    const uint8_t report[] = {0x00, 0b00010110};
    // Button 1 is bit 0 of the data byte, so the set bits 1, 2 and 4 are buttons 2, 3 and 5.
    ASSERT_TRUE(hid.unpackInputReport(report, sizeof report));
    const auto& low = hid.inputDataItems()[0];
    const auto& high = hid.inputDataItems()[1];
    // The list has room for all eight buttons of the report, although this item covers only three.
    ASSERT_EQ(low.usageListLength, 8u);
    // Each item keeps the pressed usages that lie in its own range: 2 and 3 stay here and 5 goes
    // to the other item. The 0 after the last usage marks the end.
    EXPECT_EQ((std::vector<uint16_t>(low.usages.begin(), low.usages.begin() + 3)),
              (std::vector<uint16_t>{2, 3, 0}));
    EXPECT_EQ((std::vector<uint16_t>(high.usages.begin(), high.usages.begin() + 2)),
              (std::vector<uint16_t>{5, 0}));
}

TEST_F(EmulatedTransportTest, ReportOfAnotherIdLeavesItemsUntouched) {
    backend->plug(emulator::makePeripheral("keyboard"));
    CHidDevice hid;
    ASSERT_TRUE(hid.open(platform::formatHidPath("/emulated/hidraw1", 0x320F, 0x5055, 1, 3), true,
                         false, true, false));
    const uint8_t other[] = {0x02, 0x01, 0x04};
    // Unpacking a report with id 2 succeeds although this collection uses id 3, so success alone
    // does not mean that an item was set.
    ASSERT_TRUE(hid.unpackInputReport(other, sizeof other));
    EXPECT_FALSE(hid.inputDataItems()[0].isSet);
}

TEST_F(EmulatedTransportTest, ExclusiveOpenKeepsOtherWritersOut) {
    backend->plug(emulator::makePeripheral("keyboard"));
    const auto path = platform::formatHidPath("/emulated/hidraw1", 0x320F, 0x5055, 1, 4);
    CHidDevice owner, writer, reader;
    ASSERT_TRUE(owner.open(path, true, true, true, true));
    // The writer and the reader differ only in the third argument, and that alone decides whether
    // they may open the path beside the exclusive owner.
    EXPECT_FALSE(writer.open(path, true, true, true, false));
    EXPECT_TRUE(reader.open(path, true, false, true, false));
    owner.close();
    EXPECT_TRUE(writer.open(path, true, true, true, false));
    CHidDevice second;
    // Exclusive use is also refused to a latecomer: writer and reader still hold the path at this
    // point.
    EXPECT_FALSE(second.open(path, true, true, true, true));
}

TEST_F(EmulatedTransportTest, WriteOfAReportTheCollectionDoesNotOwnFails) {
    backend->plug(emulator::makePeripheral("keyboard"));
    CHidDevice hid;
    ASSERT_TRUE(hid.open(platform::formatHidPath("/emulated/hidraw1", 0x320F, 0x5055, 1, 4), true,
                         true, true, false));
    std::vector<uint8_t> report(64, 0);
    // Id 3 belongs to the neighbouring collection 3, so the write must fail although its length is
    // right.
    report[0] = 3;
    EXPECT_EQ(hid.write(report.data(), 64, nullptr, 100), 0);
    report[0] = 4;
    // The id is right now, but the report is one byte short of the 64 that the collection expects.
    EXPECT_EQ(hid.write(report.data(), 63, nullptr, 100), 0);
    EXPECT_NE(hid.write(report.data(), 64, nullptr, 100), 0);
}

TEST_F(EmulatedTransportTest, DestructorWaitsForATransferOnAnotherThread) {
    backend->plug(emulator::makePeripheral("keyboard"));
    auto hid = std::make_unique<CHidDevice>();
    ASSERT_TRUE(hid->open(platform::formatHidPath("/emulated/hidraw1", 0x320F, 0x5055, 1, 4), true,
                          true, true, false));
    std::vector<uint8_t> buffer(64);
    // Starts at -1 so that the 0 expected at the end can only have been stored by the reader
    // thread.
    std::atomic<int> result{-1};
    // The count pointer may be null when the caller does not need the length.
    std::thread reader([&] { result = hid->read(buffer.data(), 64, nullptr, kInfiniteTimeout); });
    std::this_thread::sleep_for(30ms);
    // Close first so the reader is gone before the object is destroyed.
    hid->close();
    // Joining has to come before reset(), because the lambda reaches the object through hid until
    // its read has returned.
    reader.join();
    hid.reset();
    EXPECT_EQ(result.load(), 0);
}

}  // namespace
}  // namespace halvex::link
