#include "platform/hid_descriptor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace halvex::platform::test_descriptors {

// Shared with the randomized test as mutation seeds.
extern const std::vector<uint8_t> kBootKeyboard;
// A const at namespace scope has internal linkage in C++ unless an earlier declaration says
// extern. These declarations therefore have to stay ahead of the definitions, or another
// translation unit that refers to the tables would fail to link.
extern const std::vector<uint8_t> kMouse;
extern const std::vector<uint8_t> kGamingKeyboard;

// clang-format off
const std::vector<uint8_t> kBootKeyboard = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01,              // Generic Desktop / Keyboard, application
    0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7,              //   modifiers E0..E7
    0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08,
    0x81, 0x02,                                      //   8 variable bits
    0x95, 0x01, 0x75, 0x08, 0x81, 0x01,              //   reserved byte
    0x95, 0x05, 0x75, 0x01, 0x05, 0x08, 0x19, 0x01,
    0x29, 0x05, 0x91, 0x02,                          //   5 LEDs
    0x95, 0x01, 0x75, 0x03, 0x91, 0x01,              //   LED padding
    0x95, 0x06, 0x75, 0x08, 0x15, 0x00, 0x25, 0x65,
    0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00,  //   6 key slots
    0xC0,
};

// Input bits add up to 5 + 3 + 16 + 16 + 8 + 8 = 56, which is 7 bytes after the id byte. Global
// items persist from one main item to the next: the pan field sets no size or logical range of its
// own and takes 8 bits and -127..127 from the wheel, so editing the wheel's items changes pan too.
const std::vector<uint8_t> kMouse = {
    0x05, 0x01, 0x09, 0x02, 0xA1, 0x01,              // Generic Desktop / Mouse, application
    0x09, 0x01, 0xA1, 0x00,                          //   pointer, physical
    0x05, 0x09, 0x19, 0x01, 0x29, 0x05, 0x15, 0x00,
    0x25, 0x01, 0x95, 0x05, 0x75, 0x01, 0x81, 0x02,  //     5 buttons
    0x95, 0x01, 0x75, 0x03, 0x81, 0x01,              //     padding
    0x05, 0x01, 0x16, 0x01, 0x80, 0x26, 0xFF, 0x7F,
    0x75, 0x10, 0x95, 0x02, 0x09, 0x30, 0x09, 0x31,
    0x81, 0x06,                                      //     X, Y: 16-bit relative
    0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x01,
    0x09, 0x38, 0x81, 0x06,                          //     wheel
    0x05, 0x0C, 0x0A, 0x38, 0x02, 0x95, 0x01,
    0x81, 0x06,                                      //     AC pan
    0xC0, 0xC0,
};

const std::vector<uint8_t> kGamingKeyboard = {
    0x05, 0x01, 0x09, 0x80, 0xA1, 0x01, 0x85, 0x01,  // System Control, id 1
    0x19, 0x81, 0x29, 0x83, 0x15, 0x00, 0x25, 0x01,
    0x75, 0x01, 0x95, 0x03, 0x81, 0x02,              //   power, sleep, wake
    0x95, 0x05, 0x81, 0x01,                          //   padding
    0xC0,
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x85, 0x02,  // Keyboard, id 2
    0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00,
    0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02,  //   modifiers
    0x19, 0x00, 0x29, 0x77, 0x95, 0x78, 0x81, 0x02,  //   120-key bitmap
    0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x95, 0x05,
    0x91, 0x02,                                      //   5 LEDs
    0x95, 0x03, 0x91, 0x01,                          //   LED padding
    0xC0,
    0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x03,  // Consumer Control, id 3
    0x19, 0x00, 0x2A, 0xFF, 0x7F, 0x15, 0x00,
    0x26, 0xFF, 0x7F, 0x75, 0x10, 0x95, 0x01,
    0x81, 0x00,                                      //   one 16-bit slot
    0xC0,
    0x06, 0x1C, 0xFF, 0x09, 0x92, 0xA1, 0x01,        // vendor page, id 4
    0x85, 0x04, 0x09, 0x01, 0x15, 0x00, 0x26, 0xFF,
    0x00, 0x75, 0x08, 0x95, 0x3F, 0x81, 0x02,        //   63 bytes in
    0x09, 0x01, 0x91, 0x02,                          //   63 bytes out
    0xC0,
};
// clang-format on

}  // namespace halvex::platform::test_descriptors

namespace halvex::platform {
namespace {

using namespace test_descriptors;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr auto kIn = HidReportType::Input;
constexpr auto kOut = HidReportType::Output;
constexpr auto kFeat = HidReportType::Feature;

// EXPECT_TRUE is used because gtest's ASSERT macros need a function that returns void. A failed
// parse is recorded with the parser's message, but the test carries on with whatever out holds, so
// indexing into the collections depends on the parse having succeeded.
HidReportDescriptor parseOk(const std::vector<uint8_t>& bytes) {
    HidReportDescriptor out;
    std::string error;
    EXPECT_TRUE(parseReportDescriptor(bytes, out, &error)) << error;
    return out;
}

// Usages on in a report, with capacity for every one of them.
std::vector<uint16_t> usagesOn(const HidCollectionInfo& info, HidReportType type, uint16_t page,
                               const std::vector<uint8_t>& report) {
    std::vector<uint16_t> usages(256);
    // The count goes in as the capacity of the buffer and comes back as the number of usages
    // written, which the resize below relies on. The longest list possible for the descriptors
    // decoded through this helper is the gaming keyboard's 128, so 256 entries leave room.
    uint32_t count = static_cast<uint32_t>(usages.size());
    const HidStatus status = info.getUsages(type, page, report, usages.data(), count);
    EXPECT_EQ(status, HidStatus::Success);
    usages.resize(count);
    return usages;
}

// Wraps value items in an application collection.
std::vector<uint8_t> inCollection(const std::vector<uint8_t>& body) {
    // The prefix selects page 0xFF00 and usage 1, then opens an application collection. Opening it
    // consumes the usage, so the body starts with an empty usage list. The page stays in force,
    // which is why bodies that set no page have their usages looked up on 0xFF00.
    std::vector<uint8_t> bytes = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01};
    bytes.insert(bytes.end(), body.begin(), body.end());
    bytes.push_back(0xC0);
    return bytes;
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> pieces) {
    std::vector<uint8_t> bytes;
    for (const auto& piece : pieces) {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    }
    return bytes;
}

// Appends a short item with four data bytes in little-endian order. The low two bits of prefix
// must be 3, the HID size code for four bytes; with another code the parser would take part of the
// value for further items. The unsigned cast keeps the shifts on the plain bit pattern: -2 is
// appended as FE FF FF FF.
void put32(std::vector<uint8_t>& bytes, uint8_t prefix, int32_t value) {
    const auto raw = static_cast<uint32_t>(value);
    bytes.insert(bytes.end(), {prefix, static_cast<uint8_t>(raw), static_cast<uint8_t>(raw >> 8),
                               static_cast<uint8_t>(raw >> 16), static_cast<uint8_t>(raw >> 24)});
}

TEST(HidDescriptorBootKeyboard, CapsAndLayout) {
    const auto desc = parseOk(kBootKeyboard);
    ASSERT_EQ(desc.collections.size(), 1u);
    const HidCollectionInfo& kb = desc.collections[0];
    EXPECT_EQ(kb.usagePage(), 0x01);
    EXPECT_EQ(kb.usage(), 0x06);
    EXPECT_FALSE(kb.usesReportIds());
    // 8 modifier bits, 8 reserved bits and 6 x 8 slot bits make 64 bits, so 8 bytes plus the id
    // byte. Output has 5 + 3 bits, so 1 + 1. The id byte is counted although this descriptor
    // declares no ids, but a report type without fields has length 0, not 1.
    EXPECT_EQ(kb.caps().inputReportByteLength, 9);
    EXPECT_EQ(kb.caps().outputReportByteLength, 2);
    EXPECT_EQ(kb.caps().featureReportByteLength, 0);
    // One-bit variable fields and array fields count as buttons, wider variable fields as values.
    // The reserved byte and the LED padding are constant fields: they move the bit position on but
    // produce no cap, which leaves the modifiers and the key array.
    EXPECT_EQ(kb.caps().numberInputButtonCaps, 2);
    EXPECT_EQ(kb.caps().numberInputValueCaps, 0);
    EXPECT_EQ(kb.caps().numberOutputButtonCaps, 1);
    // Without declared ids the fields belong to report 0. A report type that has no fields does
    // not own even that one.
    EXPECT_TRUE(kb.ownsReport(kIn, 0));
    EXPECT_TRUE(kb.ownsReport(kOut, 0));
    EXPECT_FALSE(kb.ownsReport(kFeat, 0));

    const auto& in = kb.buttonCaps(kIn);
    ASSERT_EQ(in.size(), 2u);
    EXPECT_FALSE(in[0].isArray);
    EXPECT_TRUE(in[0].isRange);
    EXPECT_EQ(in[0].usagePage, 0x07);
    EXPECT_EQ(in[0].usageMin, 0xE0);
    EXPECT_EQ(in[0].usageMax, 0xE7);
    EXPECT_EQ(in[0].bitPosition, 0u);
    EXPECT_EQ(in[0].reportCount, 8);
    EXPECT_TRUE(in[1].isArray);
    EXPECT_EQ(in[1].usageMin, 0x00);
    EXPECT_EQ(in[1].usageMax, 0x65);
    EXPECT_EQ(in[1].bitPosition, 16u);  // after the reserved byte
    EXPECT_EQ(in[1].bitSize, 8);
    EXPECT_EQ(in[1].reportCount, 6);
    EXPECT_EQ(in[1].logicalMax, 0x65);

    const auto& leds = kb.buttonCaps(kOut);
    ASSERT_EQ(leds.size(), 1u);
    EXPECT_EQ(leds[0].usagePage, 0x08);
    EXPECT_EQ(leds[0].usageMin, 1);
    EXPECT_EQ(leds[0].usageMax, 5);

    // All 8 modifier bits can be on while all 6 slots are filled, hence 14. Page 0 in the next
    // call lifts the page filter. The LED page gives 0 for input because its usages sit in the
    // output report.
    EXPECT_EQ(kb.maxUsageListLength(kIn, 0x07), 14u);
    EXPECT_EQ(kb.maxUsageListLength(kIn, 0), 14u);
    EXPECT_EQ(kb.maxUsageListLength(kIn, 0x08), 0u);
    EXPECT_EQ(kb.maxUsageListLength(kOut, 0x08), 5u);
}

TEST(HidDescriptorBootKeyboard, DecodesModifiersKeysAndLeds) {
    const auto desc = parseOk(kBootKeyboard);
    const HidCollectionInfo& kb = desc.collections[0];
    // Left shift + left GUI, reserved byte set, keys A and B; empty slots hold 0.
    const std::vector<uint8_t> keys = {0x00, 0x22, 0xFF, 0x04, 0x00, 0x05, 0x00, 0x00, 0x00};
    // 0x22 has bits 1 and 5 set, giving 0xE0 + 1 and 0xE0 + 5. ElementsAre is order-sensitive, so
    // this also fixes the result order: fields as they lie in the report, modifiers before key
    // slots, not sorted by usage.
    EXPECT_THAT(usagesOn(kb, kIn, 0x07, keys), ElementsAre(0xE1, 0xE5, 0x04, 0x05));
    // Num lock and scroll lock; the padding bits carry nothing.
    EXPECT_THAT(usagesOn(kb, kOut, 0x08, {0x00, 0xE5}), ElementsAre(1, 3));
    // Values past the logical maximum are no key.
    EXPECT_THAT(usagesOn(kb, kIn, 0x07, {0x00, 0x00, 0x00, 0x66, 0xFF, 0x65, 0, 0, 0}),
                ElementsAre(0x65));
}

TEST(HidDescriptorMouse, CapsAndValues) {
    const auto desc = parseOk(kMouse);
    ASSERT_EQ(desc.collections.size(), 1u);
    const HidCollectionInfo& mouse = desc.collections[0];
    EXPECT_EQ(mouse.usagePage(), 0x01);
    EXPECT_EQ(mouse.usage(), 0x02);
    EXPECT_EQ(mouse.caps().inputReportByteLength, 8);
    EXPECT_EQ(mouse.caps().outputReportByteLength, 0);
    EXPECT_EQ(mouse.caps().numberInputButtonCaps, 1);
    // This has to be an ASSERT, because the loop below indexes the caps by the four expected rows
    // and would read past the end of a shorter list.
    ASSERT_EQ(mouse.caps().numberInputValueCaps, 4);

    struct Expected {
        uint16_t page;
        uint16_t usage;
        uint32_t bitPosition;
        uint16_t bitSize;
        int32_t logicalMin;
        int32_t logicalMax;
    };
    // Each bit position is the previous one plus its size: 5 button bits and 3 padding bits put X
    // at 8, then 8 + 16 = 24, 24 + 16 = 40 and 40 + 8 = 48. X and Y come from one main item with
    // two separate usages, which yields two caps of one field each rather than a range.
    const Expected expected[] = {
        {0x01, 0x30, 8, 16, -32767, 32767},
        {0x01, 0x31, 24, 16, -32767, 32767},
        {0x01, 0x38, 40, 8, -127, 127},
        {0x0C, 0x238, 48, 8, -127, 127},
    };
    const auto& values = mouse.valueCaps(kIn);
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(values[i].usagePage, expected[i].page);
        EXPECT_EQ(values[i].usageMin, expected[i].usage);
        EXPECT_EQ(values[i].usageMax, expected[i].usage);
        EXPECT_FALSE(values[i].isRange);
        // The main item data 0x06 has bit 2 set, which marks a field as relative in HID.
        EXPECT_FALSE(values[i].isAbsolute);
        EXPECT_EQ(values[i].bitPosition, expected[i].bitPosition);
        EXPECT_EQ(values[i].bitSize, expected[i].bitSize);
        EXPECT_EQ(values[i].reportCount, 1);
        EXPECT_EQ(values[i].logicalMin, expected[i].logicalMin);
        EXPECT_EQ(values[i].logicalMax, expected[i].logicalMax);
    }
}

TEST(HidDescriptorMouse, DecodesReport) {
    const auto desc = parseOk(kMouse);
    const HidCollectionInfo& mouse = desc.collections[0];
    // Buttons 1, 3, 5 with the padding bits set; X -5, Y 300, wheel -1, pan 2.
    const std::vector<uint8_t> report = {0x00, 0xF5, 0xFB, 0xFF, 0x2C, 0x01, 0xFF, 0x02};
    EXPECT_THAT(usagesOn(mouse, kIn, 0x09, report), ElementsAre(1, 3, 5));

    uint32_t raw = 0;
    EXPECT_EQ(mouse.getUsageValue(kIn, 0x01, 0x30, report, raw), HidStatus::Success);
    // The raw value is the field's bits without sign extension: bytes FB FF read little-endian
    // give 0xFFFB, although the logical range is signed.
    EXPECT_EQ(raw, 0xFFFBu);
    EXPECT_EQ(mouse.getUsageValue(kIn, 0x0C, 0x238, report, raw), HidStatus::Success);
    EXPECT_EQ(raw, 2u);

    int32_t scaled = 0;
    EXPECT_EQ(mouse.getScaledUsageValue(kIn, 0x01, 0x30, report, scaled), HidStatus::Success);
    // Scaling sign-extends because the logical minimum is negative: 0xFFFB - 0x10000 = -5. The
    // descriptor declares no physical range, so the logical value is returned unchanged.
    EXPECT_EQ(scaled, -5);
    EXPECT_EQ(mouse.getScaledUsageValue(kIn, 0x01, 0x31, report, scaled), HidStatus::Success);
    EXPECT_EQ(scaled, 300);
    EXPECT_EQ(mouse.getScaledUsageValue(kIn, 0x01, 0x38, report, scaled), HidStatus::Success);
    EXPECT_EQ(scaled, -1);
    // The pan usage lives on the consumer page only.
    EXPECT_EQ(mouse.getUsageValue(kIn, 0x01, 0x238, report, raw), HidStatus::UsageNotFound);
}

TEST(HidDescriptorGamingKeyboard, CollectionsAndReportIds) {
    const auto desc = parseOk(kGamingKeyboard);
    ASSERT_EQ(desc.collections.size(), 4u);
    struct Expected {
        uint16_t page;
        uint16_t usage;
        uint8_t id;
        uint16_t inLength;
        uint16_t outLength;
    };
    // Lengths follow from the bits under each id: 3 + 5 bits give 1 + 1, 8 + 120 bits give 16 + 1,
    // one 16-bit slot gives 2 + 1 and 63 bytes give 63 + 1. An output length of 0 marks a
    // collection without output fields and also drives the ownership check below.
    const Expected expected[] = {
        {0x01, 0x80, 1, 2, 0},
        {0x01, 0x06, 2, 17, 2},
        {0x0C, 0x01, 3, 3, 0},
        {0xFF1C, 0x92, 4, 64, 64},
    };
    for (size_t c = 0; c < desc.collections.size(); ++c) {
        SCOPED_TRACE(c);
        const HidCollectionInfo& info = desc.collections[c];
        EXPECT_EQ(info.usagePage(), expected[c].page);
        EXPECT_EQ(info.usage(), expected[c].usage);
        EXPECT_TRUE(info.usesReportIds());
        EXPECT_EQ(info.caps().inputReportByteLength, expected[c].inLength);
        EXPECT_EQ(info.caps().outputReportByteLength, expected[c].outLength);
        EXPECT_EQ(info.caps().featureReportByteLength, 0);
        // The range covers the four declared ids and one neighbour on either side. Id 0 must not
        // be owned once a descriptor uses ids. The id is streamed as int because a uint8_t would
        // print as a character.
        for (uint8_t id = 0; id <= 5; ++id) {
            EXPECT_EQ(info.ownsReport(kIn, id), id == expected[c].id) << int{id};
            EXPECT_EQ(info.ownsReport(kOut, id), id == expected[c].id && expected[c].outLength > 0)
                << int{id};
            EXPECT_FALSE(info.ownsReport(kFeat, id));
        }
        for (const auto& cap : info.buttonCaps(kIn)) {
            EXPECT_EQ(cap.reportId, expected[c].id);
        }
        for (const auto& cap : info.valueCaps(kIn)) {
            EXPECT_EQ(cap.reportId, expected[c].id);
        }
    }
}

TEST(HidDescriptorGamingKeyboard, DecodesEachCollection) {
    const auto desc = parseOk(kGamingKeyboard);
    ASSERT_EQ(desc.collections.size(), 4u);
    const HidCollectionInfo& system = desc.collections[0];
    const HidCollectionInfo& keyboard = desc.collections[1];
    const HidCollectionInfo& consumer = desc.collections[2];
    const HidCollectionInfo& vendor = desc.collections[3];

    // 0xFA has bit 1 set, which is 0x81 + 1 = 0x82. Its bits 3 to 7 are set as well but fall into
    // the constant padding, so they must not show up.
    EXPECT_THAT(usagesOn(system, kIn, 0x01, {0x01, 0xFA}), ElementsAre(0x82));

    // The key bitmap starts at byte 2, so a usage is (byte - 2) * 8 + bit. Byte 7 with bit 4 gives
    // 5 * 8 + 4 = 0x2C, and byte 16 with bit 7 gives 14 * 8 + 7 = 0x77.
    std::vector<uint8_t> keys(17, 0);
    keys[0] = 0x02;
    keys[1] = 0x01;   // left control
    keys[2] = 0x10;   // usage 0x04
    keys[7] = 0x10;   // usage 0x2C
    keys[16] = 0x80;  // usage 0x77, the last bit
    EXPECT_THAT(usagesOn(keyboard, kIn, 0x07, keys), ElementsAre(0xE0, 0x04, 0x2C, 0x77));
    // 8 modifier bits plus the 120 bits of the bitmap. The bit for usage 0 counts towards this
    // upper bound.
    EXPECT_EQ(keyboard.maxUsageListLength(kIn, 0x07), 128u);

    // Slots are little-endian, so 01 04 is 0x0401. The logical range and the usage range both
    // start at 0, which makes slot value and usage the same number. In the next check the slot
    // holds 0, which lies inside the logical range but maps to usage 0, and that is not reported.
    EXPECT_THAT(usagesOn(consumer, kIn, 0x0C, {0x03, 0x01, 0x04}), ElementsAre(0x0401));
    EXPECT_THAT(usagesOn(consumer, kIn, 0x0C, {0x03, 0x00, 0x00}), IsEmpty());
    EXPECT_THAT(usagesOn(consumer, kIn, 0x0C, {0x03, 0xFF, 0x7F}), ElementsAre(0x7FFF));
    EXPECT_THAT(usagesOn(consumer, kIn, 0x0C, {0x03, 0x00, 0x80}), IsEmpty());  // out of range
    EXPECT_EQ(consumer.maxUsageListLength(kIn, 0x0C), 1u);

    // The id byte decides which collection's report it is.
    uint16_t usage = 0;
    uint32_t count = 1;
    EXPECT_EQ(consumer.getUsages(kIn, 0x0C, std::vector<uint8_t>{0x02, 0x01, 0x04}, &usage, count),
              HidStatus::IncompatibleReportId);
    // A failing call sets the count to 0, so a caller that ignores the status does not walk stale
    // entries.
    EXPECT_EQ(count, 0u);

    std::vector<uint8_t> in(64, 0);
    in[0] = 0x04;
    in[1] = 0xAB;
    in[63] = 0xCD;
    uint32_t raw = 0;
    EXPECT_EQ(vendor.getUsageValue(kIn, 0xFF1C, 0x01, in, raw), HidStatus::Success);
    // One usage covers all 63 fields here, and getUsageValue returns the first of them. The 0xCD
    // in the last byte therefore has no effect; the remaining fields show up in the cap's
    // reportCount alone.
    EXPECT_EQ(raw, 0xABu);
    ASSERT_EQ(vendor.valueCaps(kIn).size(), 1u);
    EXPECT_EQ(vendor.valueCaps(kIn)[0].reportCount, 63);
    ASSERT_EQ(vendor.valueCaps(kOut).size(), 1u);
    // Input and output keep separate bit counters, so the output field starts at 0 although 504
    // input bits were declared under the same id before it.
    EXPECT_EQ(vendor.valueCaps(kOut)[0].bitPosition, 0u);
    EXPECT_EQ(vendor.valueCaps(kOut)[0].reportCount, 63);
}

TEST(HidDescriptorValues, UsageRangeIsOneCap) {
    const auto desc = parseOk(inCollection({0x19, 0x10, 0x29, 0x12, 0x15, 0x00, 0x26, 0xFF, 0x00,
                                            0x75, 0x08, 0x95, 0x03, 0x81, 0x02}));
    const HidCollectionInfo& info = desc.collections[0];
    // A usage range that matches its fields stays together as one cap with a field count of 3,
    // instead of being split into three caps as separately listed usages would be.
    ASSERT_EQ(info.valueCaps(kIn).size(), 1u);
    const HidValueCaps& cap = info.valueCaps(kIn)[0];
    EXPECT_TRUE(cap.isRange);
    EXPECT_EQ(cap.usageMin, 0x10);
    EXPECT_EQ(cap.usageMax, 0x12);
    EXPECT_EQ(cap.reportCount, 3);

    const std::vector<uint8_t> report = {0x00, 7, 8, 9};
    for (uint16_t usage = 0x10; usage <= 0x12; ++usage) {
        uint32_t raw = 0;
        EXPECT_EQ(info.getUsageValue(kIn, 0xFF00, usage, report, raw), HidStatus::Success);
        // The offset of a usage within the range selects the field: 0x12 is offset 2, so it reads
        // the third data byte, 7 + 2 = 9.
        EXPECT_EQ(raw, 7u + usage - 0x10);
    }
    uint32_t raw = 0;
    EXPECT_EQ(info.getUsageValue(kIn, 0xFF00, 0x13, report, raw), HidStatus::UsageNotFound);
}

TEST(HidDescriptorValues, UsageListAssignment) {
    struct Case {
        const char* name;
        std::vector<uint8_t> usages;  // local items before a 4 x 8-bit input
        // One row per cap: usageMin, usageMax, isRange, reportCount, bitPosition.
        std::vector<std::vector<uint32_t>> caps;
    };
    // Fields take usages from the list in order, and the last usage repeats when the list runs
    // out. For the range 0x30..0x31 over four fields, fields 0 and 1 form the range cap, and 0x31
    // then covers fields 2 and 3 as a second cap at bit 16. A list that is too long is cut
    // instead: 0x30..0x3F ends at 0x33.
    const Case cases[] = {
        {"last usage repeats",
         {0x09, 0x30, 0x09, 0x31},
         {{0x30, 0x30, 0, 1, 0}, {0x31, 0x31, 0, 3, 8}}},
        {"range longer than fields", {0x19, 0x30, 0x29, 0x3F}, {{0x30, 0x33, 1, 4, 0}}},
        {"range then repeat of its end",
         {0x19, 0x30, 0x29, 0x31},
         {{0x30, 0x31, 1, 2, 0}, {0x31, 0x31, 0, 2, 16}}},
        {"single, range, single",
         {0x09, 0x01, 0x19, 0x10, 0x29, 0x11, 0x09, 0x20},
         {{0x01, 0x01, 0, 1, 0}, {0x10, 0x11, 1, 2, 8}, {0x20, 0x20, 0, 1, 24}}},
        {"extra usages unused",
         {0x09, 1, 0x09, 2, 0x09, 3, 0x09, 4, 0x09, 5},
         {{1, 1, 0, 1, 0}, {2, 2, 0, 1, 8}, {3, 3, 0, 1, 16}, {4, 4, 0, 1, 24}}},
        {"no usage, no cap", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> body = c.usages;
        // These items follow the usages under test: logical range 0..255, 8-bit size, count 4 and
        // a variable input. The main item comes last because it is what consumes the usage list.
        body.insert(body.end(), {0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x04, 0x81, 0x02});
        const auto desc = parseOk(inCollection(body));
        ASSERT_EQ(desc.collections.size(), 1u);
        const auto& caps = desc.collections[0].valueCaps(kIn);
        // The check must stop the test on a mismatch, since the loop uses the same index for the
        // parsed caps and the expected rows.
        ASSERT_EQ(caps.size(), c.caps.size());
        for (size_t i = 0; i < caps.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(caps[i].usageMin, c.caps[i][0]);
            EXPECT_EQ(caps[i].usageMax, c.caps[i][1]);
            EXPECT_EQ(caps[i].isRange, c.caps[i][2] != 0);
            EXPECT_EQ(caps[i].reportCount, c.caps[i][3]);
            EXPECT_EQ(caps[i].bitPosition, c.caps[i][4]);
        }
        // Four data bytes plus the id byte, whatever the usages were. Fields without a usage
        // produce no cap but still take up their space in the report.
        EXPECT_EQ(desc.collections[0].caps().inputReportByteLength, 5);
    }

    // A repeated usage answers with its first field.
    const auto desc = parseOk(inCollection({0x09, 0x30, 0x09, 0x31, 0x15, 0x00, 0x26, 0xFF, 0x00,
                                            0x75, 0x08, 0x95, 0x04, 0x81, 0x02}));
    uint32_t raw = 0;
    EXPECT_EQ(desc.collections[0].getUsageValue(kIn, 0xFF00, 0x31,
                                                std::vector<uint8_t>{0, 1, 2, 3, 4}, raw),
              HidStatus::Success);
    // Usage 0x31 covers fields 1 to 3, which are bytes 2 to 4. Field 1 is the first of them and
    // holds 2.
    EXPECT_EQ(raw, 2u);
}

TEST(HidDescriptorButtons, VariableBitsRepeatLastUsage) {
    // Range 1..3 over 5 one-bit fields: bits 3 and 4 both report button 3.
    const auto desc =
        parseOk(inCollection({0x05, 0x09, 0x19, 0x01, 0x29, 0x03, 0x15, 0x00, 0x25, 0x01, 0x75,
                              0x01, 0x95, 0x05, 0x81, 0x06, 0x75, 0x03, 0x95, 0x01, 0x81, 0x01}));
    const HidCollectionInfo& info = desc.collections[0];
    // One cap for the range, covering all five fields.
    ASSERT_EQ(info.buttonCaps(kIn).size(), 1u);
    EXPECT_FALSE(info.buttonCaps(kIn)[0].isAbsolute);
    EXPECT_EQ(info.buttonCaps(kIn)[0].bitField, 0x06);
    EXPECT_EQ(info.buttonCaps(kIn)[0].usageMax, 3);
    EXPECT_EQ(info.buttonCaps(kIn)[0].reportCount, 5);
    EXPECT_EQ(info.maxUsageListLength(kIn, 0x09), 5u);
    EXPECT_THAT(usagesOn(info, kIn, 0x09, {0x00, 0x19}), ElementsAre(1, 3, 3));
}

TEST(HidDescriptorButtons, ArrayIndexesWalkTheUsageList) {
    // Two 8-bit slots, logical 1..6 over [Consumer 0xE9 (extended), 0xEA (extended),
    // Generic Desktop 0x81..0x83, Keyboard 0x04].
    const auto desc = parseOk(inCollection({
        0x05, 0x01, 0x0B, 0xE9, 0x00, 0x0C, 0x00, 0x0B, 0xEA, 0x00, 0x0C, 0x00, 0x19, 0x81, 0x29,
        0x83, 0x05, 0x07, 0x09, 0x04, 0x15, 0x01, 0x25, 0x06, 0x75, 0x08, 0x95, 0x02, 0x81, 0x00,
    }));
    const HidCollectionInfo& info = desc.collections[0];
    const auto& caps = info.buttonCaps(kIn);
    ASSERT_EQ(caps.size(), 4u);
    // Listed the other way round from the descriptor.
    const uint16_t pages[] = {0x07, 0x01, 0x0C, 0x0C};
    for (size_t i = 0; i < caps.size(); ++i) {
        EXPECT_EQ(caps[i].usagePage, pages[i]);
        EXPECT_TRUE(caps[i].isArray);
        EXPECT_EQ(caps[i].bitPosition, 0u);
        EXPECT_EQ(caps[i].reportCount, 2);
    }
    EXPECT_TRUE(caps[1].isRange);

    struct Case {
        uint8_t slot0;
        uint8_t slot1;
        uint16_t page;
        std::vector<uint16_t> usages;
    };
    const Case cases[] = {
        {1, 2, 0x0C, {0xE9, 0xEA}},
        {3, 5, 0x01, {0x81, 0x83}},
        {6, 4, 0x07, {0x04}},
        {6, 1, 0, {0x04, 0xE9}},
        {0, 7, 0, {}},
        {4, 4, 0x01, {0x82, 0x82}},
        {2, 0xFF, 0x0C, {0xEA}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << int{c.slot0} << "," << int{c.slot1} << " page " << c.page);
        EXPECT_THAT(usagesOn(info, kIn, c.page, {0x00, c.slot0, c.slot1}),
                    ElementsAreArray(c.usages));
    }
    // A slot holds one usage whatever the page filter, and the field counts once.
    EXPECT_EQ(info.maxUsageListLength(kIn, 0), 2u);
    EXPECT_EQ(info.maxUsageListLength(kIn, 0x01), 2u);
    EXPECT_EQ(info.maxUsageListLength(kIn, 0x09), 0u);
}

// The button caps a descriptor gives, one line each: page and usage (or range), variable or
// array, alias mark, report id, first bit, fields, link collection and its usage.
std::vector<std::string> buttonCapLines(const HidCollectionInfo& info, HidReportType type) {
    std::vector<std::string> lines;
    for (const HidButtonCaps& c : info.buttonCaps(type)) {
        char usage[32];
        if (c.isRange) {
            std::snprintf(usage, sizeof usage, "%02x:%x-%x", c.usagePage, c.usageMin, c.usageMax);
        } else {
            std::snprintf(usage, sizeof usage, "%02x:%x", c.usagePage, c.usageMin);
        }
        char line[128];
        std::snprintf(line, sizeof line, "%s %s%s id%u @%u x%u link%u=%02x:%x", usage,
                      c.isArray ? "array" : "var", c.isAlias ? " alias" : "", unsigned{c.reportId},
                      unsigned{c.bitPosition}, unsigned{c.reportCount}, unsigned{c.linkCollection},
                      unsigned{c.linkUsagePage}, unsigned{c.linkUsage});
        lines.emplace_back(line);
    }
    return lines;
}

// How Windows' HID parser groups usages into button caps, as its documentation of button
// capability arrays and usage aliases gives it: a cap per usage or usage range of a main
// item (never merged, never split by report or collection, as each main item has one
// report id and sits in one collection), the last usage answering for
// buttons past the list within its own cap, usages past the buttons dropped, a delimiter
// set's usages as aliases of one button (the others first in reverse order and marked, the
// preferred first usage last), ranges never aliased, and an array's caps in the reverse order
// of its usages. Each row is a descriptor written for one rule, with the documented caps.
TEST(HidDescriptorButtons, CapsFollowTheDocumentedGroupingRules) {
    // Button page, logical 0..1, one-bit fields.
    const std::vector<uint8_t> bits = {0x05, 0x09, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01};
    const auto variable = [&](std::vector<uint8_t> usages, uint8_t count) {
        std::vector<uint8_t> body = bits;
        body.insert(body.end(), usages.begin(), usages.end());
        body.insert(body.end(), {0x95, count, 0x81, 0x02});
        return inCollection(body);
    };
    const struct {
        const char* rule;
        std::vector<uint8_t> descriptor;
        HidReportType type;
        std::vector<std::string> caps;
    } cases[] = {
        {"a usage range is one cap",
         variable({0x19, 0x01, 0x29, 0x03}, 3),
         kIn,
         {"09:1-3 var id0 @0 x3 link0=ff00:1"}},
        {"a list of usages is one cap each, even in a run",
         variable({0x09, 1, 0x09, 2, 0x09, 3}, 3),
         kIn,
         {"09:1 var id0 @0 x1 link0=ff00:1", "09:2 var id0 @1 x1 link0=ff00:1",
          "09:3 var id0 @2 x1 link0=ff00:1"}},
        {"buttons past a range take its last usage in the range's cap (a mouse: 3 of 5)",
         variable({0x19, 0x01, 0x29, 0x03}, 5),
         kIn,
         {"09:1-3 var id0 @0 x5 link0=ff00:1"}},
        {"buttons past a list take its last usage in that usage's cap",
         variable({0x09, 1, 0x09, 2}, 4),
         kIn,
         {"09:1 var id0 @0 x1 link0=ff00:1", "09:2 var id0 @1 x3 link0=ff00:1"}},
        {"usages past the buttons are dropped",
         variable({0x09, 1, 0x09, 2, 0x09, 3}, 2),
         kIn,
         {"09:1 var id0 @0 x1 link0=ff00:1", "09:2 var id0 @1 x1 link0=ff00:1"}},
        {"a range past the buttons is cut",
         variable({0x19, 0x01, 0x29, 0x08}, 3),
         kIn,
         {"09:1-3 var id0 @0 x3 link0=ff00:1"}},
        {"a new cap per main item",
         inCollection(concat({bits,
                              {0x19, 0x01, 0x29, 0x03, 0x95, 0x03, 0x81, 0x02},  //
                              {0x19, 0x01, 0x29, 0x03, 0x81, 0x02}})),
         kIn,
         {"09:1-3 var id0 @0 x3 link0=ff00:1", "09:1-3 var id0 @3 x3 link0=ff00:1"}},
        {"a new cap per report id",
         inCollection(concat({bits,
                              {0x95, 0x01, 0x85, 0x01, 0x09, 0x04, 0x81, 0x02},  //
                              {0x85, 0x02, 0x09, 0x04, 0x81, 0x02}})),
         kIn,
         {"09:4 var id1 @0 x1 link0=ff00:1", "09:4 var id2 @0 x1 link0=ff00:1"}},
        {"a new cap per link collection, numbered in descriptor order",
         inCollection(
             concat({bits,
                     {0x95, 0x02, 0x09, 0x30, 0xA1, 0x02, 0x19, 0x01, 0x29, 0x02, 0x81, 0x02, 0xC0},
                     {0x09, 0x31, 0xA1, 0x02, 0x19, 0x01, 0x29, 0x02, 0x81, 0x02},
                     {0x09, 0x32, 0xA1, 0x00, 0x09, 0x05, 0x81, 0x02, 0xC0, 0xC0}})),
         kIn,
         {"09:1-2 var id0 @0 x2 link1=09:30", "09:1-2 var id0 @2 x2 link2=09:31",
          "09:5 var id0 @4 x2 link3=09:32"}},
        {"a delimiter set names one button: aliases first, reversed",
         variable({0xA9, 0x01, 0x09, 0x05, 0x09, 0x06, 0x09, 0x07, 0xA9, 0x00, 0x09, 0x02}, 2),
         kIn,
         {"09:7 var alias id0 @0 x1 link0=ff00:1", "09:6 var alias id0 @0 x1 link0=ff00:1",
          "09:5 var id0 @0 x1 link0=ff00:1", "09:2 var id0 @1 x1 link0=ff00:1"}},
        {"each delimiter set is one button of the list",
         variable(
             {0xA9, 0x01, 0x09, 0x01, 0xA9, 0x00, 0xA9, 0x01, 0x09, 0x07, 0xA9, 0x00, 0x09, 0x02},
             2),
         kIn,
         {"09:1 var id0 @0 x1 link0=ff00:1", "09:7 var id0 @1 x1 link0=ff00:1"}},
        {"a range is never aliased",
         variable({0xA9, 0x01, 0x19, 0x01, 0x29, 0x02, 0x09, 0x09, 0xA9, 0x00}, 2),
         kIn,
         {"09:1-2 var id0 @0 x2 link0=ff00:1"}},
        {"a feature button with a second name (a headset's) is two caps",
         inCollection(concat({bits,
                              {0x85, 0x05, 0x95, 0x01, 0xA9, 0x01, 0x09, 0x20, 0x05, 0x0C, 0x09,
                               0xE2, 0xA9, 0x00, 0xB1, 0x02}})),
         kFeat,
         {"0c:e2 var alias id5 @0 x1 link0=ff00:1", "09:20 var id5 @0 x1 link0=ff00:1"}},
        {"an array's caps come in the reverse order of its usages",
         inCollection({0x05, 0x09, 0x09, 0x04, 0x19, 0x10, 0x29, 0x12, 0x09, 0x20,
                       0x15, 0x01, 0x25, 0x05, 0x75, 0x08, 0x95, 0x02, 0x81, 0x00}),
         kIn,
         {"09:20 array id0 @0 x2 link0=ff00:1", "09:10-12 array id0 @0 x2 link0=ff00:1",
          "09:4 array id0 @0 x2 link0=ff00:1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        const auto desc = parseOk(c.descriptor);
        ASSERT_EQ(desc.collections.size(), 1u);
        EXPECT_EQ(buttonCapLines(desc.collections[0], c.type), c.caps);
    }
}

// A button with aliases is told by its preferred usage, once.
TEST(HidDescriptorButtons, AnAliasedButtonReportsItsPreferredUsage) {
    const auto desc = parseOk(inCollection({0x05, 0x09, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0xA9,
                                            0x01, 0x09, 0x05, 0x09, 0x06, 0xA9, 0x00, 0x09, 0x02,
                                            0x95, 0x02, 0x81, 0x02, 0x95, 0x06, 0x81, 0x01}));
    const HidCollectionInfo& info = desc.collections[0];
    EXPECT_THAT(usagesOn(info, kIn, 0x09, {0x00, 0x03}), ElementsAre(5, 2));
    EXPECT_THAT(usagesOn(info, kIn, 0x09, {0x00, 0x01}), ElementsAre(5));
    EXPECT_EQ(info.maxUsageListLength(kIn, 0x09), 2u);
    EXPECT_EQ(info.caps().numberInputButtonCaps, 3);
    EXPECT_EQ(info.caps().inputReportByteLength, 2);
}

TEST(HidDescriptorButtons, ArrayWithNegativeLogicalMinimum) {
    // Logical -1..2 over buttons 1..4: the slot holds a signed index.
    const auto desc = parseOk(inCollection({0x05, 0x09, 0x19, 0x01, 0x29, 0x04, 0x15, 0xFF, 0x25,
                                            0x02, 0x75, 0x08, 0x95, 0x03, 0x81, 0x00}));
    const HidCollectionInfo& info = desc.collections[0];
    // The entry is the slot value minus -1: 0xFF is -1 and gives entry 0, button 1; 0x02 gives
    // entry 3, button 4. 0x80 is -128 and lies below the range. An unsigned reading would place
    // 0xFF above the maximum and lose button 1.
    EXPECT_THAT(usagesOn(info, kIn, 0x09, {0x00, 0xFF, 0x02, 0x80}), ElementsAre(1, 4));
    // Here 0 is a real index, entry 1 or button 2, and not an empty slot. 3 is just above the
    // range, and 0xFE, which is -2, just below it.
    EXPECT_THAT(usagesOn(info, kIn, 0x09, {0x00, 0x00, 0x03, 0xFE}), ElementsAre(2));
}

TEST(HidDescriptorQueries, GetUsagesCapacity) {
    const auto desc = parseOk(kMouse);
    const HidCollectionInfo& mouse = desc.collections[0];
    const std::vector<uint8_t> report = {0x00, 0x1F, 0, 0, 0, 0, 0, 0};

    // The array starts out zeroed so that the check after the short call can show that entries
    // beyond the given capacity are left alone.
    uint16_t usages[5] = {};
    uint32_t count = 2;
    EXPECT_EQ(mouse.getUsages(kIn, 0x09, report, usages, count), HidStatus::BufferTooSmall);
    // When the buffer is too small, the count is the number of usages written and not the number
    // needed. A caller that wants to size its buffer in advance has to ask maxUsageListLength.
    EXPECT_EQ(count, 2u);
    EXPECT_THAT(usages, ElementsAre(1, 2, 0, 0, 0));

    count = 5;
    EXPECT_EQ(mouse.getUsages(kIn, 0x09, report, usages, count), HidStatus::Success);
    EXPECT_THAT(usages, ElementsAre(1, 2, 3, 4, 5));

    count = 4;
    // A null buffer is treated as having no room, whatever capacity is passed with it: nothing is
    // written and the count comes back as 0.
    EXPECT_EQ(mouse.getUsages(kIn, 0x09, report, nullptr, count), HidStatus::BufferTooSmall);
    EXPECT_EQ(count, 0u);

    // Nothing on fits in no room at all.
    count = 0;
    EXPECT_EQ(mouse.getUsages(kIn, 0x09, std::vector<uint8_t>(8, 0), nullptr, count),
              HidStatus::Success);
    EXPECT_EQ(count, 0u);

    // A page with no buttons in the report is not an empty list.
    count = 5;
    EXPECT_EQ(mouse.getUsages(kIn, 0x07, report, usages, count), HidStatus::UsageNotFound);
    EXPECT_EQ(count, 0u);
}

TEST(HidDescriptorQueries, RejectsBadReports) {
    const auto desc = parseOk(kGamingKeyboard);
    const HidCollectionInfo& keyboard = desc.collections[1];
    // A value outside the three report types used here. The query methods have to reject it
    // instead of using it to select a list of caps.
    const auto badType = static_cast<HidReportType>(3);
    std::vector<uint8_t> full(17, 0);
    full[0] = 0x02;

    struct Case {
        const char* name;
        HidReportType type;
        std::vector<uint8_t> report;
        HidStatus status;
    };
    // The cases also pin down the order of the checks. The 3-byte report with id 3 is too short
    // for this collection, yet the answer is IncompatibleReportId, so the id is compared before
    // the length. An empty report has no id to compare and is a length error. The feature case
    // shows that owning id 2 for input does not mean owning it for other report types.
    const Case cases[] = {
        {"bad type", badType, full, HidStatus::InvalidReportType},
        {"empty", kIn, {}, HidStatus::InvalidReportLength},
        {"id only", kIn, {0x02}, HidStatus::InvalidReportLength},
        {"one byte short", kIn, std::vector<uint8_t>(full.begin(), full.end() - 1),
         HidStatus::InvalidReportLength},
        {"other collection's id", kIn, {0x03, 0x01, 0x04}, HidStatus::IncompatibleReportId},
        {"id 0", kIn, std::vector<uint8_t>(17, 0), HidStatus::IncompatibleReportId},
        {"feature not owned", kFeat, full, HidStatus::IncompatibleReportId},
        {"full", kIn, full, HidStatus::Success},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint16_t usages[16];
        // Starting at 16 makes it visible that a failed call resets the count.
        uint32_t count = 16;
        EXPECT_EQ(keyboard.getUsages(c.type, 0x07, c.report, usages, count), c.status);
        if (c.status != HidStatus::Success) {
            EXPECT_EQ(count, 0u);
        }
    }

    const HidCollectionInfo& vendor = desc.collections[3];
    std::vector<uint8_t> in(64, 0);
    in[0] = 0x04;
    uint32_t raw = 0;
    int32_t scaled = 0;
    EXPECT_EQ(vendor.getUsageValue(badType, 0xFF1C, 1, in, raw), HidStatus::InvalidReportType);
    // The vendor report is 64 bytes long, so 63 is one short. The report is refused although the
    // requested usage sits in byte 1 and would be readable.
    EXPECT_EQ(vendor.getUsageValue(kIn, 0xFF1C, 1, std::span(in).first(63), raw),
              HidStatus::InvalidReportLength);
    EXPECT_EQ(vendor.getScaledUsageValue(kIn, 0xFF1C, 1, std::span(in).first(1), scaled),
              HidStatus::InvalidReportLength);
    in[0] = 0x03;
    EXPECT_EQ(vendor.getUsageValue(kIn, 0xFF1C, 1, in, raw), HidStatus::IncompatibleReportId);
    // Calls that return no status answer an unknown report type with nothing: a bound of 0, empty
    // cap lists and no ownership.
    EXPECT_EQ(vendor.maxUsageListLength(badType, 0), 0u);
    EXPECT_THAT(vendor.buttonCaps(badType), IsEmpty());
    EXPECT_THAT(vendor.valueCaps(badType), IsEmpty());
    EXPECT_FALSE(vendor.ownsReport(badType, 4));
}

// One absolute value field with the given ranges, read back from `raw`.
struct ScaleCase {
    const char* name;
    int32_t logicalMin;
    int32_t logicalMax;
    int32_t physicalMin;
    int32_t physicalMax;
    // Field width in bits; raw must fit into it, because the raw value is later compared without a
    // mask.
    uint8_t bits;
    bool hasNull;
    uint32_t raw;
    HidStatus status;
    // Compared when status is Success; in the failure rows the 0 is just a filler.
    int32_t scaled;
};

TEST(HidDescriptorValues, Scaling) {
    // The expected result is physicalMin + (value - logicalMin) * physical span / logical span,
    // without the fraction. 128 * 100 / 255 is 50.2 and gives 50. 0xCE is -50 as a signed byte, so
    // (-50 + 100) * 2000 / 200 = 500 and -1000 + 500 = -500. A physical range of 0..0 means that
    // none is set, and the logical value passes through. With 32-bit ranges the offset and the
    // span can each approach 2^32, so their product needs 64-bit arithmetic.
    const ScaleCase cases[] = {
        {"logical only", 0, 255, 0, 0, 8, false, 200, HidStatus::Success, 200},
        {"to physical", 0, 255, 0, 100, 8, false, 255, HidStatus::Success, 100},
        {"rounds toward min", 0, 255, 0, 100, 8, false, 128, HidStatus::Success, 50},
        {"negative logical", -127, 127, 0, 0, 8, false, 0x81, HidStatus::Success, -127},
        {"negative to physical", -100, 100, -1000, 1000, 8, false, 0xCE, HidStatus::Success, -500},
        {"sign extends 12 bits", -2048, 2047, 0, 0, 12, false, 0x800, HidStatus::Success, -2048},
        {"full 32-bit span", INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, 32, false, 0xFFFFFFFF,
         HidStatus::Success, -1},
        {"wide spans do not overflow", INT32_MIN, INT32_MAX, -1, INT32_MAX, 32, false, 0x7FFFFFFF,
         HidStatus::Success, INT32_MAX},
        {"null state", 1, 8, 0, 315, 4, true, 0, HidStatus::Null, 0},
        {"above range", 1, 8, 0, 315, 4, false, 9, HidStatus::ValueOutOfRange, 0},
        {"below range with null", 1, 8, 0, 315, 4, true, 15, HidStatus::Null, 0},
        {"empty logical range", 5, 5, 0, 10, 8, false, 5, HidStatus::BadLogPhyValues, 0},
        {"inverted physical", 0, 10, 10, 0, 8, false, 5, HidStatus::BadLogPhyValues, 0},
        {"inverted logical", 10, 0, 0, 0, 8, false, 5, HidStatus::BadLogPhyValues, 0},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> body = {0x09, 0x30};
        // The limits are written as four-byte items because a maximum in one or two bytes can be
        // read as unsigned, depending on the minimum. In four bytes the value in the table is the
        // value that the parser sees.
        put32(body, 0x17, c.logicalMin);
        put32(body, 0x27, c.logicalMax);
        put32(body, 0x37, c.physicalMin);
        put32(body, 0x47, c.physicalMax);
        // 0x02 is a variable absolute field, and 0x42 adds the null-state flag. That flag decides
        // whether an out-of-range value is answered with Null or with ValueOutOfRange.
        body.insert(body.end(), {0x75, c.bits, 0x95, 0x01, 0x81,
                                 static_cast<uint8_t>(c.hasNull ? 0x42 : 0x02)});
        const auto desc = parseOk(inCollection(body));
        ASSERT_EQ(desc.collections.size(), 1u);
        std::vector<uint8_t> report = {
            0x00, static_cast<uint8_t>(c.raw), static_cast<uint8_t>(c.raw >> 8),
            static_cast<uint8_t>(c.raw >> 16), static_cast<uint8_t>(c.raw >> 24)};
        // The buffer was filled for a 32-bit field and is cut to the length that the descriptor
        // asks for. A 12-bit field needs 2 data bytes, so 3 bytes remain. The dropped bytes are
        // zero because raw fits into the field.
        report.resize(desc.collections[0].caps().inputReportByteLength);
        // No case expects this value, so a successful call that leaves the result unwritten fails
        // the comparison.
        int32_t scaled = 12345;
        EXPECT_EQ(desc.collections[0].getScaledUsageValue(kIn, 0xFF00, 0x30, report, scaled),
                  c.status);
        if (c.status == HidStatus::Success) {
            EXPECT_EQ(scaled, c.scaled);
        }
        uint32_t raw = 0;
        EXPECT_EQ(desc.collections[0].getUsageValue(kIn, 0xFF00, 0x30, report, raw),
                  HidStatus::Success);
        // Reading the raw value ignores the logical and physical ranges, so it succeeds for the
        // rows in which scaling is refused too.
        EXPECT_EQ(raw, c.raw);
    }
}

TEST(HidDescriptorGlobals, RangeEncodings) {
    struct Case {
        const char* name;
        std::vector<uint8_t> items;
        int32_t logicalMin;
        int32_t logicalMax;
        int32_t physicalMin;
        int32_t physicalMax;
    };
    // The minimum is read as signed. With a minimum of 0, a maximum in one or two bytes is read as
    // unsigned, so 0xFF is 255; with a negative minimum the same byte is -1. A four-byte maximum
    // stays signed. The parser accepts inverted ranges such as 0..-1, and the error surfaces when
    // a value is scaled.
    const Case cases[] = {
        {"one-byte max read unsigned", {0x15, 0x00, 0x25, 0xFF}, 0, 255, 0, 0},
        {"two-byte max", {0x15, 0x00, 0x26, 0xFF, 0x00}, 0, 255, 0, 0},
        {"two-byte max read unsigned", {0x15, 0x00, 0x26, 0xFF, 0xFF}, 0, 65535, 0, 0},
        {"signed pair", {0x15, 0x81, 0x25, 0x7F}, -127, 127, 0, 0},
        {"negative min keeps signed max", {0x15, 0xFF, 0x25, 0xFF}, -1, -1, 0, 0},
        {"four-byte max stays signed", {0x15, 0x00, 0x27, 0xFF, 0xFF, 0xFF, 0xFF}, 0, -1, 0, 0},
        {"empty data is zero", {0x14, 0x24}, 0, 0, 0, 0},
        {"physical read the same way", {0x35, 0x00, 0x45, 0xC8}, 0, 0, 0, 200},
        {"negative physical", {0x36, 0x00, 0xFF, 0x46, 0x00, 0x01}, 0, 0, -256, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> body = c.items;
        body.insert(body.end(), {0x09, 0x30, 0x75, 0x10, 0x95, 0x01, 0x81, 0x02});
        const auto desc = parseOk(inCollection(body));
        ASSERT_EQ(desc.collections.size(), 1u);
        ASSERT_EQ(desc.collections[0].valueCaps(kIn).size(), 1u);
        const HidValueCaps& cap = desc.collections[0].valueCaps(kIn)[0];
        EXPECT_EQ(cap.logicalMin, c.logicalMin);
        EXPECT_EQ(cap.logicalMax, c.logicalMax);
        EXPECT_EQ(cap.physicalMin, c.physicalMin);
        EXPECT_EQ(cap.physicalMax, c.physicalMax);
    }
}

TEST(HidDescriptorGlobals, UnitsAndExponent) {
    struct Case {
        std::vector<uint8_t> items;
        int32_t exponent;
    };
    // A value up to 0x0F is taken as a signed 4-bit number, so 0x0E is 14 - 16 = -2. The byte 0xFE
    // is -2 as well. 16 does not fit into four bits and is kept as it is, and a missing item means
    // 0.
    const Case cases[] = {
        {{0x55, 0x0E}, -2},       {{0x55, 0x03}, 3}, {{0x55, 0xFE}, -2},
        {{0x56, 0x10, 0x00}, 16}, {{}, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> body = c.items;
        body.insert(body.end(), {0x66, 0x11, 0xF0, 0x09, 0x30, 0x75, 0x10, 0x95, 0x01, 0x81, 0x02});
        const auto desc = parseOk(inCollection(body));
        ASSERT_EQ(desc.collections[0].valueCaps(kIn).size(), 1u);
        EXPECT_EQ(desc.collections[0].valueCaps(kIn)[0].unitsExponent, c.exponent);
        // The two bytes 11 F0 are read as unsigned. Sign extension would fill the upper half and
        // give 0xFFFFF011.
        EXPECT_EQ(desc.collections[0].valueCaps(kIn)[0].units, 0xF011u);
    }
}

TEST(HidDescriptorGlobals, PushAndPopRestoreState) {
    const auto desc = parseOk(inCollection({
        0x85, 0x01, 0x75, 0x08, 0x95, 0x02, 0x15, 0x00, 0x25, 0x64,
        0xA4,                                                                    // push
        0x85, 0x02, 0x75, 0x10, 0x95, 0x01, 0x05, 0x01, 0x09, 0x30, 0x81, 0x02,  // id 2, 16 bits
        0xB4,  // pop: id 1, 2 x 8 bits, page 0xFF00
        0x09, 0x40, 0x81, 0x02,
    }));
    // Caps appear in the order of their main items, so the field declared between push and pop
    // comes first. The pop must bring back the id, size, count and page together; the second field
    // sets none of them and would otherwise land in report 2 as a 16-bit field.
    const HidCollectionInfo& info = desc.collections[0];
    const auto& caps = info.valueCaps(kIn);
    ASSERT_EQ(caps.size(), 2u);
    EXPECT_EQ(caps[0].reportId, 2);
    EXPECT_EQ(caps[0].usagePage, 0x01);
    EXPECT_EQ(caps[0].bitSize, 16);
    EXPECT_EQ(caps[1].reportId, 1);
    EXPECT_EQ(caps[1].usagePage, 0xFF00);
    EXPECT_EQ(caps[1].bitSize, 8);
    EXPECT_EQ(caps[1].reportCount, 2);
    EXPECT_EQ(caps[1].logicalMax, 100);
    // Report 1 has 2 x 8 bits and report 2 has 1 x 16 bits. Each is 2 bytes plus the id, and the
    // collection reports the longest, not the sum.
    EXPECT_EQ(info.caps().inputReportByteLength, 3);
}

TEST(HidDescriptorLayout, BitPositionsFollowReportIdsAcrossCollections) {
    // Two collections write into report 1; the second one's field starts where the
    // first one's ends, and both see the whole report's length.
    const std::vector<uint8_t> bytes = {
        0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x01, 0x09, 0x01, 0x75, 0x08, 0x95, 0x01,
        0x81, 0x02, 0x85, 0x02, 0x09, 0x02, 0x95, 0x04, 0xB1, 0x02, 0xC0, 0x06, 0x00, 0xFF, 0x09,
        0x02, 0xA1, 0x01, 0x85, 0x01, 0x09, 0x03, 0x75, 0x10, 0x95, 0x01, 0x81, 0x02, 0xC0,
    };
    const auto desc = parseOk(bytes);
    ASSERT_EQ(desc.collections.size(), 2u);
    const HidCollectionInfo& first = desc.collections[0];
    const HidCollectionInfo& second = desc.collections[1];
    EXPECT_EQ(second.valueCaps(kIn)[0].bitPosition, 8u);
    // Report 1 holds 8 + 16 = 24 bits, so 3 + 1 bytes. The first collection is already closed when
    // the last 16 bits are added, which means that lengths can be settled only after the complete
    // descriptor has been read.
    EXPECT_EQ(first.caps().inputReportByteLength, 4);
    EXPECT_EQ(second.caps().inputReportByteLength, 4);
    // 4 x 8 feature bits under id 2 give 4 + 1 bytes. The second collection has no feature field,
    // so it gets 0 and does not own that report.
    EXPECT_EQ(first.caps().featureReportByteLength, 5);
    EXPECT_EQ(second.caps().featureReportByteLength, 0);
    EXPECT_TRUE(first.ownsReport(kFeat, 2));
    EXPECT_FALSE(second.ownsReport(kFeat, 2));

    uint32_t raw = 0;
    const std::vector<uint8_t> report = {0x01, 0x11, 0x34, 0x12};
    EXPECT_EQ(second.getUsageValue(kIn, 0xFF00, 0x03, report, raw), HidStatus::Success);
    EXPECT_EQ(raw, 0x1234u);
    // Sharing a report does not share its caps. Usage 0x01 is in these very bytes but belongs to
    // the first collection, so the second one does not find it.
    EXPECT_EQ(second.getUsageValue(kIn, 0xFF00, 0x01, report, raw), HidStatus::UsageNotFound);
}

TEST(HidDescriptorLayout, SameUsageInTwoReports) {
    // X in report 1 at bit 0 and in report 2 after a byte of padding; Y only in report 1.
    const auto desc = parseOk(inCollection({
        0x05, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x01, 0x85, 0x01, 0x09, 0x30,
        0x81, 0x02, 0x09, 0x31, 0x81, 0x02, 0x85, 0x02, 0x81, 0x01, 0x09, 0x30, 0x81, 0x02,
    }));
    const HidCollectionInfo& info = desc.collections[0];
    EXPECT_EQ(info.caps().inputReportByteLength, 3);
    uint32_t raw = 0;
    EXPECT_EQ(info.getUsageValue(kIn, 0x01, 0x30, std::vector<uint8_t>{0x02, 0xAA, 0xBB}, raw),
              HidStatus::Success);
    // The id byte selects which of the two X caps applies. In report 2 the padding moves X to bit
    // 8, so it is byte 2; in report 1 it is byte 1. A lookup that took the first matching usage
    // regardless of the id would return 0xAA here.
    EXPECT_EQ(raw, 0xBBu);
    EXPECT_EQ(info.getUsageValue(kIn, 0x01, 0x30, std::vector<uint8_t>{0x01, 0xAA, 0xBB}, raw),
              HidStatus::Success);
    EXPECT_EQ(raw, 0xAAu);
    // The collection owns report 2, so the id is accepted. The usage is simply absent from that
    // report, which gives UsageNotFound and not IncompatibleReportId.
    EXPECT_EQ(info.getUsageValue(kIn, 0x01, 0x31, std::vector<uint8_t>{0x02, 0xAA, 0xBB}, raw),
              HidStatus::UsageNotFound);
}

TEST(HidDescriptorLayout, CollectionTakesItsFirstUsage) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint16_t page;
        uint16_t usage;
    };
    // With several usages pending, the first one names the collection and the rest are dropped. In
    // the second row the four-byte usage supplies page 0x0C itself, overriding page 0x01. Without
    // a usage both numbers are 0, even though a page is set.
    const Case cases[] = {
        {{0x05, 0x01, 0x09, 0x02, 0x09, 0x01, 0xA1, 0x01, 0xC0}, 0x01, 0x02},
        {{0x05, 0x01, 0x0B, 0x01, 0x00, 0x0C, 0x00, 0x09, 0x05, 0xA1, 0x01, 0xC0}, 0x0C, 0x01},
        {{0x05, 0x01, 0xA1, 0x01, 0xC0}, 0, 0},
    };
    for (const Case& c : cases) {
        const auto desc = parseOk(c.bytes);
        ASSERT_EQ(desc.collections.size(), 1u);
        EXPECT_EQ(desc.collections[0].usagePage(), c.page);
        EXPECT_EQ(desc.collections[0].usage(), c.usage);
        // A collection without fields owns no report.
        EXPECT_EQ(desc.collections[0].caps().inputReportByteLength, 0);
    }
}

TEST(HidDescriptorLayout, IgnoredAndSkippedItems) {
    // Main items outside collections, a long item, designators and strings and a reserved
    // item type change nothing.
    const std::vector<uint8_t> noise = {
        0x75, 0x08, 0x95, 0x04, 0x81, 0x02,  // input outside any collection
        0xFE, 0x03, 0x10, 0xC0, 0xC0, 0xC0,  // long item
        0x39, 0x01, 0x79, 0x02, 0x0D, 0x01,  // designator, string, reserved type
    };
    std::vector<uint8_t> bytes = noise;
    const std::vector<uint8_t> body = inCollection({
        0x05, 0x09, 0x09, 0x01, 0x39, 0x04,  // button 1, designator
        0x09, 0x02, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x02, 0x81, 0x02,  // buttons 1 and 2
        0x95, 0x06, 0x81, 0x03, 0x79, 0x05,  // constant padding, string index
    });
    bytes.insert(bytes.end(), body.begin(), body.end());
    bytes.insert(bytes.end(), noise.begin(), noise.end());

    const auto desc = parseOk(bytes);
    ASSERT_EQ(desc.collections.size(), 1u);
    const HidCollectionInfo& info = desc.collections[0];
    EXPECT_EQ(info.caps().inputReportByteLength, 2);
    const auto& caps = info.buttonCaps(kIn);
    ASSERT_EQ(caps.size(), 2u);
    EXPECT_EQ(caps[0].usageMin, 1);
    EXPECT_EQ(caps[1].usageMin, 2);
    EXPECT_THAT(usagesOn(info, kIn, 0x09, {0x00, 0xFE}), ElementsAre(2));
}

TEST(HidDescriptorLayout, NestedCollectionsBelongToTheirTopLevel) {
    const auto desc = parseOk(kMouse);
    ASSERT_EQ(desc.collections.size(), 1u);  // the physical pointer collection is inside
    const auto twice = [] {
        std::vector<uint8_t> bytes = kBootKeyboard;
        bytes.insert(bytes.end(), kMouse.begin(), kMouse.end());
        return bytes;
    }();
    const auto both = parseOk(twice);
    ASSERT_EQ(both.collections.size(), 2u);
    EXPECT_EQ(both.collections[0].usage(), 0x06);
    EXPECT_EQ(both.collections[1].usage(), 0x02);
    // Without ids both share report 0, laid out one after the other.
    EXPECT_EQ(both.collections[1].buttonCaps(kIn)[0].bitPosition, 64u);
    // The keyboard takes 64 input bits and the mouse 56, so the shared report has 120 bits: 15
    // bytes plus the id byte.
    EXPECT_EQ(both.collections[1].caps().inputReportByteLength, 16);
}

TEST(HidDescriptorParse, EmptyDescriptorHasNoCollections) {
    HidReportDescriptor out;
    // Leftover entries show that parsing replaces the contents of out, even when the descriptor
    // holds nothing to add.
    out.collections.resize(2);
    EXPECT_TRUE(parseReportDescriptor({}, out));
    EXPECT_THAT(out.collections, IsEmpty());
}

std::vector<uint8_t> repeated(const std::vector<uint8_t>& unit, size_t times) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < times; ++i) {
        bytes.insert(bytes.end(), unit.begin(), unit.end());
    }
    return bytes;
}

TEST(HidDescriptorParse, RejectsMalformedDescriptors) {
    // A complete 8-bit variable input with one usage. Cases that add it do so to make the parser
    // build a field at that point, since some faults concern a field and its report id together.
    const std::vector<uint8_t> field = {0x09, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Several cases lie one step past a limit: 0x4001 = 16385 report bytes, 65 nested collections,
    // 33 pushes and 4097 caps. Three pieces of 8192 bytes each fit alone, so the running total
    // must be checked as well. A count of 65536 with a size of 0 adds no bits, so a limit on the
    // report size would miss it and the count needs its own. The array with 4097 usages has a
    // single slot, yet each usage becomes a cap.
    const Case cases[] = {
        {"truncated item", {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x26, 0xFF}},
        {"truncated four-byte item", {0x07, 0x01, 0x02}},
        {"truncated long item header", {0xFE, 0x05}},
        {"truncated long item data", {0xFE, 0x05, 0x00, 0x01, 0x02}},
        {"pop without push", inCollection({0xB4})},
        {"unterminated collection", {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0xA1, 0x00, 0xC0}},
        {"end without collection", {0xC0}},
        {"extra end collection", concat({kBootKeyboard, {0xC0}})},
        {"huge report count", inCollection({0x09, 0x01, 0x75, 0x08, 0x96, 0x01, 0x40, 0x81, 0x02})},
        {"report over 16384 bytes in pieces",
         inCollection(
             concat({{0x75, 0x08, 0x96, 0x00, 0x20}, repeated({0x09, 0x01, 0x81, 0x02}, 3)}))},
        {"huge padding", inCollection({0x75, 0x20, 0x97, 0x00, 0x00, 0x01, 0x00, 0x81, 0x01})},
        {"report count over 65535",
         inCollection({0x09, 0x01, 0x75, 0x00, 0x97, 0x00, 0x00, 0x01, 0x00, 0x81, 0x02})},
        {"value wider than 32 bits",
         inCollection({0x09, 0x01, 0x75, 0x21, 0x95, 0x01, 0x81, 0x02})},
        {"report id 0", inCollection({0x85, 0x00})},
        {"field under report id 0",
         inCollection(concat({{0x85, 0x01}, field, {0x85, 0x00}, field}))},
        {"report id above 255", inCollection(concat({{0x86, 0x00, 0x01}, field}))},
        {"field before the first report id", inCollection(concat({field, {0x85, 0x01}, field}))},
        {"usage min above max",
         inCollection({0x19, 0x05, 0x29, 0x01, 0x75, 0x01, 0x95, 0x01, 0x81, 0x02})},
        {"range across pages",
         inCollection({0x1B, 0x01, 0x00, 0x09, 0x00, 0x2B, 0x05, 0x00, 0x0C, 0x00, 0x81, 0x02})},
        {"nesting too deep", concat({repeated({0xA1, 0x00}, 65), repeated({0xC0}, 65)})},
        {"push stack too deep", inCollection(repeated({0xA4}, 33))},
        {"too many caps", inCollection(concat({repeated({0x09, 0x01}, 4097),
                                               {0x75, 0x08, 0x95, 0x01, 0x81, 0x00}}))},
        {"4097 value caps over several items",
         inCollection(concat(
             {repeated(concat({repeated({0x09, 0x01}, 128), {0x75, 0x08, 0x95, 0x80, 0x81, 0x02}}),
                       32),
              {0x09, 0x01, 0x95, 0x01, 0x81, 0x02}}))},
        {"nested delimiter", inCollection({0xA9, 0x01, 0xA9, 0x01})},
        {"delimiter close without open", inCollection({0xA9, 0x00})},
        {"unterminated delimiter", inCollection(concat({{0xA9, 0x01}, field}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HidReportDescriptor out;
        std::string error;
        EXPECT_FALSE(parseReportDescriptor(c.bytes, out, &error));
        EXPECT_FALSE(error.empty());
        // The output must be empty after a failure, even when whole collections were parsed before
        // the error, as with the surplus end item behind the boot keyboard.
        EXPECT_THAT(out.collections, IsEmpty());
    }
}

TEST(HidDescriptorParse, AcceptsDescriptorsAtTheLimits) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint16_t inputLength;
        uint16_t inputCaps;
    };
    // Lengths are again data bytes plus one: 0x4000 bytes give 16385, and 32 x 128 one-byte values
    // give 4097. The 64-bit constant field is accepted with 8 + 1 bytes and no cap, because the
    // 32-bit width limit applies to values and not to padding. The 4096 caps from one array share
    // a single 8-bit slot, hence a length of 2.
    const Case cases[] = {
        {"16384-byte report", inCollection({0x09, 0x01, 0x75, 0x08, 0x96, 0x00, 0x40, 0x81, 0x02}),
         16385, 1},
        {"16384 bytes in pieces",
         inCollection(
             concat({{0x75, 0x08, 0x96, 0x00, 0x20}, repeated({0x09, 0x01, 0x81, 0x02}, 2)})),
         16385, 2},
        {"64 nested collections",
         concat({{0x09, 0x01},
                 repeated({0xA1, 0x00}, 64),
                 {0x09, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02},
                 repeated({0xC0}, 64)}),
         2, 1},
        {"32 pushes",
         inCollection(concat({repeated({0xA4}, 32),
                              repeated({0xB4}, 32),
                              {0x09, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02}})),
         2, 1},
        {"4096 caps",
         inCollection(concat({repeated({0x09, 0x01}, 4096), {0x75, 0x08, 0x95, 0x01, 0x81, 0x00}})),
         2, 4096},
        {"4096 value caps over several items",
         inCollection(repeated(
             concat({repeated({0x09, 0x01}, 128), {0x75, 0x08, 0x95, 0x80, 0x81, 0x02}}), 32)),
         4097, 4096},
        {"32-bit value", inCollection({0x09, 0x01, 0x75, 0x20, 0x95, 0x01, 0x81, 0x02}), 5, 1},
        {"wide padding", inCollection({0x75, 0x40, 0x95, 0x01, 0x81, 0x01}), 9, 0},
        {"report id 255",
         inCollection({0x85, 0xFF, 0x09, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02}), 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto desc = parseOk(c.bytes);
        ASSERT_EQ(desc.collections.size(), 1u);
        const HidCaps& caps = desc.collections[0].caps();
        EXPECT_EQ(caps.inputReportByteLength, c.inputLength);
        // The sum covers both kinds because the rows differ: the array case yields button caps,
        // while the 8-bit and 32-bit variable fields yield value caps.
        EXPECT_EQ(caps.numberInputButtonCaps + caps.numberInputValueCaps, c.inputCaps);
    }
}

}  // namespace
}  // namespace halvex::platform
