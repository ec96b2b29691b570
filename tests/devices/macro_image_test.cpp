/*
 * Checks the byte image built from a list of macros: a 16-byte header, a two-byte offset per
 * macro, then for each macro a four-byte step count and four bytes per step. Numbers are stored
 * low byte first.
 */
#include "devices/macro_image.h"

#include <gtest/gtest.h>

namespace halvex::devices {
namespace {

using macro::MacroEvent;

// The size is 16 + 4 + (4 + 12) + (4 + 4) = 44, or 0x2C in the header. A step holds its time, then
// a byte with 0x80 set for a press: 300 becomes 2C 01, and a press of kind 10 becomes 8A.
TEST(MacroImage, TwoMacrosLayOutAsDocumented) {
    const std::vector<std::vector<MacroEvent>> macros = {
        {{true, 4, 1, 10}, {false, 4, 1, 20}, {true, 5, 10, 300}},
        {{false, 2, 9, 0}},
    };
    EXPECT_EQ(MacroImageSize(macros), 44u);
    const auto image = BuildMacroImage(macros);
    const std::vector<uint8_t> expected = {
        0xAA, 0x55, 0x2C, 0x00, 0x02, 0x00, 0,    0,
        0,    0,    0,    0,    0,    0,    0,    0,  // header
        0x14, 0x00, 0x24, 0x00,                       // offsets 20, 36
        0x03, 0x00, 0x00, 0x00,                       // 3 steps
        0x0A, 0x00, 0x81, 0x04, 0x14, 0x00, 0x01, 0x04,
        0x2C, 0x01, 0x8A, 0x05, 0x01, 0x00, 0x00, 0x00,  // 1 step
        0x00, 0x00, 0x09, 0x02,
    };
    EXPECT_EQ(image, expected);
}

TEST(MacroImage, EmptyMacroStillTakesItsRecord) {
    const std::vector<std::vector<MacroEvent>> macros = {{}, {{true, 1, 1, 1}}};
    const auto image = BuildMacroImage(macros);
    ASSERT_EQ(image.size(), 16u + 4 + 4 + 8);
    EXPECT_EQ(image[16], 20);  // first record right after the offsets
    EXPECT_EQ(image[18], 24);  // the empty record is 4 bytes long
    EXPECT_EQ(image[20], 0);
}

// Past the capacity the result is the overrun divided by 4, rounded down, plus one: 12 bytes give
// 4, and 1 byte gives 1.
TEST(MacroImage, ExcessCountsFourByteSteps) {
    struct Case {
        size_t total;
        size_t capacity;
        int excess;
    };
    for (const Case c : {Case{140, 128, 4}, Case{128, 128, 0}, Case{129, 128, 1}, Case{132, 128, 2},
                         Case{44, 0, 12}}) {
        EXPECT_EQ(MacroImageExcess(c.total, c.capacity), c.excess)
            << c.total << " in " << c.capacity;
    }
}

// The steps alone take 65600 bytes, more than 16 bits can hold; an empty image signals the
// refusal.
TEST(MacroImage, ImageTooLargeForItsSizeFieldIsRefused) {
    const std::vector<std::vector<MacroEvent>> macros(1, std::vector<MacroEvent>(16400));
    EXPECT_GT(MacroImageSize(macros), 0xFFFFu);
    EXPECT_TRUE(BuildMacroImage(macros).empty());
}

}  // namespace
}  // namespace halvex::devices
