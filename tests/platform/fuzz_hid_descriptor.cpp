// libFuzzer entry: the input is a report descriptor; every accepted one is queried with
// reports cut from the same bytes. Broken invariants abort so the fuzzer keeps them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/hid_descriptor.h"

namespace {

using namespace halvex::platform;

// std::abort works in builds with NDEBUG too, where assert would compile to nothing.
void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Keeps one input from spending the fuzzer's time on quadratic lookups.
constexpr size_t kMaxValueCapsQueried = 64;

// Walks the input in steps of 7 from offset 3, wrapping round: with 10 input bytes the report
// takes bytes 3, 0, 7, 4 and so on. Nothing random goes in, so a saved input rebuilds the same
// reports. The empty test comes before the modulo, which would otherwise divide by zero.
std::vector<uint8_t> makeReport(std::span<const uint8_t> bytes, size_t length, uint8_t id) {
    std::vector<uint8_t> report(length);
    for (size_t i = 0; i < length; ++i) {
        report[i] = bytes.empty() ? 0 : bytes[(i * 7 + 3) % bytes.size()];
    }
    if (!report.empty()) {
        report[0] = id;
    }
    return report;
}

void queryButtons(const HidCollectionInfo& info, HidReportType type,
                  std::span<const uint8_t> report) {
    // Page 0 asks for the usages of all pages at once. The pages of the caps follow without
    // repeats, to save queries.
    std::vector<uint16_t> pages = {0};
    for (const auto& cap : info.buttonCaps(type)) {
        if (std::find(pages.begin(), pages.end(), cap.usagePage) == pages.end()) {
            pages.push_back(cap.usagePage);
        }
    }
    for (const uint16_t page : pages) {
        const uint32_t max = info.maxUsageListLength(type, page);
        std::vector<uint16_t> usages(max);
        uint32_t count = max;
        const HidStatus status = info.getUsages(type, page, report, usages.data(), count);
        require(count <= max);
        require(status != HidStatus::BufferTooSmall);
        // From 2 upwards, half is at least 1 and still less than the list: a count of 5 leaves
        // room for 2, and exactly those 2 must be reported as filled.
        if (count > 1) {
            uint32_t room = count / 2;
            info.getUsages(type, page, report, usages.data(), room);
            require(room == count / 2);
        }
    }
}

// The statuses are dropped on purpose, since a refusal is a legitimate answer here; the calls are
// made to see whether reading the fields breaks anything.
void queryValues(const HidCollectionInfo& info, HidReportType type,
                 std::span<const uint8_t> report) {
    const auto& caps = info.valueCaps(type);
    for (size_t i = 0; i < caps.size() && i < kMaxValueCapsQueried; ++i) {
        for (const uint16_t usage : {caps[i].usageMin, caps[i].usageMax}) {
            uint32_t raw = 0;
            info.getUsageValue(type, caps[i].usagePage, usage, report, raw);
            int32_t scaled = 0;
            info.getScaledUsageValue(type, caps[i].usagePage, usage, report, scaled);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    HidReportDescriptor descriptor;
    if (!parseReportDescriptor(bytes, descriptor)) {
        // A rejected descriptor must not leave half-built collections behind.
        require(descriptor.collections.empty());
        return 0;
    }
    // The entries pair by index with lengths below, so the two must stay in step. The last one is
    // a cast beyond the named types and gets a fixed length of 8.
    constexpr HidReportType kTypes[] = {HidReportType::Input, HidReportType::Output,
                                        HidReportType::Feature, static_cast<HidReportType>(3)};
    for (const HidCollectionInfo& info : descriptor.collections) {
        const HidCaps& caps = info.caps();
        const uint16_t lengths[] = {caps.inputReportByteLength, caps.outputReportByteLength,
                                    caps.featureReportByteLength, 8};
        for (size_t t = 0; t < std::size(kTypes); ++t) {
            const HidReportType type = kTypes[t];
            require(lengths[t] <= 16385);
            // The counter is an int because a uint8_t would wrap at 255 and the loop would not
            // end. Id 0 is tried even when no report owns it, which exercises the refusal path.
            for (int id = 0; id < 256; ++id) {
                if (!info.ownsReport(type, static_cast<uint8_t>(id)) && id != 0) {
                    continue;
                }
                // The declared length, one byte short, and the id byte alone.
                for (const size_t length :
                     {size_t{lengths[t]}, size_t{lengths[t]} - (lengths[t] > 0), size_t{1}}) {
                    const auto report = makeReport(bytes, length, static_cast<uint8_t>(id));
                    queryButtons(info, type, report);
                    queryValues(info, type, report);
                }
            }
        }
    }
    return 0;
}
