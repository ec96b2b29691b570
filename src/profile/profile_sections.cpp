#include "profile/profile_sections.h"

#include "profile/json_access.h"
#include "profile/profile_fields.h"

namespace halvex::profile {

LightInfoRecord LightInfoFromJson(const Json::Value& section) {
    return ReadRecord(kLightInfoFields, section);
}

Json::Value LightInfoToJson(const LightInfoRecord& r) {
    // A new object: keys that are not the record's do not survive a write.
    Json::Value section(Json::objectValue);
    WriteFields(kLightInfoFields, r, section);
    return section;
}

AudioLightRecord AudioLightFromJson(const Json::Value& section) {
    return ReadRecord(kAudioLightFields, section);
}

Json::Value AudioLightToJson(const AudioLightRecord& r) {
    Json::Value section(Json::objectValue);
    WriteFields(kAudioLightFields, r, section);
    return section;
}

std::vector<LightInfoRecord> LightListFromJson(const Json::Value& section) {
    std::vector<LightInfoRecord> list;
    if (!section.isArray()) {
        return list;
    }
    list.resize(section.size());
    for (Json::ArrayIndex i = 0; i < section.size(); ++i) {
        const Json::Value& area = section[i];
        // A null element is skipped but keeps the slot that resize() made for it, so [a, null, b]
        // gives three records and b stays at index 2.
        if (area.isNull()) {
            continue;
        }
        ReadFields(kLightListFields, area, list[i]);
        list[i].present = 1;
    }
    return list;
}

std::vector<KeyRecord> KeyListFromJson(const Json::Value& section) {
    std::vector<KeyRecord> list;
    if (!section.isArray()) {
        return list;
    }
    list.reserve(section.size());
    // A code is three bytes; a number outside them names no assignment (its low bits would
    // be another one). Such a current code gives way to the default, a default to nothing.
    const auto codeFits = [](const Json::Value& element, const char* key) {
        const int64_t code = ClampedIntOf(Member(element, key), -1, int64_t{1} << 24);
        return code >= 0 && code < int64_t{1} << 24;
    };
    for (Json::ArrayIndex i = 0; i < section.size(); ++i) {
        KeyRecord record = ReadRecord(kKeyListFields, section[i]);
        if (!codeFits(section[i], kKeyListFields[1].key)) {
            record.defaults.code = KeyAssignment{};
        }
        if (!codeFits(section[i], kKeyListFields[0].key)) {
            record.current.code = record.defaults.code;
        }
        record.current.key = record.defaults.key = static_cast<uint16_t>(i);
        list.push_back(record);
    }
    return list;
}

void StoreKeyList(Json::Value& section, const std::vector<KeyRecord>& list) {
    // The position in the list, not the key tag in the record, picks the element.
    for (size_t i = 0; i < list.size(); ++i) {
        WriteFields(kKeyListFields, list[i],
                    ElementForWrite(section, static_cast<Json::ArrayIndex>(i)));
    }
}

std::vector<EffectStep> EffectStepsFromJson(const Json::Value& effectList) {
    std::vector<EffectStep> steps;
    if (!effectList.isArray()) {
        return steps;
    }
    steps.reserve(effectList.size());
    for (const Json::Value& e : effectList) {
        steps.push_back(ReadRecord(kEffectStepFields, e));
    }
    return steps;
}

}  // namespace halvex::profile
