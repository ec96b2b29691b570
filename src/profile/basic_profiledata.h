// The current profile of one device: its entry of the profile file as a JSON value, the
// conversion of the shared sections to records, and the profile files on disk. The
// object never talks to the device and never decides when to save; one object must not
// be used from two threads at once.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>
#include <vector>

#include "profile/json_file.h"
#include "profile/profile_records.h"

namespace halvex::profile {

class CBasicProfiledata {
public:
    CBasicProfiledata() = default;
    virtual ~CBasicProfiledata() = default;
    CBasicProfiledata(const CBasicProfiledata&) = delete;
    CBasicProfiledata& operator=(const CBasicProfiledata&) = delete;

    // Writes the working entry into the profile file.
    virtual bool SaveProfile();
    // Stores `value` as Device[device index] of the file at `path`, keeping every other
    // member; creates the file when missing. A file that cannot be read is first kept
    // aside (see LoadProfile). False when nothing was written.
    virtual bool SaveDeviceEntry(const Json::Value& value, const std::string& path);
    // Writes the secondary entry into the file at `path`.
    virtual bool SaveSecondary(const std::string& path);
    // Writes `value` as the whole content of the file at `path`.
    virtual bool WriteJsonFile(const Json::Value& value, const std::string& path);

    // An empty path leaves the current one.
    void SetProfilePath(const std::string& path);
    void SetDefaultPath(const std::string& path);
    std::string GetProfilePath() const { return profilePath_; }
    std::string GetDefaultPath() const { return defaultPath_; }
    void SetLightConfigPath(const std::string& path) { lightConfigPath_ = path; }
    std::string GetLightConfigPath() const { return lightConfigPath_; }
    void SetDeviceIndex(int32_t index) { deviceIndex_ = index; }
    int32_t GetDeviceIndex() const { return deviceIndex_; }

    // Loads the working entry from `path`. When the file has no usable entry (missing,
    // unreadable, not JSON, no such element, or an element that is no object) it is
    // rebuilt from the default profile and written back at once; a file that existed
    // and would lose content is first renamed to "<name>.unreadable". Without a usable
    // default the entry stays null and the file is written with a null element.
    Json::Value LoadProfile(const std::string& path);
    // The same for the secondary entry, used to edit profiles that are not current.
    Json::Value LoadSecondary(const std::string& path);
    // Replaces the working entry with the default profile's entry, in memory only. False
    // (and nothing changed) when the default profile has no usable entry.
    bool ResetWorkingEntryToDefault();
    // Reads the whole light configuration; custom effect files are looked up in its
    // folder.
    Json::Value LoadLightConfig(const std::string& path);

    // Steps of the custom effect chosen by the current light's SelectItem: the light
    // configuration's LightInfo[device index][SelectItem] names, by its "Guid", the
    // file "<Guid>.light" next to the light configuration. Empty when anything is
    // missing or the name would leave that folder.
    std::vector<EffectStep> ReadCustomEffect();

    LightInfoRecord ReadLightInfo();
    void WriteLightInfo(const LightInfoRecord& record);
    AudioLightRecord ReadAudioLight();
    void WriteAudioLight(const AudioLightRecord& record);
    std::vector<LightInfoRecord> ReadLightList();
    std::vector<KeyRecord> ReadKeyList();
    std::vector<KeyRecord> ReadSecondaryKeyList();
    // Sets "Assignment" of the first list.size() keys; later keys and every
    // "DefaultAssignment" are left as they are.
    void WriteKeyList(const std::vector<KeyRecord>& list);
    void WriteSecondaryKeyList(const std::vector<KeyRecord>& list);

    // Last values read or written.
    const LightInfoRecord& CurrentLight() const { return currentLight_; }
    const AudioLightRecord& AudioLight() const { return audioLight_; }
    const std::vector<LightInfoRecord>& LightList() const { return lightList_; }
    const std::vector<EffectStep>& EffectSteps() const { return effectSteps_; }
    const std::vector<KeyRecord>& KeyList() const { return keyList_; }
    const std::vector<KeyRecord>& SecondaryKeyList() const { return secondaryKeyList_; }
    const Json::Value& WorkingEntry() const { return workingEntry_; }
    const Json::Value& SecondaryEntry() const { return secondaryEntry_; }
    const Json::Value& LightConfig() const { return lightConfig_; }

protected:
    // For the sections of the derived classes; null or an object.
    Json::Value& WorkingEntryForWrite() { return workingEntry_; }

private:
    Json::Value LoadEntry(const std::string& path, Json::Value& entry);
    // Writes `entry` into Device[device index] of `file`, read from `path`, and saves it.
    // `replacing` is true when an unusable entry of the file is being replaced.
    bool StoreEntry(JsonDocument file, const std::string& path, const Json::Value& entry,
                    bool replacing);

    std::string profilePath_;
    std::string defaultPath_;
    LightInfoRecord currentLight_;
    AudioLightRecord audioLight_;
    std::vector<LightInfoRecord> lightList_;
    Json::Value workingEntry_;
    Json::Value secondaryEntry_;
    std::string lightConfigPath_;
    std::vector<EffectStep> effectSteps_;
    Json::Value lightConfig_;
    std::string lightConfigSource_;  // where lightConfig_ was read from
    std::vector<KeyRecord> keyList_;
    std::vector<KeyRecord> secondaryKeyList_;
    int32_t deviceIndex_ = 0;
};

}  // namespace halvex::profile
