#include "devices/mousepad_block.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace halvex::devices {
namespace {

// The pad's own codes for its modes, in list order, made unlike their positions so that
// a mix-up of code and position shows.
const std::vector<int> kPadCodes = {10, 11, 12, 13, 14, 15, 16, 17, 18};

// A 64-byte read whose bytes past the lighting are all different.
std::vector<uint8_t> readOf(uint8_t code, uint8_t storedSpeed) {
    std::vector<uint8_t> read(kMousePadReadSize);
    std::iota(read.begin(), read.end(), uint8_t{0x40});
    read[padblock::kActiveProfile] = 2;
    read[padblock::kMode] = code;
    read[padblock::kSpeed] = storedSpeed;
    return read;
}

TEST(MousePadBlock, SpeedAndModeBetweenThePadAndTheKeptCopy) {
    struct Case {
        uint8_t code;         // byte 1 on the pad
        uint8_t storedSpeed;  // byte 3 on the pad
        uint8_t mode;         // kept: the mode's place in the list
        uint8_t speed;        // kept: 0-4, 4 the fastest
        uint8_t sentSpeed;    // byte 3 of what goes back
    };
    for (const Case c : {
             Case{12, 0, 2, 4, 0},  // 0 on the pad is the fastest, and it goes back as 0
             Case{12, 4, 2, 0, 4}, Case{10, 1, 0, 3, 1}, Case{18, 3, 8, 1, 3},
             Case{12, 9, 2, 0, 4},  // out of range: the slowest, sent as such
         }) {
        SCOPED_TRACE("code " + std::to_string(c.code) + " speed byte " +
                     std::to_string(c.storedSpeed));
        const auto read = readOf(c.code, c.storedSpeed);
        const MousePadBlock kept = PadBlockFromWire(read, kPadCodes, 0);
        EXPECT_EQ(kept[padblock::kMode], c.mode);
        EXPECT_EQ(kept[padblock::kSpeed], c.speed);

        const MousePadBlock sent = PadBlockToWire(kept, kPadCodes);
        EXPECT_EQ(sent[padblock::kMode], c.code);
        EXPECT_EQ(sent[padblock::kSpeed], c.sentSpeed);
        // Every other byte of the first 21 goes back as the pad sent it; nothing after.
        for (size_t at = 0; at < kMousePadBlockSize; ++at) {
            if (at != padblock::kMode && at != padblock::kSpeed) {
                EXPECT_EQ(sent[at], read[at]) << "byte " << at;
                EXPECT_EQ(kept[at], read[at]) << "byte " << at;
            }
        }
    }
}

TEST(MousePadBlock, UnknownCodesAndShortReads) {
    // A code not in the list is kept as the mode; the host-driven code keeps the mode the
    // pad was in.
    EXPECT_EQ(PadBlockFromWire(readOf(0x33, 2), kPadCodes, 5)[padblock::kMode], 0x33);
    EXPECT_EQ(PadBlockFromWire(readOf(kHostDrivenCode, 2), kPadCodes, 5)[padblock::kMode], 5);
    // A read that fell short gives nothing of it.
    const auto read = readOf(12, 0);
    EXPECT_EQ(PadBlockFromWire(std::span(read).first(kMousePadBlockSize - 1), kPadCodes, 0),
              MousePadBlock{});
    // 21 bytes are enough.
    EXPECT_EQ(
        PadBlockFromWire(std::span(read).first(kMousePadBlockSize), kPadCodes, 0)[padblock::kSpeed],
        4);
}

TEST(MousePadBlock, ProfileLightingGoesOverTheKeptCopyButTheDirection) {
    MousePadBlock kept = PadBlockFromWire(readOf(12, 1), kPadCodes, 0);
    const MousePadBlock before = kept;
    TakeBlockLighting(kept, BlockLighting{7, 3, 4, 0, 1, 0x11, 0x22, 0x33});
    const MousePadBlock expectedLighting = [&] {
        MousePadBlock b = before;
        b[padblock::kMode] = 7;
        b[padblock::kBrightness] = 3;
        b[padblock::kSpeed] = 4;
        b[padblock::kMultiColour] = 1;
        b[padblock::kRed] = 0x11;
        b[padblock::kGreen] = 0x22;
        b[padblock::kBlue] = 0x33;
        return b;
    }();
    EXPECT_EQ(kept, expectedLighting);
    const MousePadBlock sent = PadBlockToWire(kept, kPadCodes);
    EXPECT_EQ(sent[padblock::kMode], 17);
    EXPECT_EQ(sent[padblock::kSpeed], 0);
    EXPECT_EQ(sent[padblock::kDirection], before[padblock::kDirection]);
}

}  // namespace
}  // namespace halvex::devices
