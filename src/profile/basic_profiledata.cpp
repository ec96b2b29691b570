#include "profile/basic_profiledata.h"

#include <filesystem>

#include "platform/trace.h"
#include "profile/data_paths.h"
#include "profile/file_limits.h"
#include "profile/json_access.h"
#include "profile/profile_fields.h"
#include "profile/profile_file.h"
#include "profile/profile_sections.h"

namespace halvex::profile {

namespace {

void Trace(const std::string& text) {
    trace::line(trace::Category::Device, text);
}

}  // namespace

bool CBasicProfiledata::SaveProfile() {
    return SaveDeviceEntry(workingEntry_, profilePath_);
}

bool CBasicProfiledata::SaveDeviceEntry(const Json::Value& value, const std::string& path) {
    return StoreEntry(ReadJsonDataFile(path, limits::kProfile), path, value, false);
}

bool CBasicProfiledata::SaveSecondary(const std::string& path) {
    return SaveDeviceEntry(secondaryEntry_, path);
}

bool CBasicProfiledata::WriteJsonFile(const Json::Value& value, const std::string& path) {
    return profile::WriteJsonFile(value, path);
}

void CBasicProfiledata::SetProfilePath(const std::string& path) {
    if (!path.empty()) {
        profilePath_ = path;
    }
}

void CBasicProfiledata::SetDefaultPath(const std::string& path) {
    if (!path.empty()) {
        defaultPath_ = path;
    }
}

Json::Value CBasicProfiledata::LoadProfile(const std::string& path) {
    return LoadEntry(path, workingEntry_);
}

Json::Value CBasicProfiledata::LoadSecondary(const std::string& path) {
    return LoadEntry(path, secondaryEntry_);
}

bool CBasicProfiledata::ResetWorkingEntryToDefault() {
    const Json::Value defaults = ReadJsonFile(defaultPath_, limits::kProfile);
    const Json::Value& entry = DeviceEntryOf(defaults, deviceIndex_);
    if (!entry.isObject()) {
        return false;
    }
    workingEntry_ = entry;
    return true;
}

Json::Value CBasicProfiledata::LoadEntry(const std::string& path, Json::Value& entry) {
    JsonDocument file = ReadJsonDataFile(path, limits::kProfile);
    const Json::Value& found = DeviceEntryOf(file.value, deviceIndex_);
    if (found.isObject()) {
        entry = found;
        return entry;
    }
    // Every section operation expects an object; anything else is as good as missing.
    const bool replacing = !found.isNull();
    entry = DeviceEntryOf(ReadJsonFile(defaultPath_, limits::kProfile), deviceIndex_);
    if (!entry.isObject()) {
        entry = Json::Value();
    }
    StoreEntry(std::move(file), path, entry, replacing);
    return entry;
}

bool CBasicProfiledata::StoreEntry(JsonDocument file, const std::string& path,
                                   const Json::Value& entry, bool replacing) {
    if (deviceIndex_ < 0) {
        Trace("no profile entry for device index " + std::to_string(deviceIndex_));
        return false;
    }
    // Content that cannot be carried over into the new file is kept beside it, never
    // silently overwritten.
    bool keepAside = replacing || file.status == JsonFileStatus::Unreadable ||
                     file.status == JsonFileStatus::Invalid ||
                     file.status == JsonFileStatus::TooLarge;
    if (!PlaceDeviceEntry(file.value, static_cast<Json::ArrayIndex>(deviceIndex_), entry)) {
        keepAside = true;
    }
    if (keepAside && file.status != JsonFileStatus::Missing) {
        std::filesystem::path keptAs;
        if (!KeepUnreadableFile(path, keptAs)) {
            Trace("profile file unusable and cannot be kept aside, left as it is: " + path);
            return false;
        }
        Trace("profile file unusable, kept as " + keptAs.string());
    }
    return WriteJsonFile(file.value, path);
}

Json::Value CBasicProfiledata::LoadLightConfig(const std::string& path) {
    lightConfig_ = ReadJsonFile(path, limits::kLightConfig);
    lightConfigSource_ = path;
    return lightConfig_;
}

std::vector<EffectStep> CBasicProfiledata::ReadCustomEffect() {
    effectSteps_.clear();
    // Row by device index, then the entry at SelectItem (user effects are not offset
    // behind built-in ones).
    const Json::Value& row = Element(Member(lightConfig_, lightconfig::kEffectRows), deviceIndex_);
    const Json::Value& effect = Element(row, currentLight_.selectItem);
    if (effect.isNull()) {
        return effectSteps_;
    }
    const std::string name = StringOf(Member(effect, lightconfig::kGuid)) + ".light";
    if (!IsPlainFileName(name)) {
        Trace("custom effect name refused: " + name);
        return effectSteps_;
    }
    const auto file = std::filesystem::path(lightConfigSource_).parent_path() / name;
    effectSteps_ = EffectStepsFromJson(
        Member(ReadJsonFile(file, limits::kEffectSteps), lightconfig::kEffectList));
    return effectSteps_;
}

LightInfoRecord CBasicProfiledata::ReadLightInfo() {
    currentLight_ = LightInfoFromJson(Member(workingEntry_, section::kLightInfo));
    return currentLight_;
}

void CBasicProfiledata::WriteLightInfo(const LightInfoRecord& record) {
    currentLight_ = record;
    MemberForWrite(workingEntry_, section::kLightInfo) = LightInfoToJson(record);
}

AudioLightRecord CBasicProfiledata::ReadAudioLight() {
    audioLight_ = AudioLightFromJson(Member(workingEntry_, section::kAudioLightInfo));
    return audioLight_;
}

void CBasicProfiledata::WriteAudioLight(const AudioLightRecord& record) {
    audioLight_ = record;
    MemberForWrite(workingEntry_, section::kAudioLightInfo) = AudioLightToJson(record);
}

std::vector<LightInfoRecord> CBasicProfiledata::ReadLightList() {
    lightList_ = LightListFromJson(Member(workingEntry_, section::kLightList));
    return lightList_;
}

std::vector<KeyRecord> CBasicProfiledata::ReadKeyList() {
    keyList_ = KeyListFromJson(Member(workingEntry_, section::kKeyList));
    return keyList_;
}

std::vector<KeyRecord> CBasicProfiledata::ReadSecondaryKeyList() {
    secondaryKeyList_ = KeyListFromJson(Member(secondaryEntry_, section::kKeyList));
    return secondaryKeyList_;
}

void CBasicProfiledata::WriteKeyList(const std::vector<KeyRecord>& list) {
    keyList_ = list;
    if (!list.empty()) {
        StoreKeyList(MemberForWrite(workingEntry_, section::kKeyList), list);
    }
}

void CBasicProfiledata::WriteSecondaryKeyList(const std::vector<KeyRecord>& list) {
    secondaryKeyList_ = list;
    if (!list.empty()) {
        StoreKeyList(MemberForWrite(secondaryEntry_, section::kKeyList), list);
    }
}

}  // namespace halvex::profile
