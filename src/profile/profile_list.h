// The list of a device's profiles, "ProfileList.ini" in the device data folder, read the
// way a device object needs it before the profile panel exists: which profiles there are
// and which one is current. A missing or unusable list is replaced by a fresh one holding
// a single profile made from the default profile.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace halvex::profile {

class ProfileListFile {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    static constexpr const char* kFileName = "ProfileList.ini";

    struct Entry {
        std::string name;     // "profilename"
        std::string uuid;     // "profileUUID", the stem of the profile file
        bool usable = false;  // the uuid names a file inside the folder

        bool operator==(const Entry&) const = default;
    };

    // `folder` is the device data folder, `defaultProfile` the shipped default profile
    // file. `clock` names new profiles; the system clock when empty.
    ProfileListFile(std::filesystem::path folder, std::filesystem::path defaultProfile,
                    Clock clock = {});

    // Reads the list. When it is missing, not JSON, or holds no usable profile, a fresh
    // list with the profile "profile1" is written, and that profile's file is written
    // from the default profile with its name and uuid. A list file that held something
    // is first renamed to "ProfileList.ini.unreadable". An existing usable list is only
    // read: a selection out of range, or naming an unusable entry, is taken as the first
    // usable entry without rewriting the file. False when there is no usable list (a
    // fresh one could not be written, or the old one could not be kept aside and was
    // left as it is).
    bool Load();

    // Every entry of the list, in list order, unusable ones included so that indexes
    // match the file.
    const std::vector<Entry>& Entries() const { return entries_; }
    // The current profile's index; -1 before a successful Load.
    int32_t SelectedIndex() const { return selected_; }
    // The current profile's uuid; "" before a successful Load.
    std::string CurrentUuid() const;
    // "<folder>/<uuid>.Json" of entry `index`; "" when there is no such usable entry.
    std::string ProfilePath(int32_t index) const;

    std::filesystem::path ListPath() const { return folder_ / kFileName; }

private:
    bool Rebuild(bool keepOld);

    std::filesystem::path folder_;
    std::filesystem::path defaultProfile_;
    Clock clock_;
    std::vector<Entry> entries_;
    int32_t selected_ = -1;
};

}  // namespace halvex::profile
