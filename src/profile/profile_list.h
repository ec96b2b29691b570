// The list of a device's profiles, "ProfileList.ini" in the device data folder, and the
// operations on it: select, add, copy, delete, rename, import, export and reset. The list
// file is read again before every operation, so a change made to it meanwhile is seen,
// and every change is written at once. The profile panel is a view over this model.
#pragma once

#include <json/value.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "profile/file_limits.h"

namespace halvex::profile {

// What became of a list operation.
enum class ProfileResult {
    Done,
    NoSelection,       // no such profile, or it is the only one (delete)
    LimitReached,      // the device has ProfileListFile::kMaxProfiles profiles already
    NotWritten,        // a file could not be written; the list is as it was
    NoProfileFile,     // the profile's own file is missing or not JSON (export)
    ImportUnreadable,  // the chosen file is missing or cannot be read
    ImportTooLarge,    // more bytes, values or nesting than a profile may hold
    ImportInvalid,     // not a JSON object with text "profilename" and "profileUUID"
};

// The language id of the message that tells the user about `result`; empty for Done.
std::string_view MessageIdOf(ProfileResult result);

// Results of RenameProfile, as the main window tells them apart.
namespace rename_result {
inline constexpr int32_t kNotWritten = -1;  // the list could not be written
inline constexpr int32_t kNameTaken = 0;    // "message_text_5"
inline constexpr int32_t kRenamed = 1;
inline constexpr int32_t kNameEmpty = 2;  // "message_text_5_1"
}  // namespace rename_result

// Profile names are compared ignoring the case of ASCII letters.
bool SameProfileName(std::string_view a, std::string_view b);
// `name` without control characters (C0, DEL and C1), which have no place in a name
// shown in a list.
std::string CleanProfileName(std::string_view name);
// True when nothing but white space (ASCII, no-break and ideographic spaces) is left.
bool IsBlankProfileName(std::string_view name);

class ProfileListFile {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    static constexpr const char* kFileName = "ProfileList.ini";
    static constexpr int32_t kMaxProfiles = 50;
    // Profiles are small; a larger file to import is no profile (limits::kProfile).
    static constexpr size_t kMaxImportBytes = limits::kProfile.maxBytes;
    // The device kind whose reset keeps the user's equaliser presets (the headset).
    static constexpr int32_t kHeadsetKind = 7;

    struct Entry {
        std::string name;     // "profilename"
        std::string uuid;     // "profileUUID", the stem of the profile file
        bool usable = false;  // the uuid names a file inside the folder

        bool operator==(const Entry&) const = default;
    };

    ProfileListFile();
    // `folder` is the device data folder, `defaultProfile` the shipped default profile
    // file. `clock` names new profiles; the system clock when empty.
    ProfileListFile(std::filesystem::path folder, std::filesystem::path defaultProfile,
                    Clock clock = {});

    void SetProfileFolder(std::filesystem::path folder, std::filesystem::path defaultProfile);
    // The device type code; only the headset's reset depends on it.
    void SetDeviceKind(int32_t kind) { kind_ = kind; }
    int32_t DeviceKind() const { return kind_; }

    // Reads the list. When it is missing, not JSON, or holds no usable profile, a fresh
    // list with the profile "profile1" is written, and that profile's file is written
    // from the default profile with its name and uuid. A list file that held something
    // is first renamed to "ProfileList.ini.unreadable". An existing usable list is only
    // read: a selection out of range, or naming an unusable entry, is taken as the first
    // usable entry without rewriting the file. The selected profile becomes current.
    // False when there is no usable list (a fresh one could not be written, or the old
    // one could not be kept aside and was left as it is).
    bool Load();
    // Load, then SelectProfile of the selection: what a device does when its page is
    // built. The file is written only when its selection was not the one taken.
    bool LoadProfileList();

    // Makes entry `index` current and stores it as the list's selection. False, with
    // nothing changed, for an index out of range or an unusable entry.
    bool SelectProfile(int32_t index);
    // The list's selection ("profileselect") as last read or written; -1 before a
    // successful load.
    int32_t GetSelectedIndex() const { return selected_; }
    // The current profile's uuid; "" before a successful load.
    std::string GetCurrentUUID() const { return currentUuid_; }
    // The number of profiles, read afresh.
    int32_t GetProfileCount();
    // "<folder>/<uuid>.Json" of entry `index`; "" when there is no such usable entry.
    std::string GetProfilePath(int32_t index) const;

    // Every entry as last read, in list order, unusable ones included so that indexes
    // match the file.
    const std::vector<Entry>& Entries() const { return entries_; }

    // A new profile "profile<N>" made from the default profile, appended and stored as
    // the list's selection; the current profile stays current until one is selected.
    ProfileResult AddProfile();
    // A copy of entry `index` with all its settings, named "<name> copy" (" copy" again
    // while the name is taken), appended; the selection stays.
    ProfileResult CopyProfile(int32_t index);
    // Removes entry `index` and its file; the entry before it (or the new first one)
    // becomes the list's selection, and current when the removed one was. The last
    // profile cannot be deleted.
    ProfileResult DeleteProfile(int32_t index);
    // Renames entry `index` in the list and in its file; see rename_result.
    int32_t RenameProfile(int32_t index, std::string_view name);
    // Checks a profile file chosen for import: a file of at most kMaxImportBytes, within
    // what a profile may hold (limits::kProfile: values and nesting, also as saved), that
    // is a JSON object with text members "profilename" and "profileUUID". On Done the
    // document is stored in `document` when given.
    static ProfileResult CheckImportFile(const std::filesystem::path& file,
                                         Json::Value* document = nullptr);
    // Imports a checked file as a new profile named after the file (its name without
    // folder and extension; "(1)", "(2)", ... appended while the name is taken) under a
    // new uuid; the name and uuid inside the file are never used. The selection stays.
    // A file that fails the check changes nothing.
    ProfileResult ImportProfile(const std::filesystem::path& file);
    // Writes the profile file of entry `index` to `file`, replacing it atomically.
    ProfileResult ExportProfile(int32_t index, const std::filesystem::path& file);
    // Replaces the profile file of entry `index` with the default profile, keeping its
    // name and uuid (and, for the headset, its custom equaliser presets).
    ProfileResult ResetProfile(int32_t index);

    std::filesystem::path ListPath() const { return folder_ / kFileName; }
    std::filesystem::path FolderPath() const { return folder_; }

private:
    // Reads the list file into the document and the entries, rebuilding an unusable
    // list. False when there is no usable list.
    bool ReadList();
    bool Rebuild(bool keepOld);
    // The entries as the document holds them; the index of the first usable one, -1.
    int32_t ParseEntries();
    std::filesystem::path FileOf(const std::string& uuid) const;
    // A uuid made from the clock that no entry uses and no file in the folder has.
    std::string NewUuid() const;
    // The smallest "profile<N>" that no entry is called.
    std::string NewProfileName() const;
    bool NameTaken(std::string_view name, int32_t except = -1) const;
    bool IsUsableIndex(int32_t index) const;
    // Writes `profile` as the file of a new entry and then the list with the entry
    // appended; when the list cannot be written the new file is removed again.
    ProfileResult AppendProfile(const std::string& name, Json::Value profile, bool select);
    bool WriteList(const Json::Value& document);

    std::filesystem::path folder_;
    std::filesystem::path defaultProfile_;
    Clock clock_;
    int32_t kind_ = 0;
    Json::Value document_;
    std::vector<Entry> entries_;
    int32_t selected_ = -1;
    std::string currentUuid_;
};

}  // namespace halvex::profile
