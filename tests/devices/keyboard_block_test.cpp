/*
 * Converts between the keyboard's raw settings block and the values the program works with, using
 * plain byte arrays and no device. A block is read into values, and a write starts from the block
 * last read, so bytes the program does not interpret survive. Both directions share one mode list
 * and take the current mode, which is needed when the stored code does not identify a mode. The
 * later tests build on the mode and sleep conversions checked first.
 */
#include "devices/keyboard_block.h"

#include <gtest/gtest.h>

#include <vector>

namespace halvex::devices {
namespace {

// A mode list whose codes differ from the positions, so mix-ups show.
const std::vector<int> kCodes = {0, 5, 2, 9, 29, 30, 7};

TEST(KeyboardBlock, ModeCodesMapBothWays) {
    struct Case {
        int mode;
        uint8_t code;
    };
    // Mode 1 is looked up as code 5. Modes 4 and 5 have codes 29 and 30, which both go out as the
    // host-driven code, and 40 lies past the seven-entry list, so it passes through.
    for (const Case c : {Case{1, 5}, Case{3, 9}, Case{4, kHostDrivenCode}, Case{5, kHostDrivenCode},
                         Case{40, 40}}) {
        EXPECT_EQ(ModeToCode(c.mode, kCodes), c.code) << "mode " << c.mode;
    }
    EXPECT_EQ(CodeToMode(9, kCodes, 0), 3);
    EXPECT_EQ(CodeToMode(7, kCodes, 0), 6);
    // Unknown codes stay as they are; the host-driven code keeps the current mode.
    EXPECT_EQ(CodeToMode(0x33, kCodes, 2), 0x33);
    EXPECT_EQ(CodeToMode(kHostDrivenCode, kCodes, 5), 5);
}

TEST(KeyboardBlock, SleepOptions) {
    struct Case {
        uint16_t seconds;
        int option;
    };
    // Times without an option of their own, here 3600 and 0, fall back to option 4, the one for
    // 0xFFFF.
    for (const Case c : {Case{60, 0}, Case{180, 1}, Case{300, 2}, Case{1800, 3}, Case{0xFFFF, 4},
                         Case{3600, 4}, Case{0, 4}}) {
        EXPECT_EQ(SleepOption(c.seconds), c.option) << c.seconds;
    }
    // Starts at a value no option yields, so the 0xFFFF below must come from the call.
    uint16_t seconds = 1;
    EXPECT_TRUE(SleepSeconds(4, seconds));
    EXPECT_EQ(seconds, 0xFFFF);
    EXPECT_FALSE(SleepSeconds(5, seconds));
    EXPECT_FALSE(SleepSeconds(-1, seconds));
}

KeyboardBlock sampleBlock() {
    KeyboardBlock b{};
    for (size_t i = 0; i < b.size(); ++i) {
        b[i] = static_cast<uint8_t>(0xC0 + i);  // marks bytes nobody interprets
    }
    b[block::kMode] = 9;
    b[block::kBrightness] = 3;
    b[block::kSpeed] = 1;
    b[block::kDirection] = 1;
    b[block::kMultiColour] = 0;
    b[block::kRed] = 0x11;
    b[block::kGreen] = 0x22;
    b[block::kBlue] = 0x33;
    b[block::kLampMode] = 2;
    b[block::kWinLock] = 1;
    // Low byte first: 0x0E10 is 3600.
    b[block::kSleep] = 0x10;  // 3600 s: no option of its own
    b[block::kSleep + 1] = 0x0E;
    b[block::kCustomPage] = 4;
    b[block::kSixKeyRollover] = 1;
    b[block::kPollingRate] = 3;
    b[block::kPollingRate24G] = 2;
    b[block::kWFlag] = 1;
    return b;
}

TEST(KeyboardBlock, ReadTakesEveryField) {
    const auto v = ReadKeyboardBlock(sampleBlock(), kCodes, 0);
    EXPECT_EQ(v.mode, 3);
    EXPECT_EQ(v.brightness, 3);
    // 4 minus the stored 1.
    EXPECT_EQ(v.speed, 3);  // stored inverted
    EXPECT_EQ(v.direction, 1);
    EXPECT_EQ(v.red, 0x11);
    EXPECT_EQ(v.green, 0x22);
    EXPECT_EQ(v.blue, 0x33);
    EXPECT_EQ(v.lampMode, 2);
    EXPECT_EQ(v.customPage, 4);
    EXPECT_EQ(v.winLock, 1);
    EXPECT_EQ(v.sleep, kSleepNever);
    EXPECT_EQ(v.sixKeyRollover, 1);
    EXPECT_EQ(v.pollingRate, 3);
    EXPECT_EQ(v.pollingRate24G, 2);
    EXPECT_EQ(v.wFlag, 1);
}

TEST(KeyboardBlock, WriteKeepsUnknownBytesAndRewritesTheRest) {
    const KeyboardBlock last = sampleBlock();
    auto v = ReadKeyboardBlock(last, kCodes, 0);
    v.speed = 3;
    const KeyboardBlock out = BuildKeyboardBlock(last, v, kCodes, 0);
    KeyboardBlock expected = last;
    // These two held filler in the sample; a write zeroes them whatever was read.
    expected[block::kActiveProfile] = 0;
    expected[block::kCleared] = 0;
    expected[block::kSleep] = 0xFF;  // "never" goes out as FF FF
    expected[block::kSleep + 1] = 0xFF;
    EXPECT_EQ(out, expected);
    EXPECT_EQ(out[block::kSpeed], 1);
    // The nibble is carried over from the last block.
    EXPECT_EQ(out[block::kProfileNibble], last[block::kProfileNibble]);
}

TEST(KeyboardBlock, OddValuesFromEitherSide) {
    KeyboardBlock b{};
    // Out-of-range speeds become 0 in both directions, instead of 4 - 9 wrapping in a byte.
    b[block::kSpeed] = 9;  // not a speed the keyboard should hold
    EXPECT_EQ(ReadKeyboardBlock(b, kCodes, 0).speed, 0);

    KeyboardBlockValues v;
    v.speed = 7;
    v.sleep = 9;  // no such option: the sleep bytes stay as read
    b[block::kSleep] = 0x2C;
    b[block::kSleep + 1] = 0x01;
    const auto out = BuildKeyboardBlock(b, v, kCodes, 0);
    EXPECT_EQ(out[block::kSpeed], 0);
    EXPECT_EQ(out[block::kSleep], 0x2C);
    EXPECT_EQ(out[block::kSleep + 1], 0x01);
    // 0x012C is 300 seconds, so the untouched bytes still read as option 2.
    EXPECT_EQ(ReadKeyboardBlock(out, kCodes, 0).sleep, 2);
}

TEST(KeyboardBlock, HostDrivenModesGoOutAsFE) {
    KeyboardBlockValues v;
    v.mode = 4;  // code 29
    const auto out = BuildKeyboardBlock(KeyboardBlock{}, v, kCodes, 0);
    EXPECT_EQ(out[block::kMode], kHostDrivenCode);
    // Read back, the program keeps the host-driven mode it holds.
    EXPECT_EQ(ReadKeyboardBlock(out, kCodes, 4).mode, 4);
}

}  // namespace
}  // namespace halvex::devices
