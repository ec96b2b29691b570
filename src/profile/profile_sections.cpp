#include "profile/profile_sections.h"

#include "profile/json_access.h"

namespace halvex::profile {

namespace {

uint8_t Byte(const Json::Value& object, const char* key) {
    return FieldOf<uint8_t>(Member(object, key));
}

uint8_t Flag(const Json::Value& object, const char* key) {
    return BoolOf(Member(object, key)) ? 1 : 0;
}

// Numbers are written as signed integers, flags as 0 or 1.
Json::Value Int(int value) {
    return Json::Value(value);
}
Json::Value FlagInt(uint8_t value) {
    return Json::Value(value != 0 ? 1 : 0);
}

}  // namespace

LightInfoRecord LightInfoFromJson(const Json::Value& section) {
    LightInfoRecord r;
    r.selectItem = Byte(section, "SelectItem");
    r.light = Byte(section, "Light");
    r.speed = Byte(section, "Speed");
    r.fx = Byte(section, "Fx");
    r.multiColor = Flag(section, "MultiColor");
    r.red = Byte(section, "Red");
    r.green = Byte(section, "Green");
    r.blue = Byte(section, "Blue");
    r.zzccLedMode = Byte(section, "ZZCCLedMode");
    r.customGroup = Byte(section, "CustomGroup");
    r.oldLedmode = Byte(section, "OldLedmode");
    return r;
}

Json::Value LightInfoToJson(const LightInfoRecord& r) {
    Json::Value section(Json::objectValue);
    section["SelectItem"] = Int(r.selectItem);
    section["Light"] = Int(r.light);
    section["Speed"] = Int(r.speed);
    section["Fx"] = Int(r.fx);
    section["MultiColor"] = FlagInt(r.multiColor);
    section["Red"] = Int(r.red);
    section["Green"] = Int(r.green);
    section["Blue"] = Int(r.blue);
    section["ZZCCLedMode"] = Int(r.zzccLedMode);
    section["CustomGroup"] = Int(r.customGroup);
    section["OldLedmode"] = Int(r.oldLedmode);
    return section;
}

AudioLightRecord AudioLightFromJson(const Json::Value& section) {
    AudioLightRecord r;
    r.audioMode = Byte(section, "AudioMode");
    r.bkColorR = Byte(section, "BkColorR");
    r.bkColorG = Byte(section, "BkColorG");
    r.bkColorB = Byte(section, "BkColorB");
    r.fgColorR = Byte(section, "FgColorR");
    r.fgColorG = Byte(section, "FgColorG");
    r.fgColorB = Byte(section, "FgColorB");
    r.sevenColorFlags = Flag(section, "7ColorFlags");
    r.colorTypeFlags = Flag(section, "ColorTypeFlags");
    return r;
}

Json::Value AudioLightToJson(const AudioLightRecord& r) {
    Json::Value section(Json::objectValue);
    section["AudioMode"] = Int(r.audioMode);
    section["BkColorR"] = Int(r.bkColorR);
    section["BkColorG"] = Int(r.bkColorG);
    section["BkColorB"] = Int(r.bkColorB);
    section["FgColorR"] = Int(r.fgColorR);
    section["FgColorG"] = Int(r.fgColorG);
    section["FgColorB"] = Int(r.fgColorB);
    section["7ColorFlags"] = FlagInt(r.sevenColorFlags);
    section["ColorTypeFlags"] = FlagInt(r.colorTypeFlags);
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
        LightInfoRecord& r = list[i];
        if (area.isNull()) {
            continue;
        }
        r.selectItem = Byte(area, "LEDREGMode");
        r.light = Byte(area, "LEDBrightness");
        r.speed = Byte(area, "LEDSpeed");
        r.fx = Flag(area, "LEDDirection");
        r.multiColor = Flag(area, "LEDMultiColor");
        r.red = Byte(area, "red");
        r.green = Byte(area, "green");
        r.blue = Byte(area, "blue");
        r.present = 1;
    }
    return list;
}

std::vector<KeyRecord> KeyListFromJson(const Json::Value& section) {
    std::vector<KeyRecord> list;
    if (!section.isArray()) {
        return list;
    }
    list.reserve(section.size());
    for (Json::ArrayIndex i = 0; i < section.size(); ++i) {
        const Json::Value& key = section[i];
        const auto index = static_cast<uint16_t>(i);
        list.push_back({{index, KeyAssignment::FromInt(IntOf(Member(key, "Assignment")))},
                        {index, KeyAssignment::FromInt(IntOf(Member(key, "DefaultAssignment")))}});
    }
    return list;
}

void StoreKeyList(Json::Value& section, const std::vector<KeyRecord>& list) {
    // The position in the list, not the key tag in the record, picks the element.
    for (size_t i = 0; i < list.size(); ++i) {
        Json::Value& key = ElementForWrite(section, static_cast<Json::ArrayIndex>(i));
        MemberForWrite(key, "Assignment") = Json::Value(list[i].current.code.ToInt());
    }
}

std::vector<EffectStep> EffectStepsFromJson(const Json::Value& effectList) {
    std::vector<EffectStep> steps;
    if (!effectList.isArray()) {
        return steps;
    }
    steps.reserve(effectList.size());
    for (const Json::Value& e : effectList) {
        EffectStep s;
        s.ledRegMode = Byte(e, "LEDREGMode");
        s.ledBrightness = Byte(e, "LEDBrightness");
        s.ledSpeed = Byte(e, "LEDSpeed");
        s.ledDirection = Byte(e, "LEDDirection");
        s.ledMultiColor = Byte(e, "LEDMultiColor");
        s.red = Byte(e, "red");
        s.green = Byte(e, "green");
        s.blue = Byte(e, "blue");
        s.time = FieldOf<int32_t>(Member(e, "Time"));
        s.cycle = FieldOf<int32_t>(Member(e, "Cyle"));
        steps.push_back(s);
    }
    return steps;
}

}  // namespace halvex::profile
