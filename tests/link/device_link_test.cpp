/*
 * Drives a CDeviceLink against emulated peripherals and compares its results with the reports
 * recorded on the wire and with the device's memories. A transfer is cut into chunks; each goes
 * out as a 64-byte request and waits for a reply that echoes its command byte and carries a
 * status, and the first failing chunk ends the transfer. Results are 1 for success, 0 for no reply
 * or a closed link, -1 once the transport is gone, -101 to -103 for an unreachable peripheral or a
 * refusal by the device, and -201 for arguments refused before sending.
 */
#include "link/device_link.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "emulator/factory_data.h"
#include "platform/trace.h"
#include "support/emulated_link.h"

namespace halvex::link {
namespace {

using namespace std::chrono_literals;
using emulator::FaultPlan;
using emulator::Region;
using testing::Chunk;
using testing::EmulatedLink;
using testing::hex;
using Clock = std::chrono::steady_clock;

// The step of 7 makes neighbouring bytes and neighbouring chunks differ, so a chunk stored one
// place off fails the comparison: 56 bytes further on the value has moved by 392, which is 136
// modulo 256.
std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    }
    return bytes;
}

// Which requests reach the device, and what the command returns: by cable and through
// the receiver.
struct WireCase {
    const char* name;
    const char* open;  // emulation-list name of the path the link uses
    std::function<int(CDeviceLink&)> call;
    int result;
    // Each entry is command, payload length and offset, in sending order. An empty list means the
    // command must reach its result without the device.
    std::vector<Chunk> requests;
};

TEST(DeviceLinkWire, CommandsChunkAndAddressAsTheProtocolSays) {
    const auto table512 = pattern(512, 1);
    const auto frame = pattern(396, 3);
    const auto image = pattern(100, 5);
    std::vector<uint8_t> buffer(512);
    // By cable a chunk carries up to 56 bytes and through the receiver normally 24, so 34 bytes of
    // device info are read there as 24 + 10; WriteDeviceInfo and WriteMacroImageLong do not follow
    // the receiver's limit. Offsets are byte addresses: colour page 2 with a page size of 512
    // starts at 1024, and page 128 would start at 65536, which no longer fits the 16-bit offset
    // field.
    const WireCase cases[] = {
        {"ConfigBegin is one empty report",
         "keyboard",
         [](CDeviceLink& l) { return l.ConfigBegin(); },
         1,
         {{0x01, 0, 0}}},
        {"device info by cable is one report",
         "keyboard",
         [&](CDeviceLink& l) { return l.ReadDeviceInfo(buffer); },
         1,
         {{0x03, 34, 0}}},
        {"device info through the receiver is two",
         "keyboard-receiver",
         [&](CDeviceLink& l) { return l.ReadDeviceInfo(buffer); },
         1,
         {{0x03, 24, 0}, {0x03, 10, 24}}},
        {"a 512-byte table by cable is ten reports",
         "keyboard",
         [&](CDeviceLink& l) { return l.WriteKeyTable(0, table512); },
         1,
         {{0x09, 56, 0},
          {0x09, 56, 56},
          {0x09, 56, 112},
          {0x09, 56, 168},
          {0x09, 56, 224},
          {0x09, 56, 280},
          {0x09, 56, 336},
          {0x09, 56, 392},
          {0x09, 56, 448},
          {0x09, 8, 504}}},
        {"settings of profile 3 through the receiver",
         "keyboard-receiver",
         [&](CDeviceLink& l) { return l.ReadSettings(192, std::span(buffer).first(64)); },
         1,
         {{0x05, 24, 192}, {0x05, 24, 216}, {0x05, 16, 240}}},
        {"colour page 2 starts at 1024",
         "keyboard",
         [&](CDeviceLink& l) { return l.WriteKeyColours(2, 512, std::span(frame).first(120)); },
         1,
         {{0x0B, 56, 1024}, {0x0B, 56, 1080}, {0x0B, 8, 1136}}},
        {"the long macro image keeps 56-byte chunks through the receiver",
         "mouse-receiver",
         [&](CDeviceLink& l) { return l.WriteMacroImageLong(image); },
         1,
         {{0x17, 56, 0}, {0x17, 44, 56}}},
        {"device info is written in one report through the receiver",
         "keyboard-receiver",
         [&](CDeviceLink& l) { return l.WriteDeviceInfo(std::span(buffer).first(34)); },
         1,
         {{0x04, 34, 0}}},
        {"status is one report at the given offset",
         "keyboard",
         [&](CDeviceLink& l) { return l.ReadStatus(0, std::span(buffer).first(6)); },
         1,
         {{0x1A, 6, 0}}},
        {"host lighting",
         "keyboard",
         [](CDeviceLink& l) { return l.HostLightingOn(); },
         1,
         {{0x1C, 0, 0}}},
        {"a frame through the receiver",
         "keyboard-receiver",
         [&](CDeviceLink& l) { return l.StreamKeyColours(std::span(frame).first(60)); },
         1,
         {{0x12, 24, 0}, {0x12, 24, 24}, {0x12, 12, 48}}},
        {"receiver link query by cable sends nothing",
         "keyboard",
         [](CDeviceLink& l) { return l.QueryReceiverLink() ? 1 : 0; },
         1,
         {}},
        {"receiver link query through the receiver",
         "keyboard-receiver",
         [](CDeviceLink& l) { return l.QueryReceiverLink() ? 1 : 0; },
         1,
         {{0xAA, 0, 0}}},
        {"key table layer 1 is refused unsent",
         "keyboard",
         [&](CDeviceLink& l) { return l.WriteKeyTable(1, table512); },
         -201,
         {}},
        {"second key table layer 1 is refused unsent",
         "keyboard",
         [&](CDeviceLink& l) { return l.WriteSecondKeyTable(1, table512); },
         -201,
         {}},
        {"a zero-length write sends nothing",
         "keyboard",
         [](CDeviceLink& l) { return l.WriteSettings(0, {}); },
         1,
         {}},
        {"status longer than one report is refused unsent",
         "keyboard",
         [&](CDeviceLink& l) { return l.ReadStatus(0, std::span(buffer).first(57)); },
         -201,
         {}},
        {"an area past 64 KiB is refused unsent",
         "keyboard",
         [&](CDeviceLink& l) { return l.ReadKeyColours(128, 512, std::span(buffer).first(8)); },
         -201,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedLink setup({"keyboard", "keyboard-receiver", "mouse-receiver"}, c.open);
        EXPECT_EQ(c.call(setup.link), c.result);
        EXPECT_EQ(testing::chunksOf(setup.wire.vendor('>')), c.requests);
        // Every request got exactly one reply.
        EXPECT_EQ(setup.wire.vendor('<').size(), c.requests.size());
    }
}

TEST(DeviceLinkWire, RequestsAreByteExact) {
    EmulatedLink setup({"keyboard"}, "keyboard");
    ASSERT_EQ(setup.link.ConfigBegin(), 1);
    // Offset 0x0140 has different low and high bytes, which shows the byte order: 40 01 in bytes 5
    // and 6. Byte 4 is the length, byte 7 stays 0 in a request and the payload starts at byte 8.
    ASSERT_EQ(setup.link.WriteSettings(0x0140, std::vector<uint8_t>{0xFF, 0x01}), -102);
    const auto sent = setup.wire.vendor('>');
    ASSERT_EQ(sent.size(), 2u);
    // Checksum 0x0001: only the command byte is set.
    std::string configBegin = "04 01 00 01";
    for (int i = 4; i < 64; ++i) {
        configBegin += " 00";
    }
    EXPECT_EQ(hex(sent[0].bytes), configBegin);
    // 0x06 + 0x02 + 0x40 + 0x01 + 0xFF + 0x01 = 0x149. The settings area ends at 320, so
    // the device refuses it.
    EXPECT_EQ(hex(std::vector<uint8_t>(sent[1].bytes.begin(), sent[1].bytes.begin() + 12)),
              "04 49 01 06 02 40 01 00 ff 01 00 00");
    EXPECT_EQ(sent[0].path, setup.peripheral().path(emulator::PeripheralPath::Cable));
}

TEST(DeviceLinkWire, ChecksumKeepsSixteenBits) {
    std::array<uint8_t, kReportSize> report;
    const std::vector<uint8_t> data(56, 0xFF);
    // The last argument sets the length byte to 0xFF although the data has 56 bytes. Command,
    // length, two offset bytes and the data then make up the 60 bytes that are counted.
    buildRequest(report, 0xFF, 0xFFFF, data, 0xFF);
    // Bytes 3..63 are all 0xFF except byte 7: 60 x 255.
    EXPECT_EQ(report[1] | (report[2] << 8), 60 * 255);
    // Byte 7 is summed too. With it the sum is 61 x 255 = 15555, the largest a report can have, so
    // sixteen bits cannot overflow; the stored checksum in bytes 1 and 2 is not part of it.
    report[7] = 0xFF;
    EXPECT_EQ(reportChecksum(report), 15555);
}

TEST(DeviceLinkTransact, ShortRequestIsPaddedAndAccepted) {
    EmulatedLink setup({"keyboard"}, "keyboard");
    // A HostLightingOn request cut after its command byte; the checksum 0x001C is
    // already right for the padded report.
    const uint8_t request[] = {0x04, 0x1C, 0x00, 0x1C};
    std::array<uint8_t, 64> reply{};
    uint32_t received = 99;
    EXPECT_EQ(setup.link.transact(request, sizeof request, reply.data(), reply.size(), &received),
              1);
    EXPECT_EQ(received, 64u);
    EXPECT_EQ(reply[3], 0x1C);
    EXPECT_EQ(reply[7], 0x00);
    const auto sent = setup.wire.vendor('>');
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes.size(), 64u);
    EXPECT_TRUE(std::all_of(sent[0].bytes.begin() + 4, sent[0].bytes.end(),
                            [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(setup.peripheral().hostLighting());
}

TEST(DeviceLinkState, InitialValuesAndTableSize) {
    CDeviceLink link;
    EXPECT_EQ(link.tableSize(), 512);
    EXPECT_FALSE(link.busy());
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(link.mode(), DeviceLinkMode::Direct);
    // Mode and chunk size do not start out matched: a new link reports Direct but chunks of 24.
    // setMode brings them together, and a value such as 7 falls back to Direct with 56.
    EXPECT_EQ(link.chunkSize(), 24);
    link.setMode(2);
    EXPECT_EQ(link.mode(), DeviceLinkMode::Receiver);
    EXPECT_EQ(link.chunkSize(), 24);
    link.setMode(7);
    EXPECT_EQ(link.mode(), DeviceLinkMode::Direct);
    EXPECT_EQ(link.chunkSize(), 56);
    EXPECT_FALSE(link.setTableSize(513));
    EXPECT_EQ(link.tableSize(), 512);
    EXPECT_TRUE(link.setTableSize(312));
    EXPECT_EQ(link.tableSize(), 312);
    EXPECT_TRUE(link.setTableSize(512));
    EXPECT_EQ(link.tableSize(), 512);
}

TEST(DeviceLinkData, ReadsReturnTheDeviceMemories) {
    EmulatedLink setup({"keyboard"}, "keyboard");
    auto& link = setup.link;
    std::array<uint8_t, 34> info{};
    ASSERT_EQ(link.ReadDeviceInfo(info), 1);
    EXPECT_EQ(std::vector<uint8_t>(info.begin(), info.end()),
              setup.peripheral().region(Region::Info));
    // Byte 5 of the device info gives the number of key table entries, three bytes each: 132 on
    // this keyboard, so 396 bytes.
    const unsigned n = info[5];
    ASSERT_TRUE(link.setTableSize(3 * n));
    // Both buffers have room for the largest table size (512 / 3 = 170 for the LED map) and are
    // filled with 0xEE, so a read beyond the configured size changes a byte that is checked.
    std::vector<uint8_t> table(512, 0xEE);
    std::vector<uint8_t> leds(170, 0xEE);
    ASSERT_EQ(link.ReadDefaultKeyTable(table), 1);
    ASSERT_EQ(link.ReadLedMap(leds), 1);
    const auto factory = setup.peripheral().region(Region::FactoryKeyTable);
    EXPECT_TRUE(std::equal(table.begin(), table.begin() + 3 * n, factory.begin()));
    EXPECT_EQ(table[3 * n], 0xEE) << "read past the table";
    const auto map = setup.peripheral().region(Region::LedMap);
    EXPECT_TRUE(std::equal(leds.begin(), leds.begin() + n, map.begin()));
    EXPECT_EQ(leds[n], 0xEE) << "read past the LED map";
}

TEST(DeviceLinkData, LedMapOfA312ByteTableIs104Bytes) {
    EmulatedLink setup({"keyboard"}, "keyboard");
    ASSERT_TRUE(setup.link.setTableSize(312));
    // The LED map has one byte per three table bytes: 312 / 3 = 104, requested as 56 + 48.
    std::vector<uint8_t> leds(170);
    ASSERT_EQ(setup.link.ReadLedMap(leds), 1);
    EXPECT_EQ(testing::chunksOf(setup.wire.vendor('>')),
              (std::vector<Chunk>{{0x1B, 56, 0}, {0x1B, 48, 56}}));
    // A buffer shorter than the area is refused before anything is sent.
    setup.wire.clear();
    std::vector<uint8_t> small(103);
    EXPECT_EQ(setup.link.ReadLedMap(small), -201);
    EXPECT_TRUE(setup.wire.all().empty());
}

TEST(DeviceLinkData, WritesLandWhereTheyAreAddressed) {
    EmulatedLink setup({"mouse", "mouse-receiver"}, "mouse-receiver");
    auto& link = setup.link;
    const auto block = pattern(71, 9);
    ASSERT_EQ(link.ConfigBegin(), 1);
    // The mouse's settings blocks are 128 bytes apart, so block 2 starts at 256. Through the
    // receiver the 71 bytes go out as 24 + 24 + 23.
    ASSERT_EQ(link.WriteSettings(128 * 2, block), 1);
    ASSERT_EQ(link.ConfigEnd(), 1);
    EXPECT_EQ(setup.peripheral().settingsBlock(2), block);
    // The same mouse by cable sees what was written through the receiver.
    CDeviceLink cable;
    ASSERT_TRUE(cable.directTransport().open(
        setup.peripheral().path(emulator::PeripheralPath::Cable), true, true, true, false));
    // The transport was opened directly instead of through openOn, so the link has to be told that
    // it is open and which mode applies. Without setOpen the read would return 0, as on a closed
    // link.
    cable.setOpen(true);
    cable.setMode(1);
    std::vector<uint8_t> back(71);
    ASSERT_EQ(cable.ReadSettings(256, back), 1);
    EXPECT_EQ(back, block);
}

TEST(DeviceLinkClosed, EveryCommandReturnsZeroAndSendsNothing) {
    EmulatedLink setup({"keyboard"}, "keyboard");
    setup.close();
    auto& link = setup.link;
    std::vector<uint8_t> buffer(512);
    const std::function<int()> calls[] = {
        [&] { return link.ConfigBegin(); },
        [&] { return link.ConfigEnd(); },
        [&] { return link.ReadDeviceInfo(buffer); },
        [&] { return link.WriteDeviceInfo(buffer); },
        [&] { return link.ReadSettings(0, std::span(buffer).first(64)); },
        [&] { return link.WriteSettings(0, std::span(buffer).first(64)); },
        [&] { return link.ReadDefaultKeyTable(buffer); },
        [&] { return link.WriteKeyTable(0, buffer); },
        [&] { return link.ReadKeyColours(0, 512, std::span(buffer).first(30)); },
        [&] { return link.WriteKeyColours(0, 512, std::span(buffer).first(30)); },
        [&] { return link.StreamKeyColours(std::span(buffer).first(30)); },
        [&] { return link.WriteMacroImage(std::span(buffer).first(30)); },
        [&] { return link.WriteMacroImageLong(std::span(buffer).first(30)); },
        [&] { return link.ReadStatus(0, std::span(buffer).first(6)); },
        [&] { return link.ReadLedMap(buffer); },
        [&] { return link.HostLightingOn(); },
        [&] { return link.WriteSecondKeyTable(0, buffer); },
    };
    for (size_t i = 0; i < std::size(calls); ++i) {
        SCOPED_TRACE(i);
        // 0 is also the result for a missing reply (kLinkNoReply), so a caller cannot tell a
        // closed link from a silent device by it.
        EXPECT_EQ(calls[i](), 0);
    }
    // In cable mode QueryReceiverLink answers true without sending anything, so receiver mode is
    // needed to see the closed link refuse.
    setup.link.setMode(2);
    EXPECT_FALSE(link.QueryReceiverLink());
    EXPECT_TRUE(setup.wire.all().empty());
    EXPECT_FALSE(link.busy());
}

// Faults the device plays, and what the link makes of them.
TEST(DeviceLinkFaults, WrongEchoIsReadAgainOnce) {
    EmulatedLink setup({"keyboard"}, "keyboard");
    setup.peripheral().injectFault({FaultPlan::Kind::WrongEcho, 0x01});
    EXPECT_EQ(setup.link.ConfigBegin(), 1);
    const auto replies = setup.wire.vendor('<');
    ASSERT_EQ(replies.size(), 2u);
    // The stray reply carries 0x81, not the 0x01 that was sent, so the link reads on and finds the
    // real reply behind it.
    EXPECT_EQ(replies[0].bytes[3], 0x81);
    EXPECT_EQ(replies[1].bytes[3], 0x01);
}

TEST(DeviceLinkFaults, TwoWrongEchoesAreNoReplyAndTheLateReplyIsSkippedNext) {
    EmulatedLink setup({"keyboard"}, "keyboard");
    FaultPlan plan{FaultPlan::Kind::WrongEcho, 0x03};
    // Two strays use up both reads that a command has for its reply, so it gives up with 0 before
    // it gets to the real one.
    plan.strays = 2;
    setup.peripheral().injectFault(plan);
    std::array<uint8_t, 34> info{};
    EXPECT_EQ(setup.link.ReadDeviceInfo(info), 0);
    // Its real reply is still queued; the next command reads past it.
    std::array<uint8_t, 6> status{};
    // The leftover reply costs the first of the two reads, and the second finds the status reply.
    EXPECT_EQ(setup.link.ReadStatus(0, status), 1);
    EXPECT_EQ(status[0], 100);
}

// On the headset the replies share their collection with the notification codes: codes
// queued before a reply are no wrong echoes, however many there are, and leave the reply
// its place.
TEST(DeviceLinkFaults, CodesQueuedOnASharedCollectionAreNoReplies) {
    EmulatedLink setup({"headset"}, "headset");
    const std::vector<uint8_t> block = pattern(21, 9);
    ASSERT_EQ(setup.link.WriteSettings(64, block), 1);
    // Three codes are more than the two reads a command has when echoes are wrong, so this case
    // passes only if codes do not count against that limit.
    for (const int codes : {1, 3}) {
        SCOPED_TRACE(std::to_string(codes) + " codes");
        for (int i = 0; i < codes; ++i) {
            ASSERT_TRUE(setup.peripheral().notifySettingsChanged());
        }
        std::vector<uint8_t> back(21);
        EXPECT_EQ(setup.link.ReadSettings(64, back), 1);
        EXPECT_EQ(back, block);
        // Nothing is left over for the next command.
        std::array<uint8_t, 6> status{};
        EXPECT_EQ(setup.link.ReadStatus(0, status), 1);
        EXPECT_EQ(status[0], 100);
    }
}

TEST(DeviceLinkFaults, StatusStopsAChunkedWriteAfterThatChunk) {
    struct Case {
        uint8_t status;
        int result;
    };
    for (const Case c : {Case{0xFE, -103}, Case{0xFF, -102}}) {
        SCOPED_TRACE(c.status);
        EmulatedLink setup({"keyboard"}, "keyboard");
        FaultPlan plan{FaultPlan::Kind::Status, 0x09};
        // The first two chunks pass and the third, at offset 112, gets the status. The remaining
        // seven of the ten are not sent.
        plan.skip = 2;
        plan.status = c.status;
        setup.peripheral().injectFault(plan);
        const auto table = pattern(512, 11);
        EXPECT_EQ(setup.link.WriteKeyTable(0, table), c.result);
        EXPECT_EQ(testing::chunksOf(setup.wire.vendor('>')),
                  (std::vector<Chunk>{{0x09, 56, 0}, {0x09, 56, 56}, {0x09, 56, 112}}));
        // The chunks before it stay written; the refused one is not.
        const auto stored = setup.peripheral().region(Region::KeyTable);
        EXPECT_TRUE(std::equal(table.begin(), table.begin() + 112, stored.begin()));
        EXPECT_FALSE(std::equal(table.begin() + 112, table.begin() + 168, stored.begin() + 112));
    }
}

TEST(DeviceLinkFaults, UnreachablePeripheralEndsWithMinus101) {
    for (const bool switchedOff : {true, false}) {
        SCOPED_TRACE(switchedOff ? "switched off" : "out of reach");
        EmulatedLink setup({"keyboard", "keyboard-receiver"}, "keyboard-receiver");
        if (switchedOff) {
            setup.peripheral().setSwitchedOn(false);
        } else {
            setup.peripheral().setInReach(false);
        }
        // The query reports the missing peripheral as a plain false. The read after it gets -101
        // for its first 24-byte chunk and does not send the request for the last 10 bytes.
        EXPECT_FALSE(setup.link.QueryReceiverLink());
        std::array<uint8_t, 34> info{};
        EXPECT_EQ(setup.link.ReadDeviceInfo(info), -101);
        const auto sent = testing::chunksOf(setup.wire.vendor('>'));
        EXPECT_EQ(sent, (std::vector<Chunk>{{0xAA, 0, 0}, {0x03, 24, 0}}));
        // The cable still reaches it.
        CDeviceLink cable;
        ASSERT_TRUE(cable.directTransport().open(
            setup.peripheral().path(emulator::PeripheralPath::Cable), true, true, true, false));
        cable.setOpen(true);
        cable.setMode(1);
        EXPECT_EQ(cable.ReadDeviceInfo(info), 1);
    }
}

TEST(DeviceLinkFaults, BadChecksumIsRefusedWithStatusFF) {
    EmulatedLink setup({"keyboard"}, "keyboard");
    setup.peripheral().injectFault({FaultPlan::Kind::BadChecksum, 0x06});
    EXPECT_EQ(setup.link.WriteSettings(64, pattern(64, 1)), -102);
    // The device counts the error itself, which shows that the request was refused for its
    // checksum and not for its offset or content.
    EXPECT_EQ(setup.peripheral().withFirmware([](auto& f) { return f.checksumErrors(); }), 1u);
    // The refused pattern has 1 + 7 = 8 at index 1, so the 2 found there is the earlier content.
    EXPECT_EQ(setup.peripheral().settingsBlock(1)[1], 2) << "nothing was written";
}

TEST(DeviceLinkFaults, SilenceTimesOutAfterTheModesTimeOut) {
    struct Case {
        const char* open;
        uint8_t command;
        long timeoutMs;
    };
    // Cable: 1000 ms; receiver colour frames: 500 ms.
    for (const Case c : {Case{"keyboard", 0x01, 1000}, Case{"keyboard-receiver", 0x12, 500}}) {
        SCOPED_TRACE(c.open);
        EmulatedLink setup({"keyboard", "keyboard-receiver"}, c.open);
        setup.peripheral().injectFault({FaultPlan::Kind::NoReply, c.command});
        const auto start = Clock::now();
        // 24 bytes are exactly one chunk through the receiver, so the measured time is that of a
        // single wait.
        const int result = c.command == 0x01 ? setup.link.ConfigBegin()
                                             : setup.link.StreamKeyColours(pattern(24, 0));
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        EXPECT_EQ(result, 0);
        // The 50 ms leave room for timer granularity. The extra second above gives a loaded
        // machine some slack, yet by cable it still rules out a second full wait of 1000 ms.
        EXPECT_GE(ms, c.timeoutMs - 50);
        EXPECT_LT(ms, c.timeoutMs + 1000);
    }
}

TEST(DeviceLinkFaults, LateReplyIsSkippedByTheNextCommand) {
    EmulatedLink setup({"keyboard"}, "keyboard");
    FaultPlan slow{FaultPlan::Kind::SlowReply, 0x01};
    // 1300 ms is past the cable's limit of 1000 ms, so ConfigBegin gives up first. The 400 ms
    // sleep then ends about 1400 ms after the request, when the stale reply is already queued.
    slow.delay = 1300ms;
    setup.peripheral().injectFault(slow);
    EXPECT_EQ(setup.link.ConfigBegin(), 0);
    std::this_thread::sleep_for(400ms);  // the late reply arrives
    std::array<uint8_t, 34> info{};
    EXPECT_EQ(setup.link.ReadDeviceInfo(info), 1);
    EXPECT_EQ(info[5], 132);
}

TEST(DeviceLinkFaults, UnplugInTheMiddleOfAChunkedWrite) {
    EmulatedLink setup({"keyboard"}, "keyboard");
    FaultPlan plan{FaultPlan::Kind::Unplug, 0x09};
    // Four chunks (224 bytes) are stored, then the fifth request goes out and the device is
    // unplugged instead of replying. That write still ends as no reply, 0; the command after it
    // gets -1.
    plan.skip = 4;
    setup.peripheral().injectFault(plan);
    const auto table = pattern(512, 2);
    EXPECT_EQ(setup.link.WriteKeyTable(0, table), 0);
    EXPECT_EQ(setup.wire.vendor('>').size(), 5u);
    EXPECT_FALSE(setup.peripheral().cablePlugged());
    const auto stored = setup.peripheral().region(Region::KeyTable);
    EXPECT_TRUE(std::equal(table.begin(), table.begin() + 4 * 56, stored.begin()));
    // Later commands fail at once: the transport is gone.
    EXPECT_EQ(setup.link.ConfigBegin(), -1);
}

// Colour frames give way to configuration transfers.
TEST(DeviceLinkBusy, FrameChunksAreDroppedOnlyWhileBusy) {
    EmulatedLink setup({"keyboard"}, "keyboard");
    auto& link = setup.link;
    const auto frame = pattern(396, 4);  // 3 x 132: eight chunks by cable

    FaultPlan slow{FaultPlan::Kind::SlowReply, 0x01};
    slow.delay = 400ms;
    setup.peripheral().injectFault(slow);
    auto configuring = std::async(std::launch::async, [&] { return link.ConfigBegin(); });
    const auto deadline = Clock::now() + 2s;
    // The other thread may not have started yet, so the test waits until the link is busy; the
    // deadline keeps it from hanging if that does not happen.
    while (!link.busy() && Clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(link.busy());
    EXPECT_EQ(link.StreamKeyColours(frame), 1);  // dropped chunks count as sent
    EXPECT_EQ(link.droppedFrameChunks(), 8u);
    EXPECT_EQ(setup.peripheral().requestCount(0x12), 0u);
    // get() waits for the delayed reply, after which the link is free again and the next frame can
    // pass.
    EXPECT_EQ(configuring.get(), 1);

    ASSERT_FALSE(link.busy());
    EXPECT_EQ(link.StreamKeyColours(frame), 1);
    // The counter runs on from one frame to the next, so a value still at 8 means this frame lost
    // nothing.
    EXPECT_EQ(link.droppedFrameChunks(), 8u);
    EXPECT_EQ(setup.peripheral().requestCount(0x12), 8u);
    EXPECT_EQ(setup.peripheral().framesShown(), 1u);
    EXPECT_EQ(setup.peripheral().region(Region::Frame), frame);
}

// Trace lines of the protocol category.
class TraceCapture {
public:
    // The sink is global and holds a pointer to this object, so the object must stay in place
    // until its destructor removes the sink. The text is copied because a string_view does not own
    // its characters.
    TraceCapture() {
        trace::setSink([this](trace::Category c, std::string_view text) {
            // The lock is needed because a command on another thread may trace while the test
            // reads the lines.
            std::lock_guard lock(mutex_);
            lines_.emplace_back(c, std::string(text));
        });
    }
    // The sink goes first, while lines_ and mutex_ still exist. Both categories are switched off
    // as well, because the switches are global and would otherwise stay on for the next test.
    ~TraceCapture() {
        trace::setSink(nullptr);
        trace::setEnabled(trace::Category::Protocol, false);
        trace::setEnabled(trace::Category::Lighting, false);
    }
    std::vector<std::pair<trace::Category, std::string>> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<trace::Category, std::string>> lines_;
};

TEST(DeviceLinkTrace, RequestAndReplyInTwoRowsOf32) {
    TraceCapture capture;
    // Declared after the capture, the link is destroyed before it, so anything traced while it
    // shuts down still finds the sink.
    EmulatedLink setup({"keyboard"}, "keyboard");
    setup.link.HostLightingOn();
    EXPECT_TRUE(capture.lines().empty()) << "silent unless enabled";

    trace::setEnabled(trace::Category::Protocol, true);
    setup.link.HostLightingOn();
    // A row is 32 bytes in groups of four: three spaces between the groups of the first half, two
    // from there on. A 64-byte report makes two rows, and the second is all zero here.
    const std::string zeros =
        "00 00 00 00   00 00 00 00   00 00 00 00   00 00 00 00  00 00 00 00  00 00 00 00  "
        "00 00 00 00  00 00 00 00";
    const std::string first =
        "04 1c 00 1c   00 00 00 00   00 00 00 00   00 00 00 00  00 00 00 00  00 00 00 00  "
        "00 00 00 00  00 00 00 00";
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].first, trace::Category::Protocol);
    EXPECT_EQ(lines[0].second, "命令\n" + first + "\n" + zeros);
    // The reply equals the request here: the same command byte, status 0 and no payload, hence the
    // same checksum.
    EXPECT_EQ(lines[1].second, "返回\n" + first + "\n" + zeros);

    // Colour frames are quiet.
    setup.link.StreamKeyColours(pattern(30, 1));
    EXPECT_EQ(capture.lines().size(), 2u);
}

TEST(DeviceLinkTrace, DroppedChunkSaysSo) {
    TraceCapture capture;
    trace::setEnabled(trace::Category::Lighting, true);
    EmulatedLink setup({"keyboard"}, "keyboard");
    FaultPlan slow{FaultPlan::Kind::SlowReply, 0x01};
    slow.delay = 300ms;
    setup.peripheral().injectFault(slow);
    auto configuring = std::async(std::launch::async, [&] { return setup.link.ConfigBegin(); });
    while (!setup.link.busy()) {
        std::this_thread::sleep_for(1ms);
    }
    // 30 bytes fit into one cable chunk, so one chunk is dropped and one line written.
    setup.link.StreamKeyColours(pattern(30, 1));
    configuring.get();
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, trace::Category::Lighting);
    EXPECT_EQ(lines[0].second, "放弃灯光数据");
}

}  // namespace
}  // namespace halvex::link

namespace halvex::link {
namespace {

// Opening on one path and then the other, as the coordinator switches a wireless
// peripheral between cable and receiver.
TEST(DeviceLinkPaths, OpenOnSwitchesPathsAndCloseAllEndsBoth) {
    EmulatedLink emulated({"keyboard", "keyboard-receiver"}, "keyboard");
    CDeviceLink& link = emulated.link;
    const std::string cable = emulated.peripheral().path(emulator::PeripheralPath::Cable);
    const std::string receiver = emulated.peripheral().path(emulator::PeripheralPath::Receiver);
    std::array<uint8_t, kDeviceInfoSize> info{};

    // The second argument picks the receiver's transport and mode. Opening one path closes the
    // other, so openOn leaves no more than one transport open.
    ASSERT_TRUE(link.openOn(receiver, true));
    EXPECT_TRUE(link.isOpen());
    EXPECT_EQ(link.mode(), DeviceLinkMode::Receiver);
    EXPECT_EQ(link.chunkSize(), 24);
    EXPECT_FALSE(link.directTransport().isOpen());  // the cable's transport went
    EXPECT_TRUE(link.receiverTransport().isOpen());
    // Clearing the record makes the first request found below the one sent by ReadDeviceInfo.
    emulated.wire.clear();
    EXPECT_EQ(link.ReadDeviceInfo(info), kLinkOk);
    const auto requests = emulated.wire.vendor('>');
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().path, receiver);

    ASSERT_TRUE(link.openOn(cable, false));
    EXPECT_EQ(link.mode(), DeviceLinkMode::Direct);
    EXPECT_EQ(link.chunkSize(), 56);
    EXPECT_FALSE(link.receiverTransport().isOpen());

    // A path that does not open leaves the link closed rather than half switched.
    EXPECT_FALSE(link.openOn("/dev/hidraw99#vid_320f&pid_5088&mi_01&col04", true));
    EXPECT_FALSE(link.isOpen());
    // The cable was open before the failed attempt and has been closed as well, so a caller has to
    // call openOn again before sending.
    EXPECT_FALSE(link.directTransport().isOpen());
    EXPECT_EQ(link.ReadDeviceInfo(info), kLinkNoReply);

    ASSERT_TRUE(link.openOn(cable, false));
    link.closeAll();
    EXPECT_FALSE(link.isOpen());
    EXPECT_FALSE(link.directTransport().isOpen());
    EXPECT_FALSE(link.receiverTransport().isOpen());
}

}  // namespace
}  // namespace halvex::link
