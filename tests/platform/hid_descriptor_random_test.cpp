// Random and mutated descriptors: whatever the parser accepts must describe reports
// the queries can walk without leaving the buffer or contradicting the caps.
#include "platform/hid_descriptor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace halvex::platform::test_descriptors {
// Defined in hid_descriptor_test.cpp.
extern const std::vector<uint8_t> kBootKeyboard;
extern const std::vector<uint8_t> kMouse;
extern const std::vector<uint8_t> kGamingKeyboard;
}  // namespace halvex::platform::test_descriptors

namespace halvex::platform {
namespace {

// checkCollection indexes its arrays of lengths and cap counts with the same index as this one, so
// the order must match theirs.
constexpr HidReportType kTypes[] = {HidReportType::Input, HidReportType::Output,
                                    HidReportType::Feature};

// The test draws everything from one instance, descriptors and reports alike, so a run repeats
// from its seed. A single round cannot be replayed alone: it depends on all draws before it, and
// adding or removing a draw changes every later case.
class Random {
public:
    explicit Random(uint32_t seed) : engine_(seed) {}

    // Uniform in [0, n).
    uint32_t below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(engine_() % n); }
    // Takes one draw; 0 percent is never true and 100 always is.
    bool chance(uint32_t percent) { return below(100) < percent; }
    uint8_t byte() { return static_cast<uint8_t>(engine_()); }
    uint32_t word() { return static_cast<uint32_t>(engine_()); }

private:
    std::mt19937 engine_;
};

// Writes a HID short item: a prefix byte whose low two bits code the data size, then the value in
// little-endian order. Four data bytes have code 3. For example 0x24 with value 300 in 2 bytes
// becomes 26 2C 01. A value too wide for the size loses its upper bytes, which some callers use on
// purpose. The size indexes the table, so it must not exceed 4.
void putItem(std::vector<uint8_t>& out, uint8_t tagAndType, uint32_t value, uint8_t size) {
    static constexpr uint8_t kCode[5] = {0, 1, 2, 3, 3};
    out.push_back(static_cast<uint8_t>(tagAndType | kCode[size]));
    for (uint8_t i = 0; i < size; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// Smallest size that holds `value`, sometimes a wider one.
uint8_t sizeFor(Random& rng, uint32_t value) {
    uint8_t size = value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : 4;
    if (rng.chance(10)) {
        size = 4;
    }
    // An item without data reads as 0. This test comes last, so it can also replace the wide size
    // chosen just above.
    if (value == 0 && rng.chance(20)) {
        size = 0;
    }
    return size;
}

// Picks the size by the unsigned value. The logical and physical limits are signed and go through
// putItem with a size of their own instead.
void putValue(Random& rng, std::vector<uint8_t>& out, uint8_t tagAndType, uint32_t value) {
    putItem(out, tagAndType, value, sizeFor(rng, value));
}

// Mostly well-formed items, so that a good share of descriptors parse and reach the
// queries, with the occasional rule broken.
std::vector<uint8_t> generate(Random& rng) {
    static constexpr uint16_t kPages[] = {0x01, 0x07, 0x08, 0x09, 0x0C, 0xFF00, 0xFF1C};
    std::vector<uint8_t> out;
    // Collections opened less those closed. A stray end can take it below zero, and then nothing
    // is left to close at the end.
    int depth = 0;
    const uint32_t items = 1 + rng.below(60);
    for (uint32_t i = 0; i < items; ++i) {
        // Sixteen equal chances; usages and main items have two labels each and so come up twice
        // as often, because fields need both.
        switch (rng.below(16)) {
            case 0:
                putValue(rng, out, 0x04, kPages[rng.below(std::size(kPages))]);
                break;
            case 1:
            case 2:
                // A four-byte usage carries its own page in the upper 16 bits and overrides the
                // current one: page 0x07 with usage 0x04 is 0x00070004.
                if (rng.chance(15)) {
                    putItem(
                        out, 0x08,
                        (uint32_t{kPages[rng.below(std::size(kPages))]} << 16) | rng.below(0x100),
                        4);
                } else {
                    putValue(rng, out, 0x08, rng.below(0x100));
                }
                break;
            case 3: {
                // The maximum mostly lies at most 39 above the minimum. One time in ten it may lie
                // up to 0xFFFF above, so the sum can pass 16 bits: 0x80 + 0xFFF0 is 0x10070, which
                // spills into the page half of the item.
                const uint32_t min = rng.below(0x100);
                putValue(rng, out, 0x18, min);
                putValue(rng, out, 0x28, min + rng.below(rng.chance(10) ? 0x10000 : 40));
                break;
            }
            case 4: {
                // The minimum runs from -256 to 255 but may be cut to one byte: -200 is then
                // stored as 0x38 and reads back as 56. The parser therefore sees reversed and
                // shifted ranges as well as proper ones. The maximum is added in unsigned
                // arithmetic, which wraps correctly for negative minimums: -10 plus 25 gives 15.
                const auto min = static_cast<int32_t>(rng.below(512)) - 256;
                putItem(out, 0x14, static_cast<uint32_t>(min), rng.chance(50) ? 1 : 2);
                putItem(out, 0x24,
                        rng.chance(10) ? rng.word() : static_cast<uint32_t>(min) + rng.below(300),
                        static_cast<uint8_t>(1u << rng.below(3)));
                break;
            }
            case 5:
                // The minimum takes 0, 2 or 4 bytes and the maximum 1, 2 or 4. Both are plain
                // random words, so they are often in the wrong order.
                putItem(out, 0x34, rng.word(), static_cast<uint8_t>(rng.below(3) * 2));
                putItem(out, 0x44, rng.word(), static_cast<uint8_t>(1u << rng.below(3)));
                break;
            case 6:
                // Field sizes of 1 to 16 bits are the rule; the rare branch reaches 0 and sizes
                // above the 32 bits that checkCollection allows in a cap.
                putValue(rng, out, 0x74, rng.chance(5) ? rng.below(80) : 1 + rng.below(16));
                break;
            case 7:
                // The rare branch gives counts up to 69999, past what 16 bits hold, to test the
                // parser's limits on report length.
                putValue(rng, out, 0x94, rng.chance(5) ? rng.word() % 70000 : rng.below(20));
                break;
            case 8:
                // Report id 0 is reserved in HID, so it is kept rare; ids 1 to 5 repeat often
                // enough for several fields to share a report.
                putValue(rng, out, 0x84, rng.chance(3) ? 0 : 1 + rng.below(5));
                break;
            case 9:
            case 10: {
                // Input, Output and Feature items with nine random flag bits, which mixes
                // constant, array and variable fields.
                static constexpr uint8_t kMain[] = {0x80, 0x90, 0xB0};
                putValue(rng, out, kMain[rng.below(3)], rng.below(0x200));
                break;
            }
            case 11:
                // Nesting mostly stops at four levels, with an occasional deeper one.
                if (depth < 4 || rng.chance(5)) {
                    putValue(rng, out, 0xA0, rng.below(3));
                    ++depth;
                }
                break;
            case 12:
                // Now and then an end is written with nothing open.
                if (depth > 0 || rng.chance(5)) {
                    putItem(out, 0xC0, 0, 0);
                    --depth;
                }
                break;
            case 13:
                // Push and Pop are not balanced, so a Pop can come when nothing was pushed.
                putItem(out, rng.chance(50) ? 0xA4 : 0xB4, 0, 0);
                break;
            case 14:
                putItem(out, 0xA8, rng.below(2), 1);  // delimiter
                break;
            default:
                // Half the time a long item: prefix, data length, tag, then that many data bytes.
                // Otherwise a single stray byte, which may make the parser read the following
                // items out of step.
                if (rng.chance(50)) {
                    out.push_back(0xFE);
                    const uint8_t length = static_cast<uint8_t>(rng.below(4));
                    out.push_back(length);
                    out.push_back(rng.byte());
                    for (uint8_t b = 0; b < length; ++b) {
                        out.push_back(rng.byte());
                    }
                } else {
                    out.push_back(rng.byte());
                }
                break;
        }
    }
    // The first failed chance stops the closing, so some descriptors end with collections still
    // open: with four open, about one in five.
    while (depth > 0 && rng.chance(95)) {
        putItem(out, 0xC0, 0, 0);
        --depth;
    }
    return out;
}

// Starts from a real descriptor and makes one to four edits, which keeps much of its structure and
// reaches states that generate seldom builds.
std::vector<uint8_t> mutate(Random& rng, const std::vector<std::vector<uint8_t>>& seeds) {
    std::vector<uint8_t> out = seeds[rng.below(static_cast<uint32_t>(seeds.size()))];
    const uint32_t edits = 1 + rng.below(4);
    for (uint32_t e = 0; e < edits; ++e) {
        // Taken anew for each edit, since the one before may have changed the length, even to
        // zero. The position may equal the size, which means the end.
        const auto size = static_cast<uint32_t>(out.size());
        const uint32_t at = rng.below(size + 1);
        switch (rng.below(6)) {
            case 0:
                if (size > 0) {
                    out[rng.below(size)] ^= static_cast<uint8_t>(1u << rng.below(8));
                }
                break;
            case 1:
                if (size > 0) {
                    out[rng.below(size)] = rng.byte();
                }
                break;
            case 2: {
                const uint32_t count = 1 + rng.below(4);
                for (uint32_t b = 0; b < count; ++b) {
                    out.insert(out.begin() + at, rng.byte());
                }
                break;
            }
            case 3:
                if (at < size) {
                    // Removes one to four bytes, clipped at the end: with size 10 and position 8
                    // at most two go.
                    out.erase(out.begin() + at,
                              out.begin() + std::min(size, at + 1 + rng.below(4)));
                }
                break;
            case 4:
                out.resize(at);
                break;
            default: {
                // Splices the head of this descriptor to the tail of a seed, possibly the same
                // one. Either cut may fall inside an item.
                const auto& other = seeds[rng.below(static_cast<uint32_t>(seeds.size()))];
                const uint32_t from = rng.below(static_cast<uint32_t>(other.size()) + 1);
                out.resize(at);
                out.insert(out.end(), other.begin() + from, other.end());
                break;
            }
        }
    }
    return out;
}

// Page 0 matches every page, as it does in the queries, and both ends of the usage range count.
bool capHasUsage(const HidButtonCaps& cap, uint8_t id, uint16_t page, uint16_t usage) {
    return cap.reportId == id && (page == 0 || cap.usagePage == page) && usage >= cap.usageMin &&
           usage <= cap.usageMax;
}

std::vector<uint8_t> randomReport(Random& rng, size_t length, uint8_t id) {
    std::vector<uint8_t> report(length);
    // The extra zero bytes make reports with few buttons down more common than even random bytes
    // would.
    for (auto& b : report) {
        b = rng.chance(30) ? 0 : rng.byte();
    }
    if (!report.empty()) {
        report[0] = id;
    }
    return report;
}

// Expects a report of full length whose first byte is an id the type owns. A failed ASSERT only
// leaves this function, so the caller must wrap the call in ASSERT_NO_FATAL_FAILURE to stop as
// well.
void checkButtons(const HidCollectionInfo& info, HidReportType type, uint8_t id,
                  const std::vector<uint8_t>& report, Random& rng) {
    const auto& caps = info.buttonCaps(type);
    std::vector<uint16_t> pages = {0};
    for (const auto& cap : caps) {
        pages.push_back(cap.usagePage);
    }
    // A page that descriptors hardly ever declare. The expected answer is worked out from the
    // caps, so the check holds even if one does.
    pages.push_back(0xBEEF);
    for (const uint16_t page : pages) {
        const uint32_t max = info.maxUsageListLength(type, page);
        // The maximum length covers all reports of the type, so it can be above zero while this
        // report has nothing on the page. That is why the id is compared here.
        const bool hasPage = std::any_of(caps.begin(), caps.end(), [&](const auto& cap) {
            return cap.reportId == id && (page == 0 || cap.usagePage == page);
        });
        // One slot more than the maximum: a list that is too long then shows as a count above max
        // instead of being cut to fit. It also keeps the buffer from being empty when max is 0.
        std::vector<uint16_t> all(max + 1, 0xDEAD);
        uint32_t count = max + 1;
        const HidStatus status = info.getUsages(type, page, report, all.data(), count);
        if (!hasPage) {
            ASSERT_EQ(status, HidStatus::UsageNotFound);
            ASSERT_EQ(count, 0u);
            continue;
        }
        ASSERT_EQ(status, HidStatus::Success);
        ASSERT_LE(count, max);  // never more usages on than the list can hold
        all.resize(count);
        for (const uint16_t usage : all) {
            ASSERT_TRUE(
                std::any_of(caps.begin(), caps.end(),
                            [&](const auto& cap) { return capHasUsage(cap, id, page, usage); }))
                << "usage " << usage << " page " << page;
        }
        // A short buffer gets the same list, cut.
        if (count > 0) {
            std::vector<uint16_t> cut(count, 0xDEAD);
            // Always less than count, and possibly 0: a list of 3 is asked for with room for 0, 1
            // or 2.
            uint32_t room = rng.below(count);
            ASSERT_EQ(info.getUsages(type, page, report, cut.data(), room),
                      HidStatus::BufferTooSmall);
            ASSERT_LE(room, count);
            ASSERT_TRUE(std::equal(cut.begin(), cut.begin() + room, all.begin()));
        }
        // Bytes past the report's end change nothing.
        std::vector<uint8_t> longer = report;
        // All bits are set, so a query that read past the declared length would find extra usages.
        longer.push_back(0xFF);
        std::vector<uint16_t> again(max + 1);
        uint32_t againCount = max + 1;
        ASSERT_EQ(info.getUsages(type, page, longer, again.data(), againCount), status);
        again.resize(againCount);
        ASSERT_EQ(again, all);
    }
}

void checkValues(const HidCollectionInfo& info, HidReportType type, uint8_t id,
                 const std::vector<uint8_t>& report) {
    for (const HidValueCaps& cap : info.valueCaps(type)) {
        if (cap.reportId != id) {
            continue;
        }
        // Checks at most the first four usages of a range, to bound the time. The sum and the loop
        // counter are 32 bits wide, because a range ending at 0xFFFF would make a 16-bit counter
        // wrap and loop for ever.
        const uint32_t last = std::min<uint32_t>(cap.usageMax, cap.usageMin + 3u);
        for (uint32_t u = cap.usageMin; u <= last; ++u) {
            const auto usage = static_cast<uint16_t>(u);
            // Another cap of the same usage may answer first, so bound by the widest.
            uint32_t bits = 0;
            // Start inverted so that the first match replaces both. There is always one, since the
            // cap matches itself.
            int64_t low = INT64_MAX;
            int64_t high = INT64_MIN;
            for (const HidValueCaps& other : info.valueCaps(type)) {
                if (other.reportId == id && other.usagePage == cap.usagePage &&
                    usage >= other.usageMin && usage <= other.usageMax) {
                    bits = std::max<uint32_t>(bits, other.bitSize);
                    // Physical limits that are both 0 mean that none were given, and the logical
                    // ones then apply, as HID prescribes.
                    const bool logical = other.physicalMin == 0 && other.physicalMax == 0;
                    low = std::min<int64_t>(low, logical ? other.logicalMin : other.physicalMin);
                    high = std::max<int64_t>(high, logical ? other.logicalMax : other.physicalMax);
                }
            }
            uint32_t raw = 0;
            ASSERT_EQ(info.getUsageValue(type, cap.usagePage, usage, report, raw),
                      HidStatus::Success);
            // With caps of 8 and 12 bits for one usage the raw value must be below 4096. At 32
            // bits every raw value is possible, so there is nothing to check.
            if (bits < 32) {
                ASSERT_LT(raw, uint64_t{1} << bits);
            }
            int32_t scaled = 0;
            const HidStatus status =
                info.getScaledUsageValue(type, cap.usagePage, usage, report, scaled);
            // Random bits may well hold a value outside the logical range, or the limits may make
            // no sense, so these three refusals are accepted and scaled is not looked at.
            if (status != HidStatus::Success) {
                ASSERT_TRUE(status == HidStatus::Null || status == HidStatus::ValueOutOfRange ||
                            status == HidStatus::BadLogPhyValues)
                    << static_cast<uint32_t>(status);
                continue;
            }
            ASSERT_GE(scaled, low);
            ASSERT_LE(scaled, high);
        }
    }
}

void checkCollection(const HidCollectionInfo& info, bool usesIds, Random& rng) {
    ASSERT_EQ(info.usesReportIds(), usesIds);
    const HidCaps& caps = info.caps();
    const uint16_t lengths[] = {caps.inputReportByteLength, caps.outputReportByteLength,
                                caps.featureReportByteLength};
    const uint16_t buttons[] = {caps.numberInputButtonCaps, caps.numberOutputButtonCaps,
                                caps.numberFeatureButtonCaps};
    const uint16_t values[] = {caps.numberInputValueCaps, caps.numberOutputValueCaps,
                               caps.numberFeatureValueCaps};
    size_t total = 0;
    for (size_t t = 0; t < 3; ++t) {
        const HidReportType type = kTypes[t];
        const auto& buttonCaps = info.buttonCaps(type);
        const auto& valueCaps = info.valueCaps(type);
        ASSERT_EQ(buttons[t], buttonCaps.size());
        ASSERT_EQ(values[t], valueCaps.size());
        total += buttonCaps.size() + valueCaps.size();
        const size_t length = lengths[t];
        ASSERT_LE(length, 16385u);

        std::vector<uint8_t> owned;
        for (int id = 0; id < 256; ++id) {
            if (info.ownsReport(type, static_cast<uint8_t>(id))) {
                owned.push_back(static_cast<uint8_t>(id));
            }
        }
        ASSERT_EQ(length == 0, owned.empty());
        if (usesIds) {
            ASSERT_FALSE(info.ownsReport(type, 0));
        } else {
            ASSERT_LE(owned.size(), 1u);
        }

        const auto inReport = [&](uint8_t id, uint32_t position, uint64_t bits) {
            return info.ownsReport(type, id) && position + bits <= (length - 1) * 8;
        };
        for (const auto& cap : buttonCaps) {
            ASSERT_TRUE(
                inReport(cap.reportId, cap.bitPosition, uint64_t{cap.bitSize} * cap.reportCount));
            ASSERT_LE(cap.usageMin, cap.usageMax);
            ASSERT_GE(cap.reportCount, 1);
            ASSERT_GE(cap.bitSize, 1);
            ASSERT_LE(cap.bitSize, 32);
            if (cap.isArray) {
                continue;
            }
            ASSERT_EQ(cap.bitSize, 1);
            // A range names a field each; fields past it (the item's last usage) take its
            // last usage.
            if (cap.isRange) {
                ASSERT_GE(cap.reportCount, cap.usageMax - cap.usageMin + 1);
            } else {
                ASSERT_EQ(cap.usageMin, cap.usageMax);
            }
        }
        for (const auto& cap : valueCaps) {
            ASSERT_TRUE(
                inReport(cap.reportId, cap.bitPosition, uint64_t{cap.bitSize} * cap.reportCount));
            ASSERT_LE(cap.usageMin, cap.usageMax);
            ASSERT_GE(cap.bitSize, 2);
            ASSERT_LE(cap.bitSize, 32);
            if (cap.isRange) {
                ASSERT_EQ(cap.reportCount, cap.usageMax - cap.usageMin + 1);
            } else {
                ASSERT_EQ(cap.usageMin, cap.usageMax);
            }
        }

        uint8_t stranger = 0;
        while (info.ownsReport(type, stranger) && stranger < 255) {
            ++stranger;
        }
        for (const uint8_t id : owned) {
            const auto report = randomReport(rng, length, id);
            ASSERT_NO_FATAL_FAILURE(checkButtons(info, type, id, report, rng));
            ASSERT_NO_FATAL_FAILURE(checkValues(info, type, id, report));

            // An owned report always has bits after its id.
            uint32_t count = 4;
            uint16_t usages[4];
            ASSERT_EQ(info.getUsages(type, 0, std::vector<uint8_t>{id}, usages, count),
                      HidStatus::InvalidReportLength);
            uint32_t raw = 0;
            const auto cut =
                std::vector<uint8_t>(report.begin(), report.begin() + 1 + rng.below(length - 1));
            for (const auto& cap : valueCaps) {
                const HidStatus status =
                    info.getUsageValue(type, cap.usagePage, cap.usageMin, cut, raw);
                ASSERT_TRUE(status == HidStatus::Success ||
                            status == HidStatus::InvalidReportLength ||
                            status == HidStatus::UsageNotFound);
            }
        }
        if (!info.ownsReport(type, stranger)) {
            const auto report = randomReport(rng, std::max<size_t>(length, 2), stranger);
            uint32_t count = 4;
            uint16_t usages[4];
            ASSERT_EQ(info.getUsages(type, 0, report, usages, count),
                      HidStatus::IncompatibleReportId);
            uint32_t raw = 0;
            ASSERT_EQ(info.getUsageValue(type, 0x01, 0x30, report, raw),
                      HidStatus::IncompatibleReportId);
        }
        uint32_t count = 4;
        uint16_t usages[4];
        ASSERT_EQ(info.getUsages(type, 0, {}, usages, count), HidStatus::InvalidReportLength);
    }
    ASSERT_LE(total, 4096u);
    uint32_t count = 4;
    uint16_t usages[4];
    ASSERT_EQ(
        info.getUsages(static_cast<HidReportType>(7), 0, std::vector<uint8_t>{0, 0}, usages, count),
        HidStatus::InvalidReportType);
}

TEST(HidDescriptorRandom, AcceptedDescriptorsAreSafeToQuery) {
    using namespace test_descriptors;
    const std::vector<std::vector<uint8_t>> seeds = {kBootKeyboard, kMouse, kGamingKeyboard};
    Random rng(0x5EED1234);
    size_t accepted = 0;
    size_t withCaps = 0;
    constexpr int kRounds = 20000;
    for (int round = 0; round < kRounds; ++round) {
        const std::vector<uint8_t> bytes = rng.chance(50) ? generate(rng) : mutate(rng, seeds);
        HidReportDescriptor desc;
        std::string error;
        if (!parseReportDescriptor(bytes, desc, &error)) {
            ASSERT_TRUE(desc.collections.empty());
            ASSERT_FALSE(error.empty());
            continue;
        }
        ++accepted;
        // Every collection of one descriptor agrees on report ids.
        const bool usesIds = !desc.collections.empty() && desc.collections[0].usesReportIds();
        for (const auto& info : desc.collections) {
            SCOPED_TRACE(::testing::Message() << "round " << round);
            ASSERT_NO_FATAL_FAILURE(checkCollection(info, usesIds, rng));
            const HidCaps& caps = info.caps();
            if (caps.numberInputButtonCaps + caps.numberInputValueCaps +
                    caps.numberOutputButtonCaps + caps.numberOutputValueCaps +
                    caps.numberFeatureButtonCaps + caps.numberFeatureValueCaps >
                0) {
                ++withCaps;
            }
        }
    }
    // The generators must reach the queries often enough for the checks above to mean
    // something.
    EXPECT_GT(accepted, kRounds / 10u);
    EXPECT_GT(withCaps, kRounds / 20u);
}

}  // namespace
}  // namespace halvex::platform
