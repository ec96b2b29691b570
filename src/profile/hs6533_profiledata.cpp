#include "profile/hs6533_profiledata.h"

#include <string>

#include "platform/trace.h"
#include "profile/json_access.h"

namespace halvex::profile {

namespace {

constexpr const char* kSettings = "SystemSetStages";
constexpr const char* kEqValues = "EQHzValueInfo";
constexpr const char* kCustomEqNames = "CustomEQNameInfo";
constexpr const char* kCustomEqValues = "CustomEQHzValueInfo";
constexpr int32_t kNoRow = -1;

int32_t Int(const Json::Value& object, const char* key) {
    return FieldOf<int32_t>(Member(object, key));
}

bool CustomIndexAllowed(int32_t index) {
    if (index >= 0 && index < CHs6533Profiledata::kMaxCustomEq) {
        return true;
    }
    trace::line(trace::Category::Device, "custom equaliser refused: " + std::to_string(index));
    return false;
}

}  // namespace

HeadsetSettings CHs6533Profiledata::ReadHeadsetSettings() {
    const Json::Value& section = Member(WorkingEntry(), kSettings);
    headsetSettings_ = {Int(section, "MagicEnable"),      Int(section, "MagicType"),
                        Int(section, "EqType"),           Int(section, "CustomEqSeletIndex"),
                        Int(section, "MicInSelect"),      Int(section, "MicInValue"),
                        Int(section, "MicMoniterSelect"), Int(section, "MicMoniterValue")};
    return headsetSettings_;
}

void CHs6533Profiledata::WriteHeadsetSettings(const HeadsetSettings& s) {
    headsetSettings_ = s;
    Json::Value& section = MemberForWrite(WorkingEntryForWrite(), kSettings);
    SetInt(section, "MagicEnable", s.magicEnable);
    SetInt(section, "MagicType", s.magicType);
    SetInt(section, "EqType", s.eqType);
    SetInt(section, "CustomEqSeletIndex", s.customEqSelectIndex);
    SetInt(section, "MicInSelect", s.micInSelect);
    SetInt(section, "MicInValue", s.micInValue);
    SetInt(section, "MicMoniterSelect", s.micMonitorSelect);
    SetInt(section, "MicMoniterValue", s.micMonitorValue);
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

std::vector<int32_t> CHs6533Profiledata::ReadEqValues(int32_t type) {
    return ReadBands(kEqValues, EqRowForType(type));
}

void CHs6533Profiledata::WriteEqValues(int32_t type, const EqBandValues& values) {
    WriteBands(kEqValues, EqRowForType(type), values);
}

std::vector<std::string> CHs6533Profiledata::ReadCustomEqNames() {
    std::vector<std::string> names;
    const Json::Value& stored = Member(WorkingEntry(), kCustomEqNames);
    if (stored.isArray()) {
        names.reserve(stored.size());
        for (const Json::Value& e : stored) {
            names.push_back(StringOf(Member(e, "Name")));
        }
    }
    return names;
}

void CHs6533Profiledata::WriteCustomEqNames(const std::vector<std::string>& names) {
    Json::Value list(Json::arrayValue);
    for (const std::string& name : names) {
        Json::Value e(Json::objectValue);
        e["Name"] = name;
        list.append(std::move(e));
    }
    MemberForWrite(WorkingEntryForWrite(), kCustomEqNames) = std::move(list);
}

std::vector<int32_t> CHs6533Profiledata::ReadCustomEqValues(int32_t index) {
    if (!CustomIndexAllowed(index)) {
        return {};
    }
    return ReadBands(kCustomEqValues, index);
}

void CHs6533Profiledata::WriteCustomEqValues(int32_t index, const EqBandValues& values) {
    if (CustomIndexAllowed(index)) {
        WriteBands(kCustomEqValues, index, values);
    }
}

std::vector<int32_t> CHs6533Profiledata::ReadBands(const char* section, int32_t row) {
    if (row < 0) {
        return {};
    }
    const Json::Value& stored = Element(Member(WorkingEntry(), section), row);
    std::vector<int32_t> values(kEqBands, 0);
    bool complete = true;
    for (int band = 0; band < kEqBands; ++band) {
        const Json::Value& e = Element(stored, band);
        if (e.isObject()) {
            values[static_cast<size_t>(band)] = Int(e, "value");
        } else {
            complete = false;
        }
    }
    if (!complete) {
        // Missing bands are stored as zero, so the profile holds all ten.
        Json::Value& target = ElementForWrite(MemberForWrite(WorkingEntryForWrite(), section),
                                              static_cast<Json::ArrayIndex>(row));
        for (int band = 0; band < kEqBands; ++band) {
            Json::Value& e = ElementForWrite(target, static_cast<Json::ArrayIndex>(band));
            if (!e.isObject()) {
                SetInt(e, "value", 0);
            }
        }
    }
    return values;
}

void CHs6533Profiledata::WriteBands(const char* section, int32_t row, const EqBandValues& values) {
    if (row < 0) {
        return;
    }
    Json::Value& target = ElementForWrite(MemberForWrite(WorkingEntryForWrite(), section),
                                          static_cast<Json::ArrayIndex>(row));
    for (int band = 0; band < kEqBands; ++band) {
        SetInt(ElementForWrite(target, static_cast<Json::ArrayIndex>(band)), "value",
               values[static_cast<size_t>(band)]);
    }
}

}  // namespace halvex::profile
