// Our own HID report-descriptor parser and the queries the transport needs on its result.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/hid_types.h"

namespace halvex::platform {

// Everything known about one top-level collection of an interface: what a HID
// stack calls its "preparsed data". Reports handed to the queries start with the
// report id byte (0 when the interface does not number its reports).
class HidCollectionInfo {
public:
    uint16_t usagePage() const { return caps_.usagePage; }
    uint16_t usage() const { return caps_.usage; }
    const HidCaps& caps() const { return caps_; }

    // True when the interface's reports carry an id byte on the wire.
    bool usesReportIds() const { return usesReportIds_; }
    // True when a report of this type and id belongs to this collection.
    bool ownsReport(HidReportType type, uint8_t reportId) const;

    const std::vector<HidButtonCaps>& buttonCaps(HidReportType type) const;
    const std::vector<HidValueCaps>& valueCaps(HidReportType type) const;

    // Largest number of usages of the page (0 = any page) that can be on at once
    // in reports of this type.
    uint32_t maxUsageListLength(HidReportType type, uint16_t usagePage) const;

    // Usages of the page (0 = any page) that are on in the report, in report order.
    // `count` is the capacity on entry and the number stored on return; when more are
    // on than fit, the first `count` are kept and BufferTooSmall returned. A report with
    // no button of the page gives UsageNotFound.
    HidStatus getUsages(HidReportType type, uint16_t usagePage, std::span<const uint8_t> report,
                        uint16_t* usages, uint32_t& count) const;
    // Raw field value of one usage, zero-extended.
    HidStatus getUsageValue(HidReportType type, uint16_t usagePage, uint16_t usage,
                            std::span<const uint8_t> report, uint32_t& value) const;
    // Field value of one usage scaled from the logical to the physical range.
    HidStatus getScaledUsageValue(HidReportType type, uint16_t usagePage, uint16_t usage,
                                  std::span<const uint8_t> report, int32_t& value) const;

private:
    friend class HidDescriptorParser;

    HidCaps caps_;
    bool usesReportIds_ = false;
    // Indexed by HidReportType.
    std::vector<uint8_t> reportIds_[3];
    std::vector<HidButtonCaps> buttonCaps_[3];
    std::vector<HidValueCaps> valueCaps_[3];

    // Parallel to buttonCaps_: the main item a cap came from (the caps of one array
    // item share its fields) and the first array index the cap covers.
    struct ButtonLink {
        uint32_t field = 0;
        uint32_t firstIndex = 0;
    };
    std::vector<ButtonLink> buttonLinks_[3];
    // Parallel to reportIds_: bits each report carries after its id byte.
    std::vector<uint32_t> reportBits_[3];

    // Checks the type, the id byte and the length; sets `bits` to the report's size.
    HidStatus checkReport(HidReportType type, std::span<const uint8_t> report,
                          uint32_t& bits) const;
    const HidValueCaps* findValue(HidReportType type, uint16_t usagePage, uint16_t usage,
                                  uint8_t reportId, uint32_t& bitPosition) const;
    // The raw field of one value usage in a checked report, with its capability.
    HidStatus readValue(HidReportType type, uint16_t usagePage, uint16_t usage,
                        std::span<const uint8_t> report, uint32_t& raw,
                        const HidValueCaps*& cap) const;
};

struct HidReportDescriptor {
    // Top-level collections in descriptor order.
    std::vector<HidCollectionInfo> collections;
};

// Parses a raw report descriptor. Returns false, with a reason in `error` when given,
// for a descriptor that is malformed or describes reports too large to handle.
bool parseReportDescriptor(std::span<const uint8_t> bytes, HidReportDescriptor& out,
                           std::string* error = nullptr);

}  // namespace halvex::platform
