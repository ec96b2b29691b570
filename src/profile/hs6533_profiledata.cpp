/*
 * Reads and writes the headset's own sections inside the working entry held by the base class;
 * nothing here touches the disk, so changes last only once the entry is saved. Shipped and custom
 * equalisers differ in how they choose a section and row, then share ReadBands and WriteBands.
 * Reading bands can modify the entry, because gaps are filled in on the way.
 */
#include "profile/hs6533_profiledata.h"

#include <string>

#include "platform/trace.h"
#include "profile/json_access.h"
#include "profile/profile_fields.h"

namespace halvex::profile {

namespace {

// ReadBands and WriteBands treat a negative row as "nothing to do", which is how a type without a
// row passes through them harmlessly.
constexpr int32_t kNoRow = -1;

bool CustomIndexAllowed(int32_t index) {
    if (index >= 0 && index < CHs6533Profiledata::kMaxCustomEq) {
        return true;
    }
    trace::line(trace::Category::Device, "custom equaliser refused: " + std::to_string(index));
    return false;
}

}  // namespace

HeadsetSettings CHs6533Profiledata::ReadHeadsetSettings() {
    headsetSettings_ =
        ReadRecord(kHeadsetSettingsFields, Member(WorkingEntry(), section::kHeadsetSettings));
    return headsetSettings_;
}

void CHs6533Profiledata::WriteHeadsetSettings(const HeadsetSettings& s) {
    headsetSettings_ = s;
    WriteFields(kHeadsetSettingsFields, s,
                MemberForWrite(WorkingEntryForWrite(), section::kHeadsetSettings));
}

int32_t CHs6533Profiledata::EqRowForType(int32_t type) {
    if (type < 0 || type == 13) {
        return kNoRow;
    }
    if (type == 0 || type > 13) {
        return 1;
    }
    return type;
}

// Type 5 reads element 5 of the section and type 20 reads element 1. Element 0 is never reached
// this way, since EqRowForType maps type 0 to row 1.
std::vector<int32_t> CHs6533Profiledata::ReadEqValues(int32_t type) {
    return ReadBands(section::kEqValues, EqRowForType(type));
}

void CHs6533Profiledata::WriteEqValues(int32_t type, const EqBandValues& values) {
    WriteBands(section::kEqValues, EqRowForType(type), values);
}

std::vector<std::string> CHs6533Profiledata::ReadCustomEqNames() {
    std::vector<std::string> names;
    const Json::Value& stored = Member(WorkingEntry(), section::kCustomEqNames);
    if (stored.isArray()) {
        names.reserve(stored.size());
        // An element without a name still adds an empty string, so positions in the result match
        // positions in the stored array.
        for (const Json::Value& e : stored) {
            names.push_back(StringOf(Member(e, section::kEqName)));
        }
    }
    return names;
}

void CHs6533Profiledata::WriteCustomEqNames(const std::vector<std::string>& names) {
    Json::Value list(Json::arrayValue);
    for (const std::string& name : names) {
        Json::Value e(Json::objectValue);
        e[section::kEqName] = name;
        list.append(std::move(e));
    }
    // The whole array is swapped for the new one: a shorter list drops the old tail, and other
    // members the old elements carried are lost.
    MemberForWrite(WorkingEntryForWrite(), section::kCustomEqNames) = std::move(list);
}

std::vector<int32_t> CHs6533Profiledata::ReadCustomEqValues(int32_t index) {
    // The check comes before any access because even a read writes when bands are missing, and
    // ElementForWrite grows the array up to the index it is given.
    if (!CustomIndexAllowed(index)) {
        return {};
    }
    return ReadBands(section::kCustomEqValues, index);
}

void CHs6533Profiledata::WriteCustomEqValues(int32_t index, const EqBandValues& values) {
    if (CustomIndexAllowed(index)) {
        WriteBands(section::kCustomEqValues, index, values);
    }
}

std::vector<int32_t> CHs6533Profiledata::ReadBands(const char* sectionKey, int32_t row) {
    if (row < 0) {
        return {};
    }
    // This reference points into the working entry and is used only before the filling step below,
    // which may replace the node it refers to.
    const Json::Value& stored = Element(Member(WorkingEntry(), sectionKey), row);
    std::vector<int32_t> values(kEqBands, 0);
    bool complete = true;
    for (int band = 0; band < kEqBands; ++band) {
        const Json::Value& e = Element(stored, band);
        // An object without the band value reads as 0 but counts as present; only an element that
        // is no object marks the row incomplete.
        if (e.isObject()) {
            values[static_cast<size_t>(band)] = FieldOf<int32_t>(Member(e, section::kBandValue));
        } else {
            complete = false;
        }
    }
    if (!complete) {
        // Missing bands are stored as zero, so the profile holds all ten.
        Json::Value& target = ElementForWrite(MemberForWrite(WorkingEntryForWrite(), sectionKey),
                                              static_cast<Json::ArrayIndex>(row));
        for (int band = 0; band < kEqBands; ++band) {
            Json::Value& e = ElementForWrite(target, static_cast<Json::ArrayIndex>(band));
            // Objects are left alone, so the values already read stay true to the entry: with
            // bands 0 to 6 present, only 7 to 9 are set to zero.
            if (!e.isObject()) {
                SetInt(e, section::kBandValue, 0);
            }
        }
    }
    return values;
}

void CHs6533Profiledata::WriteBands(const char* sectionKey, int32_t row,
                                    const EqBandValues& values) {
    if (row < 0) {
        return;
    }
    Json::Value& target = ElementForWrite(MemberForWrite(WorkingEntryForWrite(), sectionKey),
                                          static_cast<Json::ArrayIndex>(row));
    // SetInt changes one member of each band, so anything else stored in a band's object survives.
    for (int band = 0; band < kEqBands; ++band) {
        SetInt(ElementForWrite(target, static_cast<Json::ArrayIndex>(band)), section::kBandValue,
               values[static_cast<size_t>(band)]);
    }
}

}  // namespace halvex::profile
