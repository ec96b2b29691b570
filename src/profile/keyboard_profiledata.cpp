#include "profile/keyboard_profiledata.h"

#include <string>

#include "platform/trace.h"
#include "profile/json_access.h"

namespace halvex::profile {

namespace {

constexpr const char* kCustomLightMode = "CustomLightMode";
constexpr const char* kLightColorInfo = "LightColorInfo";
constexpr const char* kGroupIndex = "CustomLightModeGroupIndex";

void Trace(const std::string& text) {
    trace::line(trace::Category::Device, text);
}

bool GroupAllowed(int32_t group) {
    if (group >= 0 && group < CKeyboardProfiledata::kMaxCustomGroups) {
        return true;
    }
    Trace("custom colour group refused: " + std::to_string(group));
    return false;
}

CustomKeyColor ColorOf(const Json::Value& key) {
    return {FieldOf<uint8_t>(Member(key, "Red")), FieldOf<uint8_t>(Member(key, "Green")),
            FieldOf<uint8_t>(Member(key, "Blue")), FieldOf<uint8_t>(Member(key, "Alpha"))};
}

void StoreColor(Json::Value& key, const CustomKeyColor& color) {
    SetInt(key, "Red", color.red);
    SetInt(key, "Green", color.green);
    SetInt(key, "Blue", color.blue);
    SetInt(key, "Alpha", color.alpha);
}

}  // namespace

KeyboardSettingWords CKeyboardProfiledata::ReadKeyboardSettings() {
    const Json::Value& section = Member(WorkingEntry(), "SystemStages");
    KeyboardSettings settings;
    settings.repeat = FieldOf<uint16_t>(Member(section, "Repeat"));
    settings.repeatDelay = FieldOf<uint16_t>(Member(section, "RepeatDelay"));
    settings.key6Flag = FieldOf<uint16_t>(Member(section, "Key6Flag"));
    settings.pollingRate = FieldOf<uint16_t>(Member(section, "PollingRate"));
    settings.pollingRate24G = FieldOf<uint16_t>(Member(section, "PollingRate24G"));
    settings.wFlag = FieldOf<uint16_t>(Member(section, "WFlag"));
    settings.winFlag = FieldOf<uint16_t>(Member(section, "WinFlag"));
    settings.sleep = FieldOf<uint16_t>(Member(section, "Sleep"));
    settings.closeApp = FieldOf<uint16_t>(Member(section, "CloseApp"));
    keyboardSettings_ = settings;
    return settings.ToWords();
}

void CKeyboardProfiledata::WriteKeyboardSettings(const KeyboardSettingWords& words) {
    const KeyboardSettings s = KeyboardSettings::FromWords(words);
    keyboardSettings_ = s;
    // Only the nine keys are set; anything else in the section stays.
    Json::Value& section = MemberForWrite(WorkingEntryForWrite(), "SystemStages");
    SetInt(section, "Repeat", s.repeat);
    SetInt(section, "RepeatDelay", s.repeatDelay);
    SetInt(section, "Key6Flag", s.key6Flag);
    SetInt(section, "PollingRate", s.pollingRate);
    SetInt(section, "PollingRate24G", s.pollingRate24G);
    SetInt(section, "WFlag", s.wFlag);
    SetInt(section, "WinFlag", s.winFlag);
    SetInt(section, "Sleep", s.sleep);
    SetInt(section, "CloseApp", s.closeApp);
}

std::vector<CustomKeyColor> CKeyboardProfiledata::ReadCustomColors(int32_t group, int32_t count) {
    if (!GroupAllowed(group)) {
        return {};
    }
    if (count < 0 || count > kMaxCustomKeys) {
        Trace("custom colour key count refused: " + std::to_string(count));
        return {};
    }
    const Json::Value& stored =
        Element(Member(Member(WorkingEntry(), kCustomLightMode), kLightColorInfo), group);
    std::vector<CustomKeyColor> list(static_cast<size_t>(count));
    std::vector<Json::ArrayIndex> missing;
    for (int32_t j = 0; j < count; ++j) {
        const Json::Value& key = Element(stored, j);
        if (key.isObject()) {
            list[static_cast<size_t>(j)] = ColorOf(key);
        } else {
            missing.push_back(static_cast<Json::ArrayIndex>(j));
        }
    }
    // Keys with no usable colour are stored as zero colours, so the profile holds every
    // key the caller asked for.
    if (!missing.empty()) {
        Json::Value& info = MemberForWrite(MemberForWrite(WorkingEntryForWrite(), kCustomLightMode),
                                           kLightColorInfo);
        Json::Value& target = ElementForWrite(info, static_cast<Json::ArrayIndex>(group));
        for (const Json::ArrayIndex j : missing) {
            Json::Value zero(Json::objectValue);
            StoreColor(zero, {});
            ElementForWrite(target, j) = std::move(zero);
        }
    }
    customColors_ = list;
    return list;
}

void CKeyboardProfiledata::WriteCustomColors(const std::vector<CustomKeyColor>& list,
                                             int32_t group) {
    if (!GroupAllowed(group)) {
        return;
    }
    customColors_ = list;
    if (list.empty()) {
        return;
    }
    Json::Value& info =
        MemberForWrite(MemberForWrite(WorkingEntryForWrite(), kCustomLightMode), kLightColorInfo);
    Json::Value& target = ElementForWrite(info, static_cast<Json::ArrayIndex>(group));
    for (size_t i = 0; i < list.size(); ++i) {
        StoreColor(ElementForWrite(target, static_cast<Json::ArrayIndex>(i)), list[i]);
    }
}

int32_t CKeyboardProfiledata::ReadCustomGroup() {
    customGroup_ = FieldOf<int32_t>(Member(Member(WorkingEntry(), kCustomLightMode), kGroupIndex));
    return customGroup_;
}

void CKeyboardProfiledata::WriteCustomGroup(int32_t group) {
    if (!GroupAllowed(group)) {
        return;
    }
    customGroup_ = group;
    SetInt(MemberForWrite(WorkingEntryForWrite(), kCustomLightMode), kGroupIndex, group);
}

}  // namespace halvex::profile
