// The headset's bytes: the colour frame's twelve reports and the settings block's mode
// and speed conversions.
#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "devices/headset_block.h"

namespace halvex::devices {
namespace {

using lighting::KeyColour;

TEST(HeadsetColourFrame, ReportsComeInTheHeadsetsOrderWithTheirHeaders) {
    const std::vector<std::pair<uint8_t, uint8_t>> order = {
        {0x22, 0xAA}, {0x22, 0xAD}, {0x44, 0xAA}, {0x44, 0xAD}, {0x22, 0xAB}, {0x22, 0xAE},
        {0x44, 0xAB}, {0x44, 0xAE}, {0x22, 0xAC}, {0x22, 0xAF}, {0x44, 0xAC}, {0x44, 0xAF},
    };
    std::array<KeyColour, kHeadsetLeds> leds{};
    for (size_t i = 0; i < leds.size(); ++i) {
        leds[i] = {static_cast<uint8_t>(10 + i), static_cast<uint8_t>(100 + i),
                   static_cast<uint8_t>(200 + i), 0xFF};
    }
    const HeadsetFrame frame = HeadsetColourFrame(leds);
    for (size_t r = 0; r < frame.size(); ++r) {
        SCOPED_TRACE(r);
        const HeadsetReport& report = frame[r];
        EXPECT_EQ(report[0], 0xFF);
        EXPECT_EQ(report[1], order[r].first);
        EXPECT_EQ(report[2], order[r].second);
        EXPECT_EQ(report[3], 0);
        for (size_t b = 11; b < report.size(); ++b) {
            EXPECT_EQ(report[b], 0) << "byte " << b;
        }
        // Which channel and half, from the header: the values are the LEDs' own.
        const size_t channel = (report[2] - 0xAA) % 3;
        const bool second = report[2] >= 0xAD;
        const uint8_t base = channel == 0 ? 10 : channel == 1 ? 100 : 200;
        const size_t firstLed = second ? 7 : 0;
        const size_t count = second ? 6 : 7;
        for (size_t i = 0; i < count; ++i) {
            EXPECT_EQ(report[4 + i],
                      HeadsetChannel(static_cast<uint8_t>(base + firstLed + i), 0xFF))
                << "LED " << firstLed + i;
        }
        // The second half keeps the seventh LED of the first in byte 10.
        if (second) {
            EXPECT_EQ(report[10], frame[r - 1][10]);
            EXPECT_EQ(report[10], HeadsetChannel(static_cast<uint8_t>(base + 6), 0xFF));
        }
    }
}

TEST(HeadsetColourFrame, ChannelsAreScaledByTheFactorAndCapped) {
    struct Case {
        uint8_t channel;
        uint8_t factor;
        uint8_t sent;
    };
    for (const Case c : {Case{255, 255, 247}, Case{255, 135, 134}, Case{200, 255, 199},
                         Case{255, 0, 0}, Case{0, 255, 0}, Case{248, 255, 247}}) {
        EXPECT_EQ(HeadsetChannel(c.channel, c.factor), c.sent)
            << int{c.channel} << " at " << int{c.factor};
    }
    // A red LED 0 at full brightness: red reports carry 247, green and blue nothing.
    std::array<KeyColour, 1> red = {KeyColour{255, 0, 0, 255}};
    const HeadsetFrame frame = HeadsetColourFrame(red);
    EXPECT_EQ(frame[0][4], 247);
    EXPECT_EQ(frame[4][4], 0);
    EXPECT_EQ(frame[8][4], 0);
    // LEDs the list does not have are dark.
    EXPECT_EQ(frame[0][5], 0);
    EXPECT_EQ(frame[1][4], 0);
    // Unscaled (another program's colours), as they are but for the cap.
    std::array<KeyColour, 2> exact = {KeyColour{200, 64, 250, 100}, KeyColour{1, 2, 3, 0}};
    const HeadsetFrame unscaled = HeadsetColourFrame(exact, false);
    EXPECT_EQ(unscaled[0][4], 200);
    EXPECT_EQ(unscaled[4][4], 64);
    EXPECT_EQ(unscaled[8][4], 247);
    EXPECT_EQ(unscaled[0][5], 1);
    EXPECT_EQ(unscaled[4][5], 2);
    EXPECT_EQ(unscaled[8][5], 3);
}

TEST(HeadsetBlock, ModeAndSpeedConvertBothWaysAndTheRestStays) {
    const std::array<int, 9> codes = {0x10, 0x01, 0x02, 0x03, 0x04, 0x20, 0x11, 0x12, 0x00};
    HeadsetBlock kept{};
    for (size_t i = 0; i < kept.size(); ++i) {
        kept[i] = static_cast<uint8_t>(0x40 + i);
    }
    kept[blocklight::kMode] = 6;
    kept[blocklight::kSpeed] = 3;
    const HeadsetBlock wire = HeadsetBlockToWire(kept, codes);
    EXPECT_EQ(wire[blocklight::kMode], 0x11);
    EXPECT_EQ(wire[blocklight::kSpeed], 1);
    for (size_t i : {0u, 2u, 4u, 5u, 6u, 7u, 8u, 20u}) {
        EXPECT_EQ(wire[i], kept[i]) << i;
    }
    // Writing twice sends the same block: the kept copy is not changed by a write.
    EXPECT_EQ(HeadsetBlockToWire(kept, codes), wire);

    std::array<uint8_t, kHeadsetReadSize> read{};
    std::copy(wire.begin(), wire.end(), read.begin());
    EXPECT_EQ(HeadsetBlockFromWire(read, {}, codes), kept);

    // An unknown code is left as it came; the host-driven code keeps the previous mode;
    // a short read keeps everything.
    read[blocklight::kMode] = 0x77;
    EXPECT_EQ(HeadsetBlockFromWire(read, kept, codes)[blocklight::kMode], 0x77);
    read[blocklight::kMode] = kHostDrivenCode;
    EXPECT_EQ(HeadsetBlockFromWire(read, kept, codes)[blocklight::kMode], 6);
    EXPECT_EQ(HeadsetBlockFromWire(std::span(read).first(20), kept, codes), kept);
}

}  // namespace
}  // namespace halvex::devices
