#include "platform/hid_descriptor.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <limits>
#include <utility>

namespace halvex::platform {

namespace {

// The descriptor comes straight from the device, so every size it implies is bounded.
constexpr uint32_t kMaxReportBytes = 16384;  // after the id byte
// 131072 bits. The limit also keeps the byte lengths that finish computes within 16 bits: at most
// 1 + 16384 = 16385.
constexpr uint32_t kMaxReportBits = kMaxReportBytes * 8;
constexpr int kMaxNesting = 64;
constexpr size_t kMaxPushDepth = 32;
// Counts button and value caps of all three report types together, so the 16-bit cap counts filled
// in by finish cannot overflow.
constexpr size_t kMaxCapsPerCollection = 4096;
// Data fields are read into 32 bits. Wider constant items are accepted: they are only
// padding and never read.
constexpr uint32_t kMaxDataFieldBits = 32;
constexpr uint32_t kMaxDataFieldCount = 0xFFFF;  // caps count fields in 16 bits

// Tables indexed by report type have this many slots. finish reads slot 0 as input, 1 as output
// and 2 as feature, so HidReportType has to number its values in that order.
constexpr size_t kTypes = 3;

// Bits 2 and 3 of an item's prefix byte; the remaining value, 3, is reserved and walk skips such
// items.
enum ItemType : uint8_t { kMain = 0, kGlobal = 1, kLocal = 2 };

// The upper four bits of the prefix, whose meaning depends on the item type: 0x81 is tag 8 of type
// 0 with one data byte, an Input item.
enum MainTag : uint8_t {
    kInput = 0x8,
    kOutput = 0x9,
    kCollection = 0xA,
    kFeature = 0xB,
    kEndCollection = 0xC,
};

enum GlobalTag : uint8_t {
    kUsagePage = 0x0,
    kLogicalMin = 0x1,
    kLogicalMax = 0x2,
    kPhysicalMin = 0x3,
    kPhysicalMax = 0x4,
    kUnitExponent = 0x5,
    kUnit = 0x6,
    kReportSize = 0x7,
    kReportId = 0x8,
    kReportCount = 0x9,
    kPush = 0xA,
    kPop = 0xB,
};

enum LocalTag : uint8_t {
    kUsage = 0x0,
    kUsageMin = 0x1,
    kUsageMax = 0x2,
    kDelimiter = 0xA,
};

constexpr uint8_t kLongItemPrefix = 0xFE;

// The public methods check this before they index a table, because an enum variable can hold a
// number outside the named values.
bool validType(HidReportType type) {
    return static_cast<size_t>(type) < kTypes;
}

size_t typeIndex(HidReportType type) {
    return static_cast<size_t>(type);
}

// Flips the sign bit and subtracts it again. With 4 bits the sign is 8: 0xF becomes 7 - 8 = -1,
// and 5 becomes 13 - 8 = 5. `raw` must have no bits set above `bits`.
int64_t signExtend(uint32_t raw, uint32_t bits) {
    if (bits == 0 || bits >= 32) {
        return static_cast<int32_t>(raw);
    }
    const uint32_t sign = 1u << (bits - 1);
    return static_cast<int64_t>(raw ^ sign) - static_cast<int64_t>(sign);
}

// Reads `size` (1..32) bits starting `pos` bits into `data`; the caller checked bounds.
uint32_t readBits(std::span<const uint8_t> data, uint32_t pos, uint32_t size) {
    // A field may start inside a byte, so 32 bits can touch five bytes and need the 64-bit
    // accumulator. For pos 12 and size 8, two bytes are read from index 1: 0xA0 and 0x05 give
    // 0x05A0, and shifting by 4 and masking leaves 0x5A.
    const uint32_t first = pos / 8;
    const uint32_t shift = pos % 8;
    const uint32_t bytes = (shift + size + 7) / 8;
    uint64_t acc = 0;
    for (uint32_t i = 0; i < bytes; ++i) {
        acc |= static_cast<uint64_t>(data[first + i]) << (8 * i);
    }
    acc >>= shift;
    const uint64_t mask = size >= 32 ? 0xFFFFFFFFu : ((uint64_t{1} << size) - 1);
    return static_cast<uint32_t>(acc & mask);
}

// The 64-bit parameters keep the sum from wrapping for the 32-bit positions and sizes passed in.
bool fits(std::span<const uint8_t> data, uint64_t pos, uint64_t bits) {
    return pos + bits <= static_cast<uint64_t>(data.size()) * 8;
}

// A signed range item whose minimum is not negative is often written with its
// maximum's top bit set (0x25 0xFF for 255); read such a maximum as unsigned.
int32_t rangeMax(int32_t min, int32_t max, uint32_t raw, uint8_t size) {
    // Four-byte values are left alone, since an int32_t cannot hold their unsigned reading.
    if (min >= 0 && max < 0 && size < 4) {
        return static_cast<int32_t>(raw);
    }
    return max;
}

// Settings that stay in effect from one main item to the next and that push and pop save and
// restore. The maxima also keep their raw bits and size, because whether they are signed depends
// on the minimum, which may come later.
struct GlobalState {
    uint16_t usagePage = 0;
    int32_t logicalMin = 0;
    int32_t logicalMax = 0;
    uint32_t logicalMaxRaw = 0;
    uint8_t logicalMaxSize = 0;
    int32_t physicalMin = 0;
    int32_t physicalMax = 0;
    uint32_t physicalMaxRaw = 0;
    uint8_t physicalMaxSize = 0;
    int32_t unitExponent = 0;
    uint32_t unit = 0;
    uint32_t reportSize = 0;
    uint32_t reportCount = 0;
    uint32_t reportId = 0;
};

// One entry of the usage list. A single usage has min equal to max, so length() is 1; the range 0
// to 0xFFFF has length 65536, which is why the result is 32 bits wide.
struct UsageEntry {
    uint16_t page = 0;
    uint16_t min = 0;
    uint16_t max = 0;
    bool isRange = false;

    uint32_t length() const { return static_cast<uint32_t>(max) - min + 1; }
};

// One usage (or range) of the list a main item takes, with the other usages of its
// delimiter set: aliases of the same control, in descriptor order. The first usage of a set
// is the preferred one; a range is never aliased.
struct UsageSlot {
    UsageEntry usage;
    std::vector<UsageEntry> aliases;
};

// One half of a usage range, waiting for the other.
struct RangeEnd {
    bool present = false;
    // Set when the item had four data bytes and so named its own page.
    bool extended = false;
    uint16_t page = 0;
    uint16_t usage = 0;
};

struct Item {
    uint8_t type = 0;
    uint8_t tag = 0;
    uint8_t size = 0;
    uint32_t value = 0;

    // An item without data bytes has value 0 and reads as 0.
    int32_t signedValue() const {
        return static_cast<int32_t>(signExtend(value, static_cast<uint32_t>(size) * 8));
    }
};

}  // namespace

class HidDescriptorParser {
public:
    explicit HidDescriptorParser(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    // `out` is written by finish alone, after the whole descriptor was accepted, so a failing walk
    // leaves no partial result in it.
    bool run(HidReportDescriptor& out, std::string& error) {
        const bool ok = walk() && finish(out);
        if (!ok) {
            error = std::move(error_);
        }
        return ok;
    }

private:
    // Bookkeeping for one top-level collection that is needed only while parsing. `owned` marks,
    // for each report type, the ids the collection has fields in; `field` numbers its data items,
    // so that caps of one array field can be recognised as a group.
    struct Pending {
        std::bitset<256> owned[kTypes];
        uint32_t field = 0;
    };

    bool fail(const char* why) {
        error_ = why;
        return false;
    }

    bool walk() {
        const size_t n = bytes_.size();
        size_t i = 0;
        while (i < n) {
            const uint8_t prefix = bytes_[i];
            if (prefix == kLongItemPrefix) {
                // No long item tags are defined; only their length matters.
                if (n - i < 3) {
                    return fail("truncated long item");
                }
                // The second byte is the data length and the third the tag, so the item spans 3 +
                // length bytes.
                const size_t length = bytes_[i + 1];
                if (n - i - 3 < length) {
                    return fail("truncated long item");
                }
                i += 3 + length;
                continue;
            }
            // The low two prefix bits are a size code, and code 3 stands for four bytes. For
            // example 0x26 is code 2 (two bytes), type 1 and tag 2: a logical maximum.
            static constexpr uint8_t kSizes[4] = {0, 1, 2, 4};
            Item item;
            item.size = kSizes[prefix & 0x3];
            item.type = (prefix >> 2) & 0x3;
            item.tag = prefix >> 4;
            if (n - i - 1 < item.size) {
                return fail("truncated item");
            }
            for (uint8_t b = 0; b < item.size; ++b) {
                // Item data is little-endian: the bytes 0x34 0x12 give 0x1234.
                item.value |= static_cast<uint32_t>(bytes_[i + 1 + b]) << (8 * b);
            }
            i += 1 + item.size;

            bool ok = true;
            switch (item.type) {
                case kMain:
                    ok = mainItem(item);
                    break;
                case kGlobal:
                    ok = globalItem(item);
                    break;
                case kLocal:
                    ok = localItem(item);
                    break;
                default:
                    break;  // reserved item type
            }
            if (!ok) {
                return false;
            }
        }
        if (depth_ != 0) {
            return fail("unterminated collection");
        }
        // Can only be decided at the end, because a field without an id may come before the first
        // report id item.
        if (sawReportId_ && idZeroField_) {
            return fail("report id 0 in a descriptor that numbers its reports");
        }
        return true;
    }

    bool globalItem(const Item& item) {
        switch (item.tag) {
            case kUsagePage:
                global_.usagePage = static_cast<uint16_t>(item.value);
                break;
            case kLogicalMin:
                global_.logicalMin = item.signedValue();
                break;
            case kLogicalMax:
                global_.logicalMax = item.signedValue();
                global_.logicalMaxRaw = item.value;
                global_.logicalMaxSize = item.size;
                break;
            case kPhysicalMin:
                global_.physicalMin = item.signedValue();
                break;
            case kPhysicalMax:
                global_.physicalMax = item.signedValue();
                global_.physicalMaxRaw = item.value;
                global_.physicalMaxSize = item.size;
                break;
            case kUnitExponent:
                // Usually written as a 4-bit two's complement nibble (0x0F is -1).
                if (item.size > 0 && item.value <= 0xF) {
                    // 0x0D becomes -3 here; the same exponent written as the full byte 0xFD takes
                    // the other branch and is -3 as well.
                    global_.unitExponent = static_cast<int32_t>(signExtend(item.value, 4));
                } else {
                    global_.unitExponent = item.signedValue();
                }
                break;
            case kUnit:
                global_.unit = item.value;
                break;
            case kReportSize:
                global_.reportSize = item.value;
                break;
            case kReportId:
                // Id 0 is kept for fields declared without a report id, so the descriptor may not
                // use it itself.
                if (item.value == 0) {
                    return fail("report id 0");
                }
                // The id indexes tables of 256 entries, so a larger one would reach past them.
                if (item.value > 0xFF) {
                    return fail("report id above 255");
                }
                global_.reportId = item.value;
                sawReportId_ = true;
                break;
            case kReportCount:
                global_.reportCount = item.value;
                break;
            case kPush:
                if (stack_.size() >= kMaxPushDepth) {
                    return fail("push stack too deep");
                }
                stack_.push_back(global_);
                break;
            case kPop:
                if (stack_.empty()) {
                    return fail("pop without push");
                }
                // Brings back the whole saved state, including the report id, size and count.
                global_ = stack_.back();
                stack_.pop_back();
                break;
            default:
                break;
        }
        return true;
    }

    bool localItem(const Item& item) {
        if (item.tag == kDelimiter) {
            if (item.value == 1) {
                if (delimiterOpen_) {
                    return fail("nested delimiter");
                }
                delimiterOpen_ = true;
                setStarted_ = false;
            } else if (item.value == 0) {
                if (!delimiterOpen_) {
                    return fail("delimiter close without open");
                }
                delimiterOpen_ = false;
            } else {
                return fail("bad delimiter");
            }
            return true;
        }
        if (item.tag != kUsage && item.tag != kUsageMin && item.tag != kUsageMax) {
            return true;  // designators and strings are of no use here
        }
        // A four-byte usage carries its own page; a shorter one takes the page in effect now.
        const bool extended = item.size == 4;
        const uint16_t page =
            extended ? static_cast<uint16_t>(item.value >> 16) : global_.usagePage;
        const auto id = static_cast<uint16_t>(item.value);
        if (item.tag == kUsage) {
            return addUsage(UsageEntry{page, id, id, false});
        }
        RangeEnd& end = item.tag == kUsageMin ? rangeMin_ : rangeMax_;
        end = RangeEnd{true, extended, page, id};
        if (!rangeMin_.present || !rangeMax_.present) {
            return true;
        }
        uint16_t rangePage = rangeMin_.page;
        if (rangeMin_.extended && rangeMax_.extended) {
            if (rangeMin_.page != rangeMax_.page) {
                return fail("usage range spans two usage pages");
            }
        } else if (rangeMax_.extended) {
            rangePage = rangeMax_.page;
        }
        if (rangeMin_.usage > rangeMax_.usage) {
            return fail("usage minimum above usage maximum");
        }
        const UsageEntry entry{rangePage, rangeMin_.usage, rangeMax_.usage, true};
        rangeMin_ = RangeEnd{};
        rangeMax_ = RangeEnd{};
        return addUsage(entry);
    }

    bool addUsage(const UsageEntry& entry) {
        // Every usage can become a cap, so a longer list could never be accepted.
        if (localUsages_ >= kMaxCapsPerCollection) {
            return fail("too many usages");
        }
        if (delimiterOpen_ && setStarted_) {
            // Another name of the set's control; ranges cannot be aliased and are dropped.
            if (!entry.isRange && !usages_.back().usage.isRange) {
                usages_.back().aliases.push_back(entry);
                ++localUsages_;
            }
            return true;
        }
        setStarted_ = delimiterOpen_;
        usages_.push_back(UsageSlot{entry, {}});
        ++localUsages_;
        return true;
    }

    void clearLocals() {
        usages_.clear();
        localUsages_ = 0;
        rangeMin_ = RangeEnd{};
        rangeMax_ = RangeEnd{};
        delimiterOpen_ = false;
        setStarted_ = false;
    }

    bool mainItem(const Item& item) {
        if (delimiterOpen_) {
            return fail("unterminated delimiter");
        }
        bool ok = true;
        switch (item.tag) {
            case kInput:
                ok = dataItem(HidReportType::Input, item.value);
                break;
            case kOutput:
                ok = dataItem(HidReportType::Output, item.value);
                break;
            case kFeature:
                ok = dataItem(HidReportType::Feature, item.value);
                break;
            case kCollection:
                ok = openCollection();
                break;
            case kEndCollection:
                if (depth_ == 0) {
                    ok = fail("end collection without collection");
                } else {
                    --depth_;
                    links_.pop_back();
                }
                break;
            default:
                break;
        }
        clearLocals();
        return ok;
    }

    bool openCollection() {
        if (depth_ >= kMaxNesting) {
            return fail("collections nested too deeply");
        }
        Link link;
        if (!usages_.empty()) {
            link.usagePage = usages_.front().usage.page;
            link.usage = usages_.front().usage.min;
        }
        if (depth_ == 0) {
            HidCollectionInfo info;
            info.caps_.usagePage = link.usagePage;
            info.caps_.usage = link.usage;
            collections_.push_back(std::move(info));
            pending_.emplace_back();
            linkCount_ = 0;
        }
        // The top-level collection is link collection 0, the ones inside it follow in
        // descriptor order.
        if (linkCount_ >= kMaxCapsPerCollection) {
            return fail("too many collections");
        }
        link.index = linkCount_++;
        links_.push_back(link);
        ++depth_;
        return true;
    }

    size_t capCount() const {
        const HidCollectionInfo& info = collections_.back();
        size_t total = 0;
        for (size_t t = 0; t < kTypes; ++t) {
            total += info.buttonCaps_[t].size() + info.valueCaps_[t].size();
        }
        return total;
    }

    bool dataItem(HidReportType type, uint32_t data) {
        if (depth_ == 0) {
            return true;
        }
        const size_t t = typeIndex(type);
        const bool constant = (data & 0x01) != 0;
        const bool variable = (data & 0x02) != 0;
        const bool relative = (data & 0x04) != 0;
        const bool nullState = (data & 0x40) != 0;
        const uint32_t size = global_.reportSize;
        const uint32_t count = global_.reportCount;
        if (!constant) {
            if (size > kMaxDataFieldBits) {
                return fail("report size above 32 bits");
            }
            if (count > kMaxDataFieldCount) {
                return fail("report count too large");
            }
        }
        const uint64_t bits = static_cast<uint64_t>(size) * count;
        const uint32_t id = global_.reportId;
        uint32_t& position = positions_[t][id];
        if (position + bits > kMaxReportBits) {
            return fail("report longer than 16384 bytes");
        }
        if (bits == 0) {
            return true;
        }
        if (id == 0) {
            idZeroField_ = true;
        }
        Pending& pending = pending_.back();
        pending.owned[t].set(id);
        const uint32_t start = position;
        position += static_cast<uint32_t>(bits);
        const uint32_t field = pending.field++;
        if (constant) {
            return true;
        }

        HidCollectionInfo& info = collections_.back();
        const int32_t logicalMin = global_.logicalMin;
        const int32_t logicalMax = rangeMax(global_.logicalMin, global_.logicalMax,
                                            global_.logicalMaxRaw, global_.logicalMaxSize);
        const auto bitField = static_cast<uint16_t>(data & 0x1FF);

        const Link& link = links_.back();
        auto buttonCap = [&](const UsageEntry& entry, bool isRange, uint16_t usageMax,
                             uint32_t bitPosition, uint32_t reportCount) {
            HidButtonCaps cap;
            cap.usagePage = entry.page;
            cap.reportId = static_cast<uint8_t>(id);
            cap.isRange = isRange;
            cap.isArray = !variable;
            cap.isAbsolute = !relative;
            cap.bitField = bitField;
            cap.linkCollection = link.index;
            cap.linkUsagePage = link.usagePage;
            cap.linkUsage = link.usage;
            cap.usageMin = entry.min;
            cap.usageMax = usageMax;
            cap.bitPosition = bitPosition;
            cap.bitSize = static_cast<uint16_t>(size);
            cap.reportCount = static_cast<uint16_t>(reportCount);
            cap.logicalMin = logicalMin;
            cap.logicalMax = logicalMax;
            return cap;
        };

        if (!variable) {
            // The array's indexes walk the usage list in descriptor order; its caps are
            // listed the other way round. An array's usages have no aliases.
            if (capCount() + usages_.size() > kMaxCapsPerCollection) {
                return fail("too many capabilities in one collection");
            }
            std::vector<uint32_t> firstIndex;
            uint32_t index = 0;
            for (const UsageSlot& slot : usages_) {
                firstIndex.push_back(index);
                index += slot.usage.length();
            }
            for (size_t k = usages_.size(); k-- > 0;) {
                const UsageEntry& entry = usages_[k].usage;
                info.buttonCaps_[t].push_back(
                    buttonCap(entry, entry.isRange, entry.max, start, count));
                info.buttonLinks_[t].push_back({field, firstIndex[k]});
            }
            return true;
        }

        // Field i takes usage i of the list; once the list runs out its last usage (the last
        // of a range) answers for the rest, within the last usage's own cap.
        uint32_t left = count;
        uint32_t bitPosition = start;
        for (size_t k = 0; k < usages_.size() && left > 0; ++k) {
            const UsageSlot& slot = usages_[k];
            const UsageEntry& entry = slot.usage;
            const bool last = k + 1 == usages_.size();
            const uint32_t named = std::min(entry.length(), left);
            const uint32_t fields = last ? left : named;
            const auto runMax = static_cast<uint16_t>(entry.min + (entry.isRange ? named - 1 : 0));
            if (size == 1) {
                // A set of aliases: the others first, in reverse order and marked, then the
                // preferred usage, all over the same fields.
                if (capCount() + slot.aliases.size() + 1 > kMaxCapsPerCollection) {
                    return fail("too many capabilities in one collection");
                }
                for (size_t a = slot.aliases.size(); a-- > 0;) {
                    const UsageEntry& alias = slot.aliases[a];
                    HidButtonCaps cap = buttonCap(alias, false, alias.max, bitPosition, fields);
                    cap.isAlias = true;
                    info.buttonCaps_[t].push_back(cap);
                    info.buttonLinks_[t].push_back({field, 0});
                }
                info.buttonCaps_[t].push_back(
                    buttonCap(entry, entry.isRange, runMax, bitPosition, fields));
                info.buttonLinks_[t].push_back({field, 0});
                bitPosition += fields;
                left -= fields;
                continue;
            }
            uint32_t taken = named;
            uint32_t repeated = 0;
            if (last && left > taken) {
                if (entry.isRange) {
                    repeated = left - taken;
                } else {
                    taken = left;
                }
            }
            struct Run {
                uint16_t min;
                uint16_t max;
                bool isRange;
                uint32_t fields;
            };
            const Run runs[2] = {
                {entry.min, runMax, entry.isRange, taken},
                {entry.max, entry.max, false, repeated},
            };
            for (const Run& run : runs) {
                if (run.fields == 0) {
                    continue;
                }
                if (capCount() >= kMaxCapsPerCollection) {
                    return fail("too many capabilities in one collection");
                }
                HidValueCaps cap;
                cap.usagePage = entry.page;
                cap.reportId = static_cast<uint8_t>(id);
                cap.isRange = run.isRange;
                cap.isAbsolute = !relative;
                cap.hasNull = nullState;
                cap.bitField = bitField;
                cap.usageMin = run.min;
                cap.usageMax = run.max;
                cap.bitPosition = bitPosition;
                cap.bitSize = static_cast<uint16_t>(size);
                cap.reportCount = static_cast<uint16_t>(run.fields);
                cap.logicalMin = logicalMin;
                cap.logicalMax = logicalMax;
                cap.physicalMin = global_.physicalMin;
                cap.physicalMax = rangeMax(global_.physicalMin, global_.physicalMax,
                                           global_.physicalMaxRaw, global_.physicalMaxSize);
                cap.units = global_.unit;
                cap.unitsExponent = global_.unitExponent;
                cap.linkCollection = link.index;
                cap.linkUsagePage = link.usagePage;
                cap.linkUsage = link.usage;
                info.valueCaps_[t].push_back(cap);
                bitPosition += run.fields * size;
                left -= run.fields;
            }
        }
        return true;
    }

    // Computes what depends on the whole descriptor: which reports each collection owns, how long
    // they are and how many caps there are.
    bool finish(HidReportDescriptor& out) {
        for (size_t c = 0; c < collections_.size(); ++c) {
            HidCollectionInfo& info = collections_[c];
            info.usesReportIds_ = sawReportId_;
            // These lengths include the id byte: a longest report of 20 bits gives 1 + (20 + 7) /
            // 8 = 4. A type without reports gets 0.
            uint16_t* lengths[kTypes] = {&info.caps_.inputReportByteLength,
                                         &info.caps_.outputReportByteLength,
                                         &info.caps_.featureReportByteLength};
            for (size_t t = 0; t < kTypes; ++t) {
                uint32_t maxBits = 0;
                bool any = false;
                for (size_t id = 0; id < 256; ++id) {
                    if (!pending_[c].owned[t].test(id)) {
                        continue;
                    }
                    any = true;
                    info.reportIds_[t].push_back(static_cast<uint8_t>(id));
                    // Stays parallel to reportIds_. This is the size of the whole report,
                    // including bits that other collections put into it.
                    info.reportBits_[t].push_back(positions_[t][id]);
                    maxBits = std::max(maxBits, positions_[t][id]);
                }
                *lengths[t] = any ? static_cast<uint16_t>(1 + (maxBits + 7) / 8) : 0;
            }
            info.caps_.numberInputButtonCaps = static_cast<uint16_t>(info.buttonCaps_[0].size());
            info.caps_.numberOutputButtonCaps = static_cast<uint16_t>(info.buttonCaps_[1].size());
            info.caps_.numberFeatureButtonCaps = static_cast<uint16_t>(info.buttonCaps_[2].size());
            info.caps_.numberInputValueCaps = static_cast<uint16_t>(info.valueCaps_[0].size());
            info.caps_.numberOutputValueCaps = static_cast<uint16_t>(info.valueCaps_[1].size());
            info.caps_.numberFeatureValueCaps = static_cast<uint16_t>(info.valueCaps_[2].size());
        }
        out.collections = std::move(collections_);
        return true;
    }

    std::span<const uint8_t> bytes_;
    std::string error_;
    GlobalState global_;
    std::vector<GlobalState> stack_;
    // A collection as the caps name it: its index within its top-level collection and its
    // usage.
    struct Link {
        uint16_t index = 0;
        uint16_t usagePage = 0;
        uint16_t usage = 0;
    };

    std::vector<UsageSlot> usages_;
    size_t localUsages_ = 0;  // aliases included
    RangeEnd rangeMin_;
    RangeEnd rangeMax_;
    bool delimiterOpen_ = false;
    bool setStarted_ = false;  // the open delimiter set has its preferred usage
    int depth_ = 0;
    std::vector<Link> links_;  // the open collections, innermost last
    uint16_t linkCount_ = 0;   // of the current top-level collection
    // walk refuses a descriptor in which both of these end up set.
    bool sawReportId_ = false;
    bool idZeroField_ = false;
    // Next free bit of every report, counted after the id byte.
    std::array<std::array<uint32_t, 256>, kTypes> positions_{};
    std::vector<HidCollectionInfo> collections_;
    std::vector<Pending> pending_;  // parallel to collections_
};

// After any failure `out` is empty. `error` gets a text when the descriptor is refused, but stays
// as it was when an exception ended the parse.
bool parseReportDescriptor(std::span<const uint8_t> bytes, HidReportDescriptor& out,
                           std::string* error) {
    out.collections.clear();
    try {
        std::string why;
        HidDescriptorParser parser(bytes);
        if (parser.run(out, why)) {
            return true;
        }
        if (error) {
            *error = std::move(why);
        }
    } catch (...) {
        // Only allocation can throw, and the sizes involved are bounded; still, a
        // hostile descriptor must never take the process down.
        out.collections.clear();
    }
    return false;
}

bool HidCollectionInfo::ownsReport(HidReportType type, uint8_t reportId) const {
    if (!validType(type)) {
        return false;
    }
    const auto& ids = reportIds_[typeIndex(type)];
    return std::find(ids.begin(), ids.end(), reportId) != ids.end();
}

const std::vector<HidButtonCaps>& HidCollectionInfo::buttonCaps(HidReportType type) const {
    // The method returns a reference, so an invalid type needs an empty list that outlives the
    // call.
    static const std::vector<HidButtonCaps> kNone;
    return validType(type) ? buttonCaps_[typeIndex(type)] : kNone;
}

const std::vector<HidValueCaps>& HidCollectionInfo::valueCaps(HidReportType type) const {
    static const std::vector<HidValueCaps> kNone;
    return validType(type) ? valueCaps_[typeIndex(type)] : kNone;
}

uint32_t HidCollectionInfo::maxUsageListLength(HidReportType type, uint16_t usagePage) const {
    if (!validType(type)) {
        return 0;
    }
    const auto& caps = buttonCaps_[typeIndex(type)];
    const auto& links = buttonLinks_[typeIndex(type)];
    uint64_t total = 0;
    size_t i = 0;
    while (i < caps.size()) {
        size_t end = i + 1;
        if (caps[i].isArray) {
            while (end < caps.size() && links[end].field == links[i].field) {
                ++end;
            }
        }
        // An array field holds at most reportCount usages however many caps it has; an alias
        // adds none of its own.
        const bool matches = !caps[i].isAlias &&
                             std::any_of(caps.begin() + i, caps.begin() + end, [&](const auto& c) {
                                 return usagePage == 0 || c.usagePage == usagePage;
                             });
        if (matches) {
            total += caps[i].reportCount;
        }
        i = end;
    }
    return static_cast<uint32_t>(std::min<uint64_t>(total, std::numeric_limits<uint32_t>::max()));
}

// The common gate of the decoders: it rejects an invalid type, an empty report, an id the
// collection does not own and a report that is too short. `bits` is set only once the id is found.
HidStatus HidCollectionInfo::checkReport(HidReportType type, std::span<const uint8_t> report,
                                         uint32_t& bits) const {
    if (!validType(type)) {
        return HidStatus::InvalidReportType;
    }
    if (report.empty()) {
        return HidStatus::InvalidReportLength;
    }
    const auto& ids = reportIds_[typeIndex(type)];
    const auto it = std::find(ids.begin(), ids.end(), report[0]);
    if (it == ids.end()) {
        return HidStatus::IncompatibleReportId;
    }
    bits = reportBits_[typeIndex(type)][static_cast<size_t>(it - ids.begin())];
    // The id byte is not counted: 20 bits need three more bytes. A longer report is accepted.
    if (report.size() - 1 < (static_cast<size_t>(bits) + 7) / 8) {
        return HidStatus::InvalidReportLength;
    }
    return HidStatus::Success;
}

HidStatus HidCollectionInfo::getUsages(HidReportType type, uint16_t usagePage,
                                       std::span<const uint8_t> report, uint16_t* usages,
                                       uint32_t& count) const {
    const uint32_t capacity = usages ? count : 0;
    count = 0;
    uint32_t bits = 0;
    const HidStatus status = checkReport(type, report, bits);
    if (status != HidStatus::Success) {
        return status;
    }
    const uint8_t id = report[0];
    const auto data = report.subspan(1);
    const auto& caps = buttonCaps_[typeIndex(type)];
    const auto& links = buttonLinks_[typeIndex(type)];
    const auto pageMatches = [&](const HidButtonCaps& cap) {
        return usagePage == 0 || cap.usagePage == usagePage;
    };

    bool found = false;
    bool overflow = false;
    const auto emit = [&](uint16_t usage) {
        if (count < capacity) {
            usages[count++] = usage;
        } else {
            overflow = true;
        }
    };

    size_t i = 0;
    while (i < caps.size()) {
        const HidButtonCaps& cap = caps[i];
        size_t end = i + 1;
        if (cap.isArray) {
            while (end < caps.size() && links[end].field == links[i].field) {
                ++end;
            }
        }
        const size_t groupStart = i;
        i = end;
        // A control with aliases is told by its preferred usage only.
        if (cap.isAlias || cap.reportId != id ||
            !std::any_of(caps.begin() + groupStart, caps.begin() + end, pageMatches)) {
            continue;
        }
        found = true;
        if (!fits(data, cap.bitPosition, uint64_t{cap.bitSize} * cap.reportCount)) {
            return HidStatus::InvalidReportLength;
        }
        if (!cap.isArray) {
            // Fields past a range's usages carry its last one.
            const uint32_t named = uint32_t{cap.usageMax} - cap.usageMin;
            for (uint32_t bit = 0; bit < cap.reportCount; ++bit) {
                if (readBits(data, cap.bitPosition + bit, 1) != 0) {
                    emit(cap.isRange ? static_cast<uint16_t>(cap.usageMin + std::min(bit, named))
                                     : cap.usageMin);
                }
            }
            continue;
        }
        for (uint32_t slot = 0; slot < cap.reportCount; ++slot) {
            const uint32_t raw = readBits(data, cap.bitPosition + slot * cap.bitSize, cap.bitSize);
            const int64_t value = cap.logicalMin < 0 ? signExtend(raw, cap.bitSize) : raw;
            if (value < cap.logicalMin || value > cap.logicalMax) {
                continue;
            }
            const auto index = static_cast<uint64_t>(value - cap.logicalMin);
            for (size_t k = groupStart; k < end; ++k) {
                const uint64_t first = links[k].firstIndex;
                const uint64_t length = uint64_t{caps[k].usageMax} - caps[k].usageMin + 1;
                if (index < first || index >= first + length) {
                    continue;
                }
                const auto usage = static_cast<uint16_t>(caps[k].usageMin + (index - first));
                // Usage 0 is reserved on every page: an array slot holding it is empty.
                if (pageMatches(caps[k]) && usage != 0) {
                    emit(usage);
                }
                break;
            }
        }
    }
    // Nothing of the page in this report is a lookup failure, not an empty list.
    if (!found) {
        return HidStatus::UsageNotFound;
    }
    return overflow ? HidStatus::BufferTooSmall : HidStatus::Success;
}

// Expects a type that checkReport has accepted. The result points into the collection's own table,
// and a null result leaves `bitPosition` unset.
const HidValueCaps* HidCollectionInfo::findValue(HidReportType type, uint16_t usagePage,
                                                 uint16_t usage, uint8_t reportId,
                                                 uint32_t& bitPosition) const {
    for (const HidValueCaps& cap : valueCaps_[typeIndex(type)]) {
        if (cap.reportId != reportId || cap.usagePage != usagePage || usage < cap.usageMin ||
            usage > cap.usageMax) {
            continue;
        }
        // A repeated usage owns several fields; the first one answers.
        const uint32_t field = cap.isRange ? static_cast<uint32_t>(usage - cap.usageMin) : 0;
        // For usages 0x30-0x32 of 16 bits each from bit 8, usage 0x31 is field 1 and starts at bit
        // 8 + 16 = 24.
        bitPosition = cap.bitPosition + field * cap.bitSize;
        return &cap;
    }
    return nullptr;
}

// Shared by both value getters. `raw` is 0 on every failure, and `cap` may only be used after
// Success.
HidStatus HidCollectionInfo::readValue(HidReportType type, uint16_t usagePage, uint16_t usage,
                                       std::span<const uint8_t> report, uint32_t& raw,
                                       const HidValueCaps*& cap) const {
    raw = 0;
    uint32_t bits = 0;
    const HidStatus status = checkReport(type, report, bits);
    if (status != HidStatus::Success) {
        return status;
    }
    uint32_t position = 0;
    cap = findValue(type, usagePage, usage, report[0], position);
    if (!cap) {
        return HidStatus::UsageNotFound;
    }
    const auto data = report.subspan(1);
    if (!fits(data, position, cap->bitSize)) {
        return HidStatus::InvalidReportLength;
    }
    raw = readBits(data, position, cap->bitSize);
    return HidStatus::Success;
}

// Returns the bits as an unsigned number even when the logical minimum is negative: an 8-bit -1
// arrives as 255.
HidStatus HidCollectionInfo::getUsageValue(HidReportType type, uint16_t usagePage, uint16_t usage,
                                           std::span<const uint8_t> report, uint32_t& value) const {
    const HidValueCaps* cap = nullptr;
    return readValue(type, usagePage, usage, report, value, cap);
}

HidStatus HidCollectionInfo::getScaledUsageValue(HidReportType type, uint16_t usagePage,
                                                 uint16_t usage, std::span<const uint8_t> report,
                                                 int32_t& value) const {
    value = 0;
    uint32_t raw = 0;
    const HidValueCaps* cap = nullptr;
    if (const HidStatus status = readValue(type, usagePage, usage, report, raw, cap);
        status != HidStatus::Success) {
        return status;
    }
    // A negative logical minimum marks the field as signed, so an 8-bit 0xFF is -1 here instead of
    // 255.
    const int64_t logical = cap->logicalMin < 0 ? signExtend(raw, cap->bitSize) : raw;
    const int64_t logicalMin = cap->logicalMin;
    const int64_t logicalMax = cap->logicalMax;
    int64_t physicalMin = cap->physicalMin;
    int64_t physicalMax = cap->physicalMax;
    // HID treats physical limits that are both 0 as not given; the logical ones stand in, and the
    // value comes out unscaled.
    if (physicalMin == 0 && physicalMax == 0) {
        physicalMin = logicalMin;
        physicalMax = logicalMax;
    }
    // Rejects empty or reversed ranges, which also keeps the division below from having a zero
    // divisor.
    if (logicalMin >= logicalMax || physicalMin >= physicalMax) {
        return HidStatus::BadLogPhyValues;
    }
    if (logical < logicalMin || logical > logicalMax) {
        // Fields that declare a null state use values outside the range to say that there is no
        // reading.
        return cap->hasNull ? HidStatus::Null : HidStatus::ValueOutOfRange;
    }
    // Both spans are below 2^32, so their product fits in 64 unsigned bits.
    const auto offset = static_cast<uint64_t>(logical - logicalMin);
    const auto physicalSpan = static_cast<uint64_t>(physicalMax - physicalMin);
    const auto logicalSpan = static_cast<uint64_t>(logicalMax - logicalMin);
    // Rounds down towards the physical minimum: logical 128 of 0-255 on a physical range of 0-100
    // gives 12800 / 255 = 50. The result stays between the physical limits, so it fits in 32 bits.
    const int64_t scaled = physicalMin + static_cast<int64_t>(offset * physicalSpan / logicalSpan);
    value = static_cast<int32_t>(scaled);
    return HidStatus::Success;
}

}  // namespace halvex::platform
