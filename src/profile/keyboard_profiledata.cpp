/*
 * Moves a keyboard's settings, per-key colours and selected colour group between the JSON working
 * entry, reached through the base class, and typed records. Reads and accepted writes also refresh
 * member copies, which the Current-style accessors return without going back to the JSON. Changes
 * reach only the working entry; no method here saves a file.
 */
#include "profile/keyboard_profiledata.h"

#include <string>

#include "platform/trace.h"
#include "profile/json_access.h"
#include "profile/profile_fields.h"

namespace halvex::profile {

namespace {

void Trace(const std::string& text) {
    trace::line(trace::Category::Device, text);
}

// Shared check for the methods that take a group from the caller. It logs the refusal itself, so
// callers just return.
bool GroupAllowed(int32_t group) {
    if (group >= 0 && group < CKeyboardProfiledata::kMaxCustomGroups) {
        return true;
    }
    Trace("custom colour group refused: " + std::to_string(group));
    return false;
}

}  // namespace

KeyboardSettingWords CKeyboardProfiledata::ReadKeyboardSettings() {
    keyboardSettings_ =
        ReadRecord(kKeyboardSettingsFields, Member(WorkingEntry(), section::kSystemStages));
    return keyboardSettings_.ToWords();
}

void CKeyboardProfiledata::WriteKeyboardSettings(const KeyboardSettingWords& words) {
    keyboardSettings_ = KeyboardSettings::FromWords(words);
    // Only the keyboard's keys are set; the mouse's keys, or anything else, stay.
    WriteFields(kKeyboardSettingsFields, keyboardSettings_,
                MemberForWrite(WorkingEntryForWrite(), section::kSystemStages));
}

std::vector<CustomKeyColor> CKeyboardProfiledata::ReadCustomColors(int32_t group, int32_t count) {
    if (!GroupAllowed(group)) {
        return {};
    }
    if (count < 0 || count > kMaxCustomKeys) {
        Trace("custom colour key count refused: " + std::to_string(count));
        return {};
    }
    // A path that is absent is not an error here: elements that are not objects are collected as
    // missing in the loop below.
    const Json::Value& stored = Element(
        Member(Member(WorkingEntry(), section::kCustomLightMode), section::kLightColorInfo), group);
    // The count was checked above, so the cast cannot turn a negative number into a huge size.
    // Entries that are not filled below keep their default colour.
    std::vector<CustomKeyColor> list(static_cast<size_t>(count));
    // Positions are only collected while reading, so a group that is complete is read without
    // asking for write access to the working entry. With a count of 3 and only element 1 absent,
    // just element 1 is written afterwards.
    std::vector<Json::ArrayIndex> missing;
    for (int32_t j = 0; j < count; ++j) {
        const Json::Value& key = Element(stored, j);
        if (key.isObject()) {
            list[static_cast<size_t>(j)] = ReadRecord(kCustomKeyColorFields, key);
        } else {
            missing.push_back(static_cast<Json::ArrayIndex>(j));
        }
    }
    // Keys with no usable colour are stored as zero colours, so the profile holds every
    // key the caller asked for.
    if (!missing.empty()) {
        Json::Value& info =
            MemberForWrite(MemberForWrite(WorkingEntryForWrite(), section::kCustomLightMode),
                           section::kLightColorInfo);
        Json::Value& target = ElementForWrite(info, static_cast<Json::ArrayIndex>(group));
        for (const Json::ArrayIndex j : missing) {
            Json::Value zero(Json::objectValue);
            WriteFields(kCustomKeyColorFields, CustomKeyColor{}, zero);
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
    // The member copy takes the list even when it is empty, while the early return below then
    // leaves the stored group as it was. An empty list therefore does not erase colours from the
    // profile.
    customColors_ = list;
    if (list.empty()) {
        return;
    }
    Json::Value& info =
        MemberForWrite(MemberForWrite(WorkingEntryForWrite(), section::kCustomLightMode),
                       section::kLightColorInfo);
    Json::Value& target = ElementForWrite(info, static_cast<Json::ArrayIndex>(group));
    for (size_t i = 0; i < list.size(); ++i) {
        WriteFields(kCustomKeyColorFields, list[i],
                    ElementForWrite(target, static_cast<Json::ArrayIndex>(i)));
    }
}

int32_t CKeyboardProfiledata::ReadCustomGroup() {
    customGroup_ = FieldOf<int32_t>(
        Member(Member(WorkingEntry(), section::kCustomLightMode), section::kCustomGroupIndex));
    return customGroup_;
}

// A refused group leaves both the member copy and the working entry unchanged, so the two do not
// drift apart.
void CKeyboardProfiledata::WriteCustomGroup(int32_t group) {
    if (!GroupAllowed(group)) {
        return;
    }
    customGroup_ = group;
    SetInt(MemberForWrite(WorkingEntryForWrite(), section::kCustomLightMode),
           section::kCustomGroupIndex, group);
}

}  // namespace halvex::profile
