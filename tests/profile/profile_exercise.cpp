#include "profile_exercise.h"

#include <fstream>
#include <system_error>
#include <vector>

#include "profile/basic_profiledata.h"

namespace fs = std::filesystem;

namespace halvex::testing {

namespace {

using profile::CBasicProfiledata;

void Write(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Records {
    profile::LightInfoRecord light;
    profile::AudioLightRecord audio;
    std::vector<profile::LightInfoRecord> lightList;
    std::vector<profile::KeyRecord> keys;

    bool operator==(const Records&) const = default;
};

Records ReadAll(CBasicProfiledata& data) {
    return {data.ReadLightInfo(), data.ReadAudioLight(), data.ReadLightList(), data.ReadKeyList()};
}

}  // namespace

std::string ExerciseProfile(const fs::path& folder, const ProfileInputs& inputs) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        fs::remove_all(entry.path(), error);
    }
    const std::string profilePath = (folder / "profile.Json").string();
    const std::string defaultPath = (folder / "default.Json").string();
    const std::string configPath = (folder / "zelqa_light.config").string();
    Write(profilePath, inputs.profile);
    Write(defaultPath, inputs.defaults);
    Write(configPath, inputs.lightConfig);
    Write(folder / "step-a.light", inputs.steps);
    Write(folder / "step-b.light", inputs.steps);

    CBasicProfiledata data;
    data.SetDefaultPath(defaultPath);
    data.SetProfilePath(profilePath);
    const Json::Value entry = data.LoadProfile(profilePath);
    if (!entry.isNull() && !entry.isObject()) {
        return "the working entry is neither null nor an object";
    }
    const Records read = ReadAll(data);
    data.LoadLightConfig(configPath);
    data.ReadCustomEffect();
    data.LoadSecondary(profilePath);
    data.ReadSecondaryKeyList();

    // Writing back what was read must change nothing a later read sees.
    data.WriteLightInfo(read.light);
    data.WriteAudioLight(read.audio);
    data.WriteKeyList(read.keys);
    data.WriteSecondaryKeyList(data.SecondaryKeyList());
    if (!(ReadAll(data) == read)) {
        return "records changed by writing them back";
    }
    if (!data.SaveProfile()) {
        return "the profile could not be saved";
    }

    CBasicProfiledata reloaded;
    reloaded.SetDefaultPath(defaultPath);
    reloaded.LoadProfile(profilePath);
    if (!(ReadAll(reloaded) == read)) {
        return "records changed by a save and reload";
    }
    return {};
}

}  // namespace halvex::testing
