/*
 * Drives profile objects through load, read, write-back and save, and stops at the first step
 * whose result differs from an earlier read. The profile file on disk is the shared state: a basic
 * object saves it first, then the keyboard, mouse and headset objects each load what the one
 * before saved. Each first read is kept and compared twice, right after the write-back and again
 * through fresh objects at the end, so a kind that damages another's sections shows up. The order
 * of loads and saves is therefore part of the check.
 */
#include "profile_exercise.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "profile/hs6533_profiledata.h"
#include "profile/json_file.h"
#include "profile/keyboard_profiledata.h"
#include "profile/mouse_profiledata.h"

namespace fs = std::filesystem;

namespace halvex::testing {

namespace {

using profile::CBasicProfiledata;
using profile::CHs6533Profiledata;
using profile::CKeyboardProfiledata;
using profile::CMouseProfiledata;

// The temporary stream closes at the end of the statement, so the bytes are flushed before a later
// load opens the file. Binary mode keeps line endings and zero bytes as given.
void Write(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Requests far out of range, which must be refused without touching the entry.
constexpr int32_t kHostile[] = {-1, INT32_MIN, INT32_MAX, 1 << 30};

// Text as the file stores it (invalid UTF-8 becomes U+FFFD on writing).
std::string Stored(const std::string& text) {
    return profile::FormatJson(Json::Value(text));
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

struct KeyboardRecords {
    profile::KeyboardSettingWords settings;
    int32_t group;
    std::vector<profile::CustomKeyColor> colors[3];  // groups 0, 1 and the stored group

    bool operator==(const KeyboardRecords&) const = default;
};

// The stored group is only read when it is one a caller could ask for.
int32_t UsableGroup(int32_t group) {
    // A stored -1, or a value equal to kMaxCustomGroups, selects group 2, so reading and writing
    // back settle on the same group from the same stored number.
    return group >= 0 && group < CKeyboardProfiledata::kMaxCustomGroups ? group : 2;
}

KeyboardRecords ReadAll(CKeyboardProfiledata& data) {
    KeyboardRecords r{data.ReadKeyboardSettings(), data.ReadCustomGroup(), {}};
    // The stored group may itself be 0 or 1; slot 2 then covers that group again with a different
    // count, four colours against five or three.
    r.colors[0] = data.ReadCustomColors(0, 5);
    r.colors[1] = data.ReadCustomColors(1, 3);
    r.colors[2] = data.ReadCustomColors(UsableGroup(r.group), 4);
    return r;
}

void WriteBack(CKeyboardProfiledata& data, const KeyboardRecords& r) {
    data.WriteKeyboardSettings(r.settings);
    data.WriteCustomGroup(r.group);
    data.WriteCustomColors(r.colors[0], 0);
    data.WriteCustomColors(r.colors[1], 1);
    data.WriteCustomColors(r.colors[2], UsableGroup(r.group));
}

struct MouseRecords {
    std::vector<profile::DpiStage> stages;
    int32_t activeStage;
    profile::MouseSettingWords settings;
    std::vector<profile::SurfaceTuning> tunings;

    bool operator==(const MouseRecords&) const = default;
};

MouseRecords ReadAll(CMouseProfiledata& data) {
    MouseRecords r{data.ReadDpiStages(), data.ActiveStage(), data.ReadMouseSettings(),
                   data.ReadSurfaceTuning()};
    // Names are normalised on both sides of a comparison; otherwise invalid UTF-8 would count as a
    // change after a save and reload.
    for (profile::SurfaceTuning& tuning : r.tunings) {
        tuning.correctName = Stored(tuning.correctName);
    }
    return r;
}

void WriteBack(CMouseProfiledata& data, const MouseRecords& r) {
    data.WriteDpiStages(r.stages);
    data.WriteActiveStage(r.activeStage);
    data.WriteMouseSettings(r.settings);
}

constexpr int32_t kEqTypes[] = {0, 1, 7, 12, 13, 14, 20, -3};

// eq[i] belongs to kEqTypes[i], and the two customEq slots to custom indexes 0 and 3; ReadAll and
// WriteBack must keep this pairing.
struct HeadsetRecords {
    profile::HeadsetSettings settings;
    std::vector<int32_t> eq[std::size(kEqTypes)];
    std::vector<int32_t> customEq[2];
    std::vector<std::string> names;

    bool operator==(const HeadsetRecords&) const = default;
};

HeadsetRecords ReadAll(CHs6533Profiledata& data) {
    HeadsetRecords r{data.ReadHeadsetSettings(), {}, {}, data.ReadCustomEqNames()};
    for (size_t i = 0; i < std::size(kEqTypes); ++i) {
        r.eq[i] = data.ReadEqValues(kEqTypes[i]);
    }
    r.customEq[0] = data.ReadCustomEqValues(0);
    r.customEq[1] = data.ReadCustomEqValues(3);
    for (std::string& name : r.names) {
        name = Stored(name);
    }
    return r;
}

// Copies as many values as both sides have: surplus ones are dropped and missing bands stay 0. An
// empty read therefore goes back as all zeros, and the reread must still equal the first.
CHs6533Profiledata::EqBandValues Bands(const std::vector<int32_t>& values) {
    CHs6533Profiledata::EqBandValues bands{};
    for (size_t i = 0; i < bands.size() && i < values.size(); ++i) {
        bands[i] = values[i];
    }
    return bands;
}

void WriteBack(CHs6533Profiledata& data, const HeadsetRecords& r) {
    data.WriteHeadsetSettings(r.settings);
    for (size_t i = 0; i < std::size(kEqTypes); ++i) {
        data.WriteEqValues(kEqTypes[i], Bands(r.eq[i]));
    }
    data.WriteCustomEqValues(0, Bands(r.customEq[0]));
    data.WriteCustomEqValues(3, Bands(r.customEq[1]));
    // r.names holds Stored text, which would gain another layer of quotes if written, so the names
    // are read afresh.
    data.WriteCustomEqNames(data.ReadCustomEqNames());
}

// Requests out of range must change nothing.
bool RefusesHostileIndexes(CKeyboardProfiledata& keyboard, CMouseProfiledata& mouse,
                           CHs6533Profiledata& headset) {
    // These are copies, taken before any request, because the live entries would only be compared
    // with themselves.
    const Json::Value before[] = {keyboard.WorkingEntry(), mouse.WorkingEntry(),
                                  headset.WorkingEntry()};
    for (const int32_t n : kHostile) {
        if (!keyboard.ReadCustomColors(n, 3).empty() || !keyboard.ReadCustomColors(0, n).empty() ||
            !headset.ReadCustomEqValues(n).empty()) {
            return false;
        }
        keyboard.WriteCustomColors({{1, 2, 3, 4}}, n);
        keyboard.WriteCustomGroup(n);
        headset.WriteCustomEqValues(n, {});
        // Only -1 and INT32_MIN are sent as an active stage; for INT32_MAX and 1 << 30 nothing is
        // asked of the mouse.
        if (n < 0) {
            mouse.WriteActiveStage(n);
        }
    }
    return keyboard.WorkingEntry() == before[0] && mouse.WorkingEntry() == before[1] &&
           headset.WorkingEntry() == before[2];
}

// Loads the profile into `data` the way a device object does.
template <typename Data>
void LoadInto(Data& data, const std::string& defaultPath, const std::string& profilePath) {
    data.SetDefaultPath(defaultPath);
    data.SetProfilePath(profilePath);
    data.LoadProfile(profilePath);
}

// Reads a device kind's sections, writes them back, checks a second read and saves.
template <typename Data, typename Read>
std::string ReadWriteSave(Data& data, Read& read, const char* kind) {
    // Overload resolution on Data picks the reader and writer of the device kind. The first read
    // goes out through the parameter, since the caller compares it again after the reload.
    read = ReadAll(data);
    WriteBack(data, read);
    if (!(ReadAll(data) == read)) {
        return std::string(kind) + " sections changed by writing them back";
    }
    if (!data.SaveProfile()) {
        return std::string("the profile could not be saved after the ") + kind + " sections";
    }
    return {};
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
    // Null passes: the reads, writes and save below then have to cope with an entry that holds
    // nothing.
    if (!entry.isNull() && !entry.isObject()) {
        return "the working entry is neither null nor an object";
    }
    // Read before the light config and secondary loads, so the comparison further down also covers
    // what those loads might disturb.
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

    // Each device kind's own sections, on the saved file; none may disturb the others.
    CKeyboardProfiledata keyboard;
    CMouseProfiledata mouse;
    CHs6533Profiledata headset;
    KeyboardRecords keyboardRead;
    MouseRecords mouseRead;
    HeadsetRecords headsetRead;
    LoadInto(keyboard, defaultPath, profilePath);
    if (std::string failure = ReadWriteSave(keyboard, keyboardRead, "keyboard"); !failure.empty()) {
        return failure;
    }
    LoadInto(mouse, defaultPath, profilePath);
    if (std::string failure = ReadWriteSave(mouse, mouseRead, "mouse"); !failure.empty()) {
        return failure;
    }
    LoadInto(headset, defaultPath, profilePath);
    if (std::string failure = ReadWriteSave(headset, headsetRead, "headset"); !failure.empty()) {
        return failure;
    }
    // Comes after the last save, and no other save follows, so the reloads below still see the
    // file as the headset object left it.
    if (!RefusesHostileIndexes(keyboard, mouse, headset)) {
        return "a request out of range was not refused";
    }

    CKeyboardProfiledata reloaded;
    reloaded.SetDefaultPath(defaultPath);
    reloaded.LoadProfile(profilePath);
    // The cast selects the basic overload; without it the keyboard reader would be the closer
    // match. The records in read date from before the three device kinds saved, so those saves
    // must have left them alone.
    if (!(ReadAll(static_cast<CBasicProfiledata&>(reloaded)) == read)) {
        return "records changed by a save and reload";
    }
    if (!(ReadAll(reloaded) == keyboardRead)) {
        return "keyboard sections changed by a save and reload";
    }
    CMouseProfiledata mouseReloaded;
    // No default or profile path is set: this object does not save, and the saved file alone must
    // suffice for the mouse sections.
    mouseReloaded.LoadProfile(profilePath);
    if (!(ReadAll(mouseReloaded) == mouseRead)) {
        return "mouse sections changed by a save and reload";
    }
    CHs6533Profiledata headsetReloaded;
    headsetReloaded.LoadProfile(profilePath);
    if (!(ReadAll(headsetReloaded) == headsetRead)) {
        return "headset sections changed by a save and reload";
    }
    return {};
}

}  // namespace halvex::testing
