// Plain records shared by the HID backends and the transport above them.
#pragma once

#include <cstdint>

namespace halvex::platform {

enum class HidReportType : uint8_t { Input = 0, Output = 1, Feature = 2 };

// Results of the report-description queries. The numbers are the ones the device
// layer stores in its data items, so they must not change.
enum class HidStatus : uint32_t {
    Success = 0x00110000,
    Null = 0x80110001,
    InvalidPreparsedData = 0xC0110001,
    InvalidReportType = 0xC0110002,
    InvalidReportLength = 0xC0110003,
    UsageNotFound = 0xC0110004,
    ValueOutOfRange = 0xC0110005,
    BadLogPhyValues = 0xC0110006,
    BufferTooSmall = 0xC0110007,
    IncompatibleReportId = 0xC011000A,
};

struct HidAttributes {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t versionNumber = 0;
};

// Summary of one top-level collection. Report byte lengths count the report id byte,
// which is present (as 0) even when the interface numbers no reports.
struct HidCaps {
    uint16_t usage = 0;
    uint16_t usagePage = 0;
    uint16_t inputReportByteLength = 0;
    uint16_t outputReportByteLength = 0;
    uint16_t featureReportByteLength = 0;
    uint16_t numberInputButtonCaps = 0;
    uint16_t numberInputValueCaps = 0;
    uint16_t numberOutputButtonCaps = 0;
    uint16_t numberOutputValueCaps = 0;
    uint16_t numberFeatureButtonCaps = 0;
    uint16_t numberFeatureValueCaps = 0;
};

// One button capability: a set of on/off usages, either variable 1-bit fields or
// an array of indexes into a usage list.
struct HidButtonCaps {
    uint16_t usagePage = 0;
    uint8_t reportId = 0;
    bool isRange = false;
    bool isArray = false;
    bool isAbsolute = true;
    // Another name of the control the next cap without the mark describes (the usages of a
    // delimiter set: the others first, in reverse order, then the preferred first one).
    bool isAlias = false;
    uint16_t bitField = 0;  // data bits of the main item (constant, variable, relative, ...)
    // The collection the control sits in: 0 the top-level one, then the collections inside
    // it in descriptor order; and that collection's usage.
    uint16_t linkCollection = 0;
    uint16_t linkUsagePage = 0;
    uint16_t linkUsage = 0;
    uint16_t usageMin = 0;  // equal to usageMax when not a range
    uint16_t usageMax = 0;
    uint32_t bitPosition = 0;  // first bit of the field, counted from the byte after the id
    uint16_t bitSize = 0;      // size of one field
    uint16_t reportCount = 0;  // number of fields
    int32_t logicalMin = 0;
    int32_t logicalMax = 0;
};

// One value capability: each usage (or each usage of a range) owns one field.
struct HidValueCaps {
    uint16_t usagePage = 0;
    uint8_t reportId = 0;
    bool isRange = false;
    bool isAbsolute = true;
    bool hasNull = false;
    uint16_t bitField = 0;
    uint16_t linkCollection = 0;  // as for buttons
    uint16_t linkUsagePage = 0;
    uint16_t linkUsage = 0;
    uint16_t usageMin = 0;  // equal to usageMax when not a range
    uint16_t usageMax = 0;
    uint32_t bitPosition = 0;
    uint16_t bitSize = 0;
    uint16_t reportCount = 0;
    int32_t logicalMin = 0;
    int32_t logicalMax = 0;
    int32_t physicalMin = 0;
    int32_t physicalMax = 0;
    uint32_t units = 0;
    int32_t unitsExponent = 0;
};

}  // namespace halvex::platform
