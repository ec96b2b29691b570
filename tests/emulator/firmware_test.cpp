/*
 * Exercises the emulated device from the outside: request() builds a sealed report,
 * Firmware::handle() answers it, and the tests read the reply bytes and then the memories through
 * region() and settingsBlock(). Requests and replies share one layout: command in byte 3, length
 * in 4, offset in 5 and 6, data from 8. Byte 7 of a reply is the status, 0 for accepted and 0xFF
 * for refused. The factory tables are checked on their own first, and later tests rely on factory
 * values staying put. No Firmware object is shared between tests, so their order does not matter.
 */
#include "emulator/firmware.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "emulator/factory_data.h"
#include "emulator/firmware_state.h"

namespace halvex::emulator {
namespace {

// The offset goes in low byte first: 4094 (0x0FFE) becomes 0xFE, 0x0F. The length is sent as given
// and never compared with data.size(), which lets a case claim a length it carries no data for.
// The copy has no bounds check, so data must fit behind byte 8.
Report request(uint8_t command, uint8_t length, uint16_t offset, std::vector<uint8_t> data = {}) {
    Report r{};
    r[0] = 4;
    r[3] = command;
    r[4] = length;
    r[5] = static_cast<uint8_t>(offset & 0xFF);
    r[6] = static_cast<uint8_t>(offset >> 8);
    std::copy(data.begin(), data.end(), r.begin() + 8);
    // Sealing comes last, since a report altered after it is refused for its checksum.
    sealReport(r);
    return r;
}

TEST(FactoryData, KeyTablesHoldEveryDefaultCodeOutOfIdOrder) {
    struct Case {
        PeripheralKind kind;
        const std::vector<KeyCode>& codes;
        size_t ids;  // ids that are real keys
    };
    for (const Case c : {Case{PeripheralKind::Keyboard, keyboardDefaultCodes(), 126},
                         Case{PeripheralKind::Mouse, mouseDefaultCodes(), 11}}) {
        SCOPED_TRACE(std::string(kindName(c.kind)));
        const auto info = factoryInfo(c.kind);
        const size_t n = info[info::kKeyPositions];
        const auto table = factoryKeyTable(c.kind);
        const auto leds = factoryLedMap(c.kind);
        ASSERT_EQ(table.size(), 512u);
        ASSERT_LE(3 * n, 512u);
        size_t inPlace = 0;
        std::set<uint8_t> usedLeds;
        // Searches the whole table for each id's code. Exactly one match means that no default
        // code is missing or doubled; where it lies gives the position used to look up the LED.
        for (size_t id = 0; id < c.ids; ++id) {
            std::vector<size_t> positions;
            for (size_t k = 0; k < n; ++k) {
                if (std::equal(c.codes[id].begin(), c.codes[id].end(), table.begin() + 3 * k)) {
                    positions.push_back(k);
                }
            }
            ASSERT_EQ(positions.size(), 1u) << "id " << id;
            inPlace += positions[0] == id;
            const uint8_t led = leds[positions[0]];
            // 0xFF marks a position without an LED, so it may occur many times; other LED numbers
            // must be unique and below n.
            if (led != 0xFF) {
                EXPECT_LT(led, n);
                EXPECT_TRUE(usedLeds.insert(led).second) << "LED " << int(led) << " twice";
            }
        }
        // Integer division sets the limit: 126 / 4 = 31 allows at most 30 keyboard ids in their
        // own place, and 11 / 4 = 2 allows one for the mouse.
        EXPECT_LT(inPlace, c.ids / 4) << "positions should not follow the ids";
        EXPECT_TRUE(std::all_of(table.begin() + 3 * n, table.end(), [](uint8_t b) { return !b; }));
    }
}

TEST(FactoryData, InformationBlocks) {
    const auto keyboard = factoryInfo(PeripheralKind::Keyboard);
    EXPECT_EQ(keyboard[5], 132);
    EXPECT_EQ(keyboard[6] * 128, 4096);
    EXPECT_EQ(keyboard[7], 0);
    const auto mouse = factoryInfo(PeripheralKind::Mouse);
    // Two-byte values are stored low byte first: 13093 is 0x3325, so byte 9 holds 0x25 and byte 10
    // holds 0x33.
    EXPECT_EQ(mouse[9] | (mouse[10] << 8), 13093);
    EXPECT_EQ(mouse[11], 100);
    EXPECT_EQ(mouse[12] | (mouse[13] << 8), 83);
    EXPECT_EQ(mouse[14] | (mouse[15] << 8), 100);
    EXPECT_EQ(factoryInfo(PeripheralKind::MousePad)[5], 0);
}

// Requests against a fresh firmware and the replies it must give.
TEST(Firmware, AnswersRequests) {
    struct Case {
        const char* name;
        PeripheralKind kind;
        Report in;
        uint8_t status;
        std::vector<uint8_t> data;  // expected from reply byte 8 on
    };
    // Several cases come in pairs on either side of a limit, where offset plus length decides.
    // Device info ends at 34, so 24 + 10 passes and 24 + 11 fails; macro memory ends at 4096, so
    // 4094 + 2 passes and 4095 + 2 fails.
    const Case cases[] = {
        {"device info tail",
         PeripheralKind::Keyboard,
         request(0x03, 10, 24),
         0,
         {0, 0, 0, 0, 0, 0, 0, 0, 0x07, 0x00}},
        {"past the device info", PeripheralKind::Keyboard, request(0x03, 11, 24), 0xFF, {}},
        {"active profile", PeripheralKind::Keyboard, request(0x05, 1, 0), 0, {0}},
        {"mode of the mouse's profile 2", PeripheralKind::Mouse, request(0x05, 2, 256), 0, {0, 3}},
        {"past the settings area", PeripheralKind::MousePad, request(0x05, 8, 316), 0xFF, {}},
        {"status of a wired pad",
         PeripheralKind::MousePad,
         request(0x1A, 6, 0),
         0,
         {100, 2, 0, 0, 0, 0}},
        {"status past its end", PeripheralKind::Keyboard, request(0x1A, 6, 1), 0xFF, {}},
        {"a pad has no key table", PeripheralKind::MousePad, request(0x07, 24, 0), 0xFF, {}},
        {"a keyboard has no recoil memory",
         PeripheralKind::Keyboard,
         request(0x17, 4, 0, {1, 2, 3, 4}),
         0xFF,
         {}},
        {"unknown command", PeripheralKind::Keyboard, request(0x42, 0, 0), 0xFF, {}},
        {"length over 56", PeripheralKind::Keyboard, request(0x05, 57, 0), 0xFF, {}},
        {"link query by cable", PeripheralKind::Mouse, request(0xAA, 0, 0), 0, {0xFF}},
        {"last macro bytes", PeripheralKind::Keyboard, request(0x15, 2, 4094, {1, 2}), 0, {}},
        {"past the macro memory",
         PeripheralKind::Keyboard,
         request(0x15, 2, 4095, {1, 2}),
         0xFF,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new device for each case keeps the accepted macro write from reaching the cases after
        // it.
        Firmware firmware(c.kind);
        const auto result = firmware.handle(c.in);
        const Report& reply = result.reply;
        EXPECT_EQ(reply[0], 4);
        // Command, length and offset are echoed in refusals too.
        EXPECT_TRUE(std::equal(reply.begin() + 3, reply.begin() + 7, c.in.begin() + 3));
        EXPECT_EQ(reply[7], c.status);
        // Compares only as many bytes as the case lists, so an empty list says nothing about the
        // reply's data.
        EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), reply.begin() + 8));
        // Sealing a copy again must give the same bytes, which proves the checksum without
        // repeating its formula here.
        Report resealed = reply;
        sealReport(resealed);
        EXPECT_EQ(resealed, reply) << "reply checksum";
    }
}

TEST(Firmware, BadChecksumIsRefusedAndChangesNothing) {
    Firmware firmware(PeripheralKind::Keyboard);
    Report in = request(0x06, 2, 65, {9, 9});
    in[1] ^= 1;
    const auto result = firmware.handle(in);
    EXPECT_EQ(result.reply[3], 0x06);
    EXPECT_EQ(result.reply[7], 0xFF);
    EXPECT_FALSE(result.changed);
    // Offset 65 is byte 1 of settings block 1, which starts at 64; 2 is its factory value, not the
    // 9 that was sent.
    EXPECT_EQ(firmware.settingsBlock(1)[1], 2);
    EXPECT_EQ(firmware.checksumErrors(), 1u);
    // A refused report counts as a checksum error but not as a request of its command.
    EXPECT_EQ(firmware.requestCount(0x06), 0u);
}

TEST(Firmware, DeviceInfoWriteKeepsOnlyTheLinkState) {
    Firmware firmware(PeripheralKind::Keyboard);
    // The filler 0x55 differs from the factory bytes checked below, so byte 5 still reading 132
    // shows that it was dropped while byte 7 was taken.
    std::vector<uint8_t> block(34, 0x55);
    block[7] = 1;
    const auto result = firmware.handle(request(0x04, 34, 0, block));
    EXPECT_EQ(result.reply[7], 0);
    EXPECT_TRUE(result.changed);
    const auto info = firmware.region(Region::Info);
    EXPECT_EQ(info[7], 1);
    EXPECT_EQ(info[5], 132);
    // A shorter write is refused even though it starts at 0 and lies inside the block.
    EXPECT_EQ(firmware.handle(request(0x04, 20, 0, block)).reply[7], 0xFF);
}

TEST(Firmware, AFrameIsShownWhenItsLastLedArrives) {
    Firmware firmware(PeripheralKind::Mouse);  // 15 LEDs: 45 bytes
    std::vector<uint8_t> first(24, 0x11);
    std::vector<uint8_t> rest(21, 0x22);
    firmware.handle(request(0x12, 24, 0, first));
    EXPECT_EQ(firmware.framesShown(), 0u);
    // Completing a frame counts it as shown but does not report a change, unlike the device info
    // write.
    EXPECT_FALSE(firmware.handle(request(0x12, 21, 24, rest)).changed);
    EXPECT_EQ(firmware.framesShown(), 1u);
    const auto frame = firmware.region(Region::Frame);
    ASSERT_EQ(frame.size(), 45u);
    // Bytes 23 and 24 straddle the seam between the two chunks, so a chunk stored at the wrong
    // offset shows here.
    EXPECT_EQ(frame[23], 0x11);
    EXPECT_EQ(frame[24], 0x22);
    // The cable sends 3 x N = 48 bytes in one chunk; that shows too.
    firmware.handle(request(0x12, 48, 0, std::vector<uint8_t>(48, 0x33)));
    EXPECT_EQ(firmware.framesShown(), 2u);
}

TEST(Firmware, ProfileButtonStoresItsNibble) {
    Firmware keyboard(PeripheralKind::Keyboard);
    EXPECT_TRUE(keyboard.selectProfileWithNibble(3, 5));
    EXPECT_EQ(keyboard.activeProfile(), 3);
    // The nibble's place depends on the kind: byte 17 of the profile's block on a keyboard, byte
    // 12 on a mouse.
    EXPECT_EQ(keyboard.settingsBlock(3)[17], 5);
    Firmware mouse(PeripheralKind::Mouse);
    EXPECT_TRUE(mouse.selectProfileWithNibble(4, 2));
    EXPECT_EQ(mouse.settingsBlock(4)[12], 2);
    // A refused profile number leaves the earlier choice active.
    EXPECT_FALSE(mouse.selectProfile(5));
    EXPECT_EQ(mouse.activeProfile(), 4);
}

TEST(FirmwareState, RoundTripAndRejection) {
    Firmware written(PeripheralKind::Keyboard);
    // These writes move the memories away from their factory contents; without them the comparison
    // would pass even if loading did nothing.
    written.handle(request(0x06, 3, 64, {7, 8, 9}));
    written.handle(request(0x15, 4, 100, {0xAA, 0x55, 1, 2}));
    written.handle(request(0x09, 3, 0, {0x70, 0x01, 0x00}));
    const std::string text = saveFirmwareState(written);

    Firmware restored(PeripheralKind::Keyboard);
    std::string error;
    ASSERT_TRUE(loadFirmwareState(restored, text, error)) << error;
    for (Region r : {Region::Settings, Region::Macros, Region::KeyTable, Region::Info}) {
        const auto a = written.region(r);
        const auto b = restored.region(r);
        EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()));
    }

    struct Bad {
        const char* name;
        std::string text;
    };
    std::string shortened = text;
    // Cuts two characters from the start of the settings value. Both edits find their place by
    // label, so they depend on the saved text keeping "settings " and "macros ".
    shortened.replace(shortened.find("settings ") + 9, 2, "");
    std::string notHex = text;
    notHex[notHex.find("macros ") + 7] = 'g';
    const Bad bad[] = {
        {"another kind", saveFirmwareState(Firmware(PeripheralKind::Mouse))},
        {"a short memory", shortened},
        {"bad hex", notHex},
        {"empty", ""},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.name);
        Firmware target(PeripheralKind::Keyboard);
        // 0x42 is neither the factory value 2 nor the 8 in the saved keyboard text, so a reset or
        // a partly applied load of that text would show in this byte.
        target.handle(request(0x06, 1, 65, {0x42}));
        EXPECT_FALSE(loadFirmwareState(target, b.text, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(target.settingsBlock(1)[1], 0x42) << "left untouched";
    }
}

}  // namespace
}  // namespace halvex::emulator
