// The operations on a device's profile list: naming of new profiles, the 50-profile limit,
// rename, delete, selection, import and export, reset, and files that survive a process
// killed while it saves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "files.h"
#include "profile/basic_profiledata.h"
#include "profile/file_limits.h"
#include "profile/json_file.h"
#include "profile/profile_list.h"

namespace fs = std::filesystem;

namespace halvex::profile {
namespace {

using testing::FolderNames;
using testing::JsonOf;
using testing::ReadText;
using testing::TempDir;
using testing::WriteText;

using testing::FixedTime;

const char* const kMarkedDefault =
    R"({"Device": [{"LightInfo": {"SelectItem": 1}, "Mark": "default"}]})";

// Every file under a folder, by its path relative to the folder, with its content.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    // The map sorts by path, so two snapshots compare equal whatever order the directory is walked
    // in. Folders get an entry too, which makes a created or removed empty folder show up as a
    // difference.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        files[name] = entry.is_regular_file() ? ReadText(entry.path()) : "<folder>";
    }
    return files;
}

class ProfileOperations : public ::testing::Test {
protected:
    ProfileOperations() {
        fs::create_directory(folder_);
        WriteText(defaultPath_, kMarkedDefault);
    }

    // Every call of the clock gives the same millisecond, as fast clicks would.
    ProfileListFile MakeList() { return ProfileListFile(folder_, defaultPath_, FixedTime); }
    fs::path ListPath() const { return folder_ / "ProfileList.ini"; }

    // A list of profiles "u0", "u1", ... with these names, each file marked with its
    // index; profile `select` selected.
    void WriteProfiles(const std::vector<std::string>& names, int select = 0) {
        // Replaces the list file but does not clear the folder: after a call with three names, a
        // call with two leaves u2.Json behind. Tests that compare folder contents across cases
        // empty the folder first.
        Json::Value list(Json::objectValue);
        list["profilelist"] = Json::Value(Json::arrayValue);
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string uuid = "u" + std::to_string(i);
            Json::Value item;
            item["profilename"] = names[i];
            item["profileUUID"] = uuid;
            item["profileislink"] = 0;
            // The key is spelled this way in the list file, and the tests look it up under the
            // same spelling.
            item["profilelinkmame"] = "";
            list["profilelist"].append(item);
            // A failed ASSERT in a helper returns from the helper alone; the calling test is
            // marked as failed but runs on.
            ASSERT_TRUE(WriteJsonFile(ProfileFile(names[i], uuid, static_cast<int>(i)),
                                      folder_ / (uuid + ".Json")));
        }
        // The index is not checked against the number of names, which lets a test store a
        // selection out of range.
        list["profileselect"] = select;
        ASSERT_TRUE(WriteJsonFile(list, ListPath()));
    }
    static Json::Value ProfileFile(const std::string& name, const std::string& uuid, int mark) {
        Json::Value profile;
        profile["Device"][0]["Mark"] = mark;
        profile["profilename"] = name;
        profile["profileUUID"] = uuid;
        return profile;
    }

    // Parses the file anew on each call, so checks made through it see what was stored and not
    // what a model holds in memory.
    Json::Value List() const { return ReadJsonFile(ListPath()); }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        // The document needs a name of its own: looping over List()["profilelist"] directly would
        // iterate into a temporary that is already destroyed.
        const Json::Value list = List();
        for (const Json::Value& e : list["profilelist"]) {
            names.push_back(e["profilename"].asString());
        }
        return names;
    }
    int Selection() const { return List()["profileselect"].asInt(); }
    // Follows the uuid in the entry, not its position, since after a delete, entry 0 may belong to
    // u1.Json.
    Json::Value ProfileOf(const Json::Value& entry) const {
        return ReadJsonFile(folder_ / (entry["profileUUID"].asString() + ".Json"));
    }
    // The profile file of list entry `index`.
    Json::Value ProfileAt(int index) const {
        return ProfileOf(List()["profilelist"][static_cast<Json::ArrayIndex>(index)]);
    }

    // Must come before the two paths, which are computed from it.
    TempDir dir_;
    const fs::path folder_ = dir_.path() / "keyboard";
    const fs::path defaultPath_ = dir_.path() / "keyboard.Json";
};

// The names new profiles get: add, copy and import, each appending one entry whose file
// carries the new name and uuid.
TEST_F(ProfileOperations, NewProfilesAreNamedAfterTheirOrigin) {
    enum class Op { Add, Copy, Import };
    struct Case {
        Op op;
        std::vector<std::string> names;
        const char* argument;  // the copied index or the imported file's name
        const char* expected;
    };
    const Case cases[] = {
        {Op::Add, {"profile1", "Profile2"}, "", "profile3"},
        {Op::Add, {"PROFILE1", "Work"}, "", "profile2"},
        {Op::Add, {"profile2", "profile3"}, "", "profile1"},
        {Op::Copy, {"A"}, "0", "A copy"},
        {Op::Copy, {"A", "A copy"}, "0", "A copy copy"},
        {Op::Copy, {"A", "a COPY", "A Copy Copy"}, "0", "A copy copy copy"},
        {Op::Copy, {"B", "A"}, "1", "A copy"},
        {Op::Import, {"Work"}, "Game.json", "Game"},
        {Op::Import, {"game"}, "Game.json", "Game(1)"},
        {Op::Import, {"Game", "GAME(1)"}, "Game.json", "Game(1)(2)"},
        {Op::Import, {"Game", "Game(1)", "game(1)(2)"}, "Game.json", "Game(1)(2)(3)"},
        {Op::Import, {"Work"}, "my.game.json", "my.game"},
        {Op::Import,
         {"Work"},
         "Ga\x01m\x1b"
         "e\x7f.json",
         "Game"},
        {Op::Import, {"Work", "profile1"}, "\t.json", "profile2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        fs::remove_all(folder_);
        fs::create_directory(folder_);
        WriteProfiles(c.names);
        ProfileListFile list = MakeList();
        ASSERT_TRUE(list.LoadProfileList());
        const std::string current = list.GetCurrentUUID();

        ProfileResult result = ProfileResult::NotWritten;
        Json::Value expectedDevice;
        int expectedSelection = 0;
        switch (c.op) {
            case Op::Add:
                result = list.AddProfile();
                expectedDevice = JsonOf(kMarkedDefault)["Device"];
                expectedSelection = static_cast<int>(c.names.size());
                break;
            case Op::Copy: {
                const int index = std::stoi(c.argument);
                result = list.CopyProfile(index);
                expectedDevice = ProfileAt(index)["Device"];
                break;
            }
            case Op::Import: {
                const fs::path file = dir_.path() / c.argument;
                Json::Value imported = ProfileFile("Inside", "inside-uuid", 77);
                ASSERT_TRUE(WriteJsonFile(imported, file));
                result = list.ImportProfile(file);
                expectedDevice = imported["Device"];
                break;
            }
        }
        ASSERT_EQ(result, ProfileResult::Done);

        std::vector<std::string> names = c.names;
        names.push_back(c.expected);
        EXPECT_EQ(Names(), names);
        EXPECT_EQ(Selection(), expectedSelection);
        // The loaded profile stays current until another one is selected.
        EXPECT_EQ(list.GetCurrentUUID(), current);
        const Json::Value entry =
            List()["profilelist"][static_cast<Json::ArrayIndex>(names.size() - 1)];
        EXPECT_EQ(entry["profileislink"], Json::Value(0));
        EXPECT_EQ(entry["profilelinkmame"], Json::Value(""));
        const Json::Value profile = ProfileOf(entry);
        EXPECT_EQ(profile["profilename"], Json::Value(c.expected));
        EXPECT_EQ(profile["profileUUID"], entry["profileUUID"]);
        EXPECT_EQ(profile["Device"], expectedDevice);
        EXPECT_EQ(list.Entries().back().name, c.expected);
    }
}

TEST_F(ProfileOperations, FiftyProfilesAtMost) {
    std::vector<std::string> names;
    // One below the limit, so that a single add reaches it. None of the names p0 to p48 has the
    // form profileN, hence the new one is profile1.
    for (int i = 0; i < 49; ++i) {
        names.push_back("p" + std::to_string(i));
    }
    WriteProfiles(names);
    const fs::path importFile = dir_.path() / "Extra.json";
    ASSERT_TRUE(WriteJsonFile(ProfileFile("Extra", "x", 1), importFile));
    ProfileListFile list = MakeList();
    ASSERT_TRUE(list.LoadProfileList());

    ASSERT_EQ(list.AddProfile(), ProfileResult::Done);  // the 50th
    EXPECT_EQ(list.GetProfileCount(), 50);
    EXPECT_EQ(Names().back(), "profile1");

    // Taken with 50 profiles present. The three refused calls must leave every file as it is, so
    // no profile file may be written before the limit is checked.
    const auto before = Snapshot(dir_.path());
    EXPECT_EQ(list.AddProfile(), ProfileResult::LimitReached);
    EXPECT_EQ(list.CopyProfile(0), ProfileResult::LimitReached);
    EXPECT_EQ(list.ImportProfile(importFile), ProfileResult::LimitReached);
    EXPECT_EQ(Snapshot(dir_.path()), before);
    EXPECT_EQ(list.GetProfileCount(), 50);
    EXPECT_EQ(MessageIdOf(ProfileResult::LimitReached), "message_text_30");

    // Deleting one makes room again.
    ASSERT_EQ(list.DeleteProfile(3), ProfileResult::Done);
    EXPECT_EQ(list.CopyProfile(0), ProfileResult::Done);
    EXPECT_EQ(list.GetProfileCount(), 50);
}

TEST_F(ProfileOperations, RenameResults) {
    struct Case {
        const char* name;
        int32_t result;
        const char* stored;  // the name in the list and the file afterwards
    };
    // A name made of blanks counts as empty, including the ideographic space (E3 80 80) and the
    // no-break space (C2 A0) in UTF-8. Control characters are dropped first, so "\x01\x02" is
    // empty as well and "Par\nty\x7f" becomes Party. Blanks around other text are kept. NIGHT
    // collides with Night, but GAME is accepted because a profile does not collide with its own
    // name.
    const Case cases[] = {
        {"", rename_result::kNameEmpty, "Game"},
        {"    ", rename_result::kNameEmpty, "Game"},
        {" \t\xE3\x80\x80\xC2\xA0", rename_result::kNameEmpty, "Game"},
        {"\x01\x02", rename_result::kNameEmpty, "Game"},
        {"work", rename_result::kNameTaken, "Game"},
        {"NIGHT", rename_result::kNameTaken, "Game"},
        {"Game", rename_result::kRenamed, "Game"},
        {"GAME", rename_result::kRenamed, "GAME"},
        {"  Party  ", rename_result::kRenamed, "  Party  "},
        {"Par\nty\x7f", rename_result::kRenamed, "Party"},
        {"\xE6\xB8\xB8\xE6\x88\x8F", rename_result::kRenamed, "\xE6\xB8\xB8\xE6\x88\x8F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes the three profiles again, since an accepted rename in the case before has changed
        // both the list and u1.Json.
        WriteProfiles({"Work", "Game", "Night"}, 1);
        ProfileListFile list = MakeList();
        ASSERT_TRUE(list.LoadProfileList());
        const auto before = Snapshot(dir_.path());
        EXPECT_EQ(list.RenameProfile(1, c.name), c.result);
        EXPECT_EQ(Names(), (std::vector<std::string>{"Work", c.stored, "Night"}));
        // The name is stored twice, in the list and in the profile file, and a rename has to
        // change both while the device data stays.
        EXPECT_EQ(ProfileAt(1)["profilename"], Json::Value(c.stored));
        EXPECT_EQ(ProfileAt(1)["Device"][0]["Mark"], Json::Value(1));
        if (c.result != rename_result::kRenamed) {
            // A refused name must leave the files byte for byte as they were, which the name
            // checks alone would not show.
            EXPECT_EQ(Snapshot(dir_.path()), before);
        }
    }
}

TEST_F(ProfileOperations, RenamingNeverOverwritesAProfileFileItCannotRead) {
    // Damaged, or beyond what a profile holds: the list takes the name, the file stays
    // for loading to keep aside.
    for (const std::string& content : {std::string("{\"profilename\": \"Game\", \"Device\": ["),
                                       "[" + std::string(limits::kProfile.maxDepth + 1, '[') +
                                           std::string(limits::kProfile.maxDepth + 1, ']') + "]"}) {
        SCOPED_TRACE(content.substr(0, 30));
        WriteProfiles({"Work", "Game"});
        WriteText(folder_ / "u1.Json", content);
        ProfileListFile list = MakeList();
        ASSERT_TRUE(list.Load());
        EXPECT_EQ(list.RenameProfile(1, "Party"), rename_result::kRenamed);
        EXPECT_EQ(Names(), (std::vector<std::string>{"Work", "Party"}));
        EXPECT_EQ(ReadText(folder_ / "u1.Json"), content);
    }
}

TEST_F(ProfileOperations, DeletingSelectsThePreviousProfile) {
    struct Case {
        int deleted;
        int selection;
        std::vector<std::string> left;
    };
    // The new selection is the deleted index minus one, but not below 0: deleting 0 gives 0, 1
    // gives 0 and 2 gives 1.
    for (const Case& c : {Case{0, 0, {"B", "C"}}, Case{1, 0, {"A", "C"}}, Case{2, 1, {"A", "B"}}}) {
        SCOPED_TRACE(c.deleted);
        fs::remove_all(folder_);
        fs::create_directory(folder_);
        WriteProfiles({"A", "B", "C"});
        ProfileListFile list = MakeList();
        ASSERT_TRUE(list.Load());
        // Makes the profile that is about to go the current one, so the delete has to find a new
        // current profile as well as a new selection.
        ASSERT_TRUE(list.SelectProfile(c.deleted));

        ASSERT_EQ(list.DeleteProfile(c.deleted), ProfileResult::Done);
        EXPECT_EQ(Names(), c.left);
        EXPECT_EQ(Selection(), c.selection);
        EXPECT_EQ(list.GetSelectedIndex(), c.selection);
        // The deleted profile was current: its file is gone and so is it as current.
        EXPECT_EQ(list.GetCurrentUUID(),
                  List()["profilelist"][static_cast<Json::ArrayIndex>(c.selection)]["profileUUID"]
                      .asString());
        EXPECT_FALSE(fs::exists(folder_ / ("u" + std::to_string(c.deleted) + ".Json")));
        // The list file and the two remaining profiles; a temporary file left by a write would
        // make it more.
        EXPECT_EQ(FolderNames(folder_).size(), 3u);
    }

    // The last profile stays, and an index out of range deletes nothing.
    ProfileListFile list = MakeList();
    ASSERT_TRUE(list.Load());
    // The folder still holds A and B from the last case above, so this delete leaves A as the only
    // profile.
    ASSERT_EQ(list.DeleteProfile(1), ProfileResult::Done);
    const auto before = Snapshot(dir_.path());
    // A valid index is refused here because it is the last profile, with the same result as an
    // index out of range.
    EXPECT_EQ(list.DeleteProfile(0), ProfileResult::NoSelection);
    EXPECT_EQ(list.DeleteProfile(-1), ProfileResult::NoSelection);
    EXPECT_EQ(Snapshot(dir_.path()), before);
}

TEST_F(ProfileOperations, DeletingKeepsAFileAnotherEntryStillNames) {
    WriteProfiles({"A", "B"});
    Json::Value list = List();
    // Both entries now point to u0.Json, and u1.Json is named by none.
    list["profilelist"][1]["profileUUID"] = "u0";
    ASSERT_TRUE(WriteJsonFile(list, ListPath()));
    ProfileListFile model = MakeList();
    // The test does not load the list first; the delete works from what is on disk. Removing
    // u0.Json along with entry 0 would leave B without its profile.
    ASSERT_EQ(model.DeleteProfile(0), ProfileResult::Done);
    EXPECT_TRUE(fs::exists(folder_ / "u0.Json"));
}

TEST_F(ProfileOperations, SelectingStoresTheSelectionAndTheCurrentUuid) {
    WriteProfiles({"A", "B", "C"});
    ProfileListFile list = MakeList();
    ASSERT_TRUE(list.LoadProfileList());
    EXPECT_EQ(list.GetCurrentUUID(), "u0");

    ASSERT_TRUE(list.SelectProfile(2));
    EXPECT_EQ(Selection(), 2);
    EXPECT_EQ(list.GetSelectedIndex(), 2);
    EXPECT_EQ(list.GetCurrentUUID(), "u2");
    EXPECT_EQ(list.GetProfilePath(2), (folder_ / "u2.Json").string());

    // Taken after the valid selection, so the two refused ones must change neither the stored
    // index nor the current uuid.
    const auto before = Snapshot(dir_.path());
    EXPECT_FALSE(list.SelectProfile(3));
    EXPECT_FALSE(list.SelectProfile(-1));
    EXPECT_EQ(list.GetCurrentUUID(), "u2");
    EXPECT_EQ(Snapshot(dir_.path()), before);

    // The list is read again first: a change made meanwhile is seen.
    WriteProfiles({"X", "Y"}, 1);
    // No load or select came in between, so the count of 2 can only come from reading the new list
    // file.
    EXPECT_EQ(list.GetProfileCount(), 2);
    // Index 2 was valid in the old list of three, so a check against entries kept in memory would
    // wrongly accept it.
    EXPECT_FALSE(list.SelectProfile(2));
    ASSERT_TRUE(list.SelectProfile(0));
    EXPECT_EQ(list.Entries()[0].name, "X");
}

TEST_F(ProfileOperations, LoadingStoresASelectionOutOfRangeAsTheOneTaken) {
    // Index 7 with two profiles: the load falls back to the first one and writes that choice back,
    // so that the file agrees with the current uuid.
    WriteProfiles({"A", "B"}, 7);
    ProfileListFile list = MakeList();
    ASSERT_TRUE(list.LoadProfileList());
    EXPECT_EQ(list.GetCurrentUUID(), "u0");
    EXPECT_EQ(Selection(), 0);

    // A list whose selection is right is not written again.
    const auto written = fs::last_write_time(ListPath());
    ProfileListFile again = MakeList();
    ASSERT_TRUE(again.LoadProfileList());
    EXPECT_EQ(fs::last_write_time(ListPath()), written);
}

TEST_F(ProfileOperations, FirstStartThroughTheLoadOfThePage) {
    ProfileListFile list = MakeList();
    ASSERT_TRUE(list.LoadProfileList());
    EXPECT_EQ(Names(), std::vector<std::string>{"profile1"});
    EXPECT_EQ(Selection(), 0);
    const Json::Value profile = ProfileAt(0);
    EXPECT_EQ(profile["Device"], JsonOf(kMarkedDefault)["Device"]);
    EXPECT_EQ(profile["profilename"], Json::Value("profile1"));
    EXPECT_EQ(profile["profileUUID"], Json::Value(list.GetCurrentUUID()));
}

// Profiles made within one millisecond get uuids of their own.
TEST_F(ProfileOperations, ProfilesMadeInTheSameMillisecondGetDistinctUuids) {
    ProfileListFile list = MakeList();
    // This load creates profile1 and with it the first uuid, ending in 123. The three operations
    // after it find their stamp taken and move on by one millisecond each, up to 126.
    ASSERT_TRUE(list.LoadProfileList());
    ASSERT_EQ(list.AddProfile(), ProfileResult::Done);
    ASSERT_EQ(list.CopyProfile(0), ProfileResult::Done);
    ASSERT_EQ(list.AddProfile(), ProfileResult::Done);
    const std::vector<std::string> uuids = {"2024_05_01_13_45_09_123", "2024_05_01_13_45_09_124",
                                            "2024_05_01_13_45_09_125", "2024_05_01_13_45_09_126"};
    std::vector<std::string> seen;
    // Kept in a variable because the loop refers into it.
    const Json::Value document = List();
    for (const Json::Value& e : document["profilelist"]) {
        seen.push_back(e["profileUUID"].asString());
        // Had two profiles shared a uuid, the later file would have replaced the earlier one and
        // this name would not match its entry.
        EXPECT_EQ(ProfileOf(e)["profilename"], e["profilename"]);
    }
    EXPECT_EQ(seen, uuids);
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"profile1", "profile2", "profile1 copy", "profile3"}));
}

TEST_F(ProfileOperations, ResetKeepsOnlyTheHeadsetsEqualiserPresets) {
    const char* const headsetDefault =
        R"({"Device": [{"Volume": 50, "CustomEQNameInfo": [], "CustomEQHzValueInfo": []}]})";
    // Replaces the default of the fixture before a model is made, so the reset profile has the two
    // preset arrays, empty, and a volume of its own.
    WriteText(defaultPath_, headsetDefault);
    // Only kind 7 keeps its presets; 1 and 3 stand for the kinds that go back to the default
    // completely.
    for (const int kind : {7, 1, 3}) {
        SCOPED_TRACE(kind);
        WriteProfiles({"Music", "Film"}, 1);
        Json::Value film = ProfileAt(1);
        // The volume and the Extra member below are changes that a reset has to undo for each of
        // the three kinds: Volume goes back to 50 and Extra disappears.
        film["Device"][0]["Volume"] = 12;
        film["Device"][0]["CustomEQNameInfo"] = JsonOf(R"(["Rock"])");
        film["Device"][0]["CustomEQHzValueInfo"] = JsonOf(R"([[1, 2, 3]])");
        film["Extra"] = 1;
        ASSERT_TRUE(WriteJsonFile(film, folder_ / "u1.Json"));
        // A copy of the neighbour, to show that resetting index 1 touches that profile alone.
        const Json::Value music = ProfileAt(0);

        ProfileListFile list = MakeList();
        list.SetDeviceKind(kind);
        ASSERT_EQ(list.ResetProfile(1), ProfileResult::Done);

        // The expected file starts from the whole default document and not from the old profile.
        // Afterwards it gets the old name and uuid back, because the list entry refers to the file
        // by them.
        Json::Value expected = JsonOf(headsetDefault);
        if (kind == 7) {
            expected["Device"][0]["CustomEQNameInfo"] = film["Device"][0]["CustomEQNameInfo"];
            expected["Device"][0]["CustomEQHzValueInfo"] = film["Device"][0]["CustomEQHzValueInfo"];
        }
        expected["profilename"] = "Film";
        expected["profileUUID"] = "u1";
        EXPECT_EQ(ProfileAt(1), expected);
        EXPECT_EQ(ProfileAt(0), music);
        EXPECT_EQ(Names(), (std::vector<std::string>{"Music", "Film"}));
    }
    ProfileListFile list = MakeList();
    // With two profiles, index 2 is the first one out of range.
    EXPECT_EQ(list.ResetProfile(2), ProfileResult::NoSelection);
}

// A file that is not a profile changes nothing on disk: not the list, not a profile, and
// nothing outside the folder.
TEST_F(ProfileOperations, ImportRefusesWhatIsNoProfile) {
    WriteProfiles({"Work", "Game"});
    const std::string big(ProfileListFile::kMaxImportBytes, ' ');
    // 1.3 million values in 2.6 MB: within the bytes, far beyond what a profile holds.
    std::string zeros = "0";
    for (int i = 1; i < 1300000; ++i) {
        zeros += ",0";
    }
    struct Case {
        const char* file;
        std::string text;
        ProfileResult result;
    };
    const Case cases[] = {
        {"cut.json", R"({"profilename": "A", "profileUUID": "b", "Device": [)",
         ProfileResult::ImportInvalid},
        {"empty.json", "", ProfileResult::ImportInvalid},
        {"array.json", R"([{"profilename": "A", "profileUUID": "b"}])",
         ProfileResult::ImportInvalid},
        {"no_name.json", R"({"profileUUID": "b", "Device": []})", ProfileResult::ImportInvalid},
        {"no_uuid.json", R"({"profilename": "A", "Device": []})", ProfileResult::ImportInvalid},
        {"number_name.json", R"({"profilename": 5, "profileUUID": "b"})",
         ProfileResult::ImportInvalid},
        {"null_uuid.json", R"({"profilename": "A", "profileUUID": null})",
         ProfileResult::ImportInvalid},
        {"binary.json", std::string("\0\xFF\x01{", 4), ProfileResult::ImportInvalid},
        // What it holds, not only its bytes: nesting and values beyond a profile's.
        {"deep.json", std::string(100000, '['), ProfileResult::ImportTooLarge},
        {"nested.json",
         R"({"profilename": "A", "profileUUID": "b", "x": )" + std::string(17, '[') +
             std::string(17, ']') + "}",
         ProfileResult::ImportTooLarge},
        {"many.json", R"({"profilename": "A", "profileUUID": "b", "keys": [)" + zeros + "]}",
         ProfileResult::ImportTooLarge},
        // A valid profile, only too big.
        {"big.json", R"({"profilename": "A", "profileUUID": "b", "pad": ")" + big + "\"}",
         ProfileResult::ImportTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = dir_.path() / "chosen" / c.file;
        fs::create_directories(file.parent_path());
        WriteText(file, c.text);
        const auto before = Snapshot(dir_.path());
        ProfileListFile list = MakeList();
        EXPECT_EQ(ProfileListFile::CheckImportFile(file), c.result);
        EXPECT_EQ(list.ImportProfile(file), c.result);
        EXPECT_EQ(Snapshot(dir_.path()), before);
        EXPECT_FALSE(MessageIdOf(c.result).empty());
    }
    for (const fs::path& file : {dir_.path() / "missing.json", dir_.path() / "chosen"}) {
        SCOPED_TRACE(file);
        const auto before = Snapshot(dir_.path());
        ProfileListFile list = MakeList();
        EXPECT_EQ(list.ImportProfile(file), ProfileResult::ImportUnreadable);
        EXPECT_EQ(Snapshot(dir_.path()), before);
    }
}

// Names and uuids inside an imported file, and the chosen file's own name, never become
// file names: the new profile is always a fresh time stamp in the folder.
TEST_F(ProfileOperations, ImportNeverTakesAFileNameFromTheFile) {
    struct Case {
        const char* file;
        const char* profilename;
        const char* uuid;
        const char* shown;
    };
    // "..json" loses its last extension and is shown as "."; "..\x01..json" also loses the control
    // character and becomes "...". Such a name is harmless as a display name, because the file is
    // named after the new uuid. The uuids inside include paths and the names of existing files.
    const Case cases[] = {
        {"Nice.json", "../../../evil", "../../../evil", "Nice"},
        {"Nice.json", "x", "/etc/passwd", "Nice"},
        {"Nice.json", "a/b", "..", "Nice"},
        {"Nice.json", "\x1b[31mred", "ProfileList.ini", "Nice"},
        {"..json", "n", "u0", "."},
        {"..\x01..json", "n", "keyboard.Json", "..."},
        {"line\nbreak.json", "n", "", "linebreak"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Also removes the profile imported by the case before; its stamp would be taken otherwise
        // and the new uuid would end in 124 instead of the expected 123.
        fs::remove_all(folder_);
        fs::create_directory(folder_);
        WriteProfiles({"Work"});
        const fs::path file = dir_.path() / c.file;
        Json::Value imported = ProfileFile(c.profilename, c.uuid, 5);
        ASSERT_TRUE(WriteJsonFile(imported, file));
        // Listed after the import file is written, so the comparison below finds any further file
        // beside the profile folder.
        const auto outside = FolderNames(dir_.path());
        const std::string list = ReadText(ListPath());

        ProfileListFile model = MakeList();
        ASSERT_EQ(model.ImportProfile(file), ProfileResult::Done);

        EXPECT_EQ(FolderNames(dir_.path()), outside);
        // The complete listing: one new file named by the time stamp, next to the two that were
        // there before.
        EXPECT_EQ(FolderNames(folder_), (std::vector<std::string>{"2024_05_01_13_45_09_123.Json",
                                                                  "ProfileList.ini", "u0.Json"}));
        EXPECT_EQ(Names(), (std::vector<std::string>{"Work", c.shown}));
        const Json::Value profile = ReadJsonFile(folder_ / "2024_05_01_13_45_09_123.Json");
        EXPECT_EQ(profile["profilename"], Json::Value(c.shown));
        EXPECT_EQ(profile["profileUUID"], Json::Value("2024_05_01_13_45_09_123"));
        EXPECT_EQ(profile["Device"], imported["Device"]);
        // One case carries the uuid u0, which an import that trusted the file would have written
        // over the existing profile.
        EXPECT_EQ(ProfileAt(0), ProfileFile("Work", "u0", 0));
    }
}

TEST_F(ProfileOperations, ExportWritesTheProfileFileAsItIs) {
    WriteProfiles({"Work", "Game"});
    const fs::path out = dir_.path() / "out" / "Game export.json";
    fs::create_directories(out.parent_path());
    // The target exists already, so the export has to replace it completely and not append to it
    // or refuse.
    WriteText(out, "older file");
    ProfileListFile list = MakeList();
    ASSERT_EQ(list.ExportProfile(1, out), ProfileResult::Done);
    // Compares the text and not the parsed values, because the export must not reformat the
    // profile.
    EXPECT_EQ(ReadText(out), ReadText(folder_ / "u1.Json"));
    EXPECT_EQ(FolderNames(out.parent_path()), std::vector<std::string>{"Game export.json"});

    // The export imports again as a copy under a name of its own.
    ASSERT_EQ(list.ImportProfile(out), ProfileResult::Done);
    // The name comes from the exported file's name, although the file itself still says Game
    // inside.
    EXPECT_EQ(Names().back(), "Game export");
    EXPECT_EQ(ProfileAt(2)["Device"], ProfileAt(1)["Device"]);

    // Without a readable profile file nothing is written.
    fs::remove(folder_ / "u0.Json");
    // The entry is still in the list, only its file is gone, so the result differs from that of
    // index 5, which has no entry at all.
    EXPECT_EQ(list.ExportProfile(0, out), ProfileResult::NoProfileFile);
    EXPECT_EQ(list.ExportProfile(5, out), ProfileResult::NoSelection);
    // The target from the first export must survive both failures, so it may not be opened for
    // writing before the source is read.
    EXPECT_EQ(ReadText(out), ReadText(folder_ / "u1.Json"));
}

// Saves the profile and renames it, over and over, until the parent kills it. Both
// versions of each file have the same size.
[[noreturn]] void SaveForever(const fs::path& folder, const fs::path& defaultPath,
                              const std::vector<Json::Value>& entries) {
    // Built without a clock argument, unlike the lists of the fixture. The child has models of its
    // own and shares nothing with the parent but the files.
    ProfileListFile list(folder, defaultPath);
    CBasicProfiledata profile;
    for (uint64_t i = 0;; ++i) {
        // Results are ignored on purpose of the loop: it has no end of its own, and the parent
        // judges the files. Each round writes the profile, then the rename writes the name to list
        // and profile.
        profile.SaveDeviceEntry(entries[i % 2], (folder / "u0.Json").string());
        list.RenameProfile(0, i % 2 ? "odd1" : "even");
    }
}

TEST_F(ProfileOperations, AKilledSaveLeavesTheOldOrTheNewFile) {
    TempDir memory(true);  // many saves: the kill lands at every step of one
    const fs::path folder = memory.path() / "keyboard";
    fs::create_directory(folder);
    std::vector<Json::Value> entries(2);
    // The numbers 100000 to 102999 and 200000 to 202999 all have six digits, and "odd1" and "even"
    // have four letters each. The complete file thus has one size whichever version it holds, and
    // another size means a partial write.
    for (int i = 0; i < 3000; ++i) {
        entries[0]["KeyList"][i]["Assignment"] = 100000 + i;
        entries[1]["KeyList"][i]["Assignment"] = 200000 + i;
    }
    const fs::path file = folder / "u0.Json";
    Json::Value profile;
    profile["Device"][0] = entries[1];
    profile["profilename"] = "even";
    profile["profileUUID"] = "u0";
    ASSERT_TRUE(WriteJsonFile(profile, file));
    Json::Value document;
    document["profilelist"][0]["profilename"] = "even";
    document["profilelist"][0]["profileUUID"] = "u0";
    document["profileselect"] = 0;
    ASSERT_TRUE(WriteJsonFile(document, folder / "ProfileList.ini"));
    // The size of a complete file, against which the parent watches while the child is saving.
    const auto fullSize = fs::file_size(file);

    // The fixed seed repeats the same delays in each run, though the step at which the kill lands
    // still depends on scheduling.
    std::mt19937 random(42);
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Does not return, so the child cannot run on into the parent's part of the loop.
            SaveForever(folder, defaultPath_, entries);
        }
        // Killed at a random moment, or at once when the file is seen part-written.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::microseconds(2000 + random() % 20000);
        // With an error code, file_size does not throw if the file is missing for a moment; it
        // returns the largest value instead, which differs from fullSize and ends the wait at
        // once.
        std::error_code error;
        while (std::chrono::steady_clock::now() < deadline &&
               fs::file_size(file, error) == fullSize) {
        }
        ::kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so that nothing writes to the files while they are
        // checked and no ended process is left over.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child must have ended by a signal; a normal exit would mean that the saving loop had
        // stopped by itself.
        ASSERT_TRUE(WIFSIGNALED(status));

        const JsonDocument saved = ReadJsonDocument(file);
        ASSERT_EQ(saved.status, JsonFileStatus::Ok);
        const Json::Value& entry = saved.value["Device"][0];
        // Compares all 3000 keys, so a mix of both versions fails even if it parses.
        EXPECT_TRUE(entry == entries[0] || entry == entries[1]);
        // The list is checked on its own and not against the name in the profile, since a kill
        // between the two writes of a rename may leave them from different rounds.
        const JsonDocument list = ReadJsonDocument(folder / "ProfileList.ini");
        ASSERT_EQ(list.status, JsonFileStatus::Ok);
        const std::string name = list.value["profilelist"][0]["profilename"].asString();
        EXPECT_TRUE(name == "odd1" || name == "even") << name;
    }
}

}  // namespace
}  // namespace halvex::profile
