// Reading a device's profile list, and the fresh list a device seen for the first time gets.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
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
constexpr const char* kFixedUuid = "2024_05_01_13_45_09_123";

const char* const kDefault = R"({"Device": [{"LightInfo": {"SelectItem": 1}}]})";

// Gives each test its own temporary folder with an empty device folder and a default profile
// beside it. No list exists at first, so a test that calls Load straight away takes the
// first-start path.
class ProfileList : public ::testing::Test {
protected:
    ProfileList() {
        // The folder has to exist beforehand, because Load fails when it is missing, as the last
        // test shows.
        fs::create_directory(folder_);
        WriteText(defaultPath_, kDefault);
    }

    // Passing FixedTime as the clock makes the generated uuid, and with it the profile's file
    // name, predictable.
    ProfileListFile MakeList() { return ProfileListFile(folder_, defaultPath_, FixedTime); }
    fs::path ListPath() const { return folder_ / "ProfileList.ini"; }
    void WriteList(const std::string& text) { WriteText(ListPath(), text); }

    // The list written for a device seen for the first time.
    static Json::Value FreshList(const std::string& uuid) {
        // The keys must match the written file letter for letter, "profilelinkmame" included, or
        // the comparisons against this value fail.
        return JsonOf(R"({"profilelist": [{"profilename": "profile1", "profileUUID": ")" + uuid +
                      R"(", "profileislink": 0, "profilelinkmame": ""}], "profileselect": 0})");
    }
    // The profile file made from the default for `uuid`.
    static Json::Value FreshProfile(const std::string& uuid) {
        Json::Value profile = JsonOf(kDefault);
        profile["profilename"] = "profile1";
        profile["profileUUID"] = uuid;
        return profile;
    }

    // Must stay the first member: the two paths below are built from it, and members are
    // initialised in the order of their declaration.
    TempDir dir_;
    const fs::path folder_ = dir_.path() / "keyboard";
    const fs::path defaultPath_ = dir_.path() / "keyboard.Json";
};

TEST_F(ProfileList, FirstStartWritesTheListAndAProfileFromTheDefault) {
    ProfileListFile list = MakeList();
    ASSERT_TRUE(list.Load());

    // Compared as text and not as parsed JSON, so the layout that FormatJson gives is checked
    // along with the values.
    EXPECT_EQ(ReadText(ListPath()), FormatJson(FreshList(kFixedUuid)));
    const fs::path profile = folder_ / (std::string(kFixedUuid) + ".Json");
    EXPECT_EQ(ReadText(profile), FormatJson(FreshProfile(kFixedUuid)));
    EXPECT_EQ(list.Entries(),
              (std::vector<ProfileListFile::Entry>{{"profile1", kFixedUuid, true}}));
    EXPECT_EQ(list.GetSelectedIndex(), 0);
    EXPECT_EQ(list.GetCurrentUUID(), kFixedUuid);
    EXPECT_EQ(list.GetProfilePath(0), profile.string());
    // The list has one entry, so 1 is just past the end and -1 just before the start. Both give an
    // empty path.
    EXPECT_EQ(list.GetProfilePath(1), "");
    EXPECT_EQ(list.GetProfilePath(-1), "");

    // A second start reads the same list and writes nothing.
    const auto written = fs::last_write_time(ListPath());
    // The clock of the second start is an hour ahead. Had it made a new list, the uuid would hold
    // 14 as its hour and the check below would fail.
    ProfileListFile again(folder_, defaultPath_,
                          [] { return FixedTime() + std::chrono::hours(1); });
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.GetCurrentUUID(), kFixedUuid);
    EXPECT_EQ(fs::last_write_time(ListPath()), written);
    // Two files: the list and the one profile. A third would mean the second start had made
    // another profile.
    EXPECT_EQ(FolderNames(folder_).size(), 2u);
}

TEST_F(ProfileList, WithoutADefaultTheProfileHoldsOnlyItsNames) {
    // The fixture's constructor has already written the default, so it is taken away here before
    // Load looks for it.
    fs::remove(defaultPath_);
    ProfileListFile list = MakeList();
    ASSERT_TRUE(list.Load());
    EXPECT_EQ(ReadJsonFile(folder_ / (std::string(kFixedUuid) + ".Json")),
              JsonOf(std::string(R"({"profilename": "profile1", "profileUUID": ")") + kFixedUuid +
                     "\"}"));
}

TEST_F(ProfileList, AnExistingListKeepsItsSelection) {
    // SELECT is replaced by raw JSON text in the loop, which lets a case put in a number or a
    // quoted string.
    const std::string text = R"({"profilelist": [
        {"profilename": "Work", "profileUUID": "2023_01_01_00_00_00_000"},
        {"profilename": "Game", "profileUUID": "2023_01_01_00_00_00_001"},
        {"profilename": "Night", "profileUUID": "2023_01_01_00_00_00_002"}],
        "profileselect": SELECT})";
    struct Case {
        const char* select;
        int32_t index;
    };
    // 3 is just past the last index, and a quoted "2" is not taken as a number, so both fall back
    // to 0. 1.9 is truncated to 1. 4294967297 is 2^32 + 1, which would turn into 1 if it were cut
    // to 32 bits, yet 0 is expected.
    for (const Case c : {Case{"2", 2}, Case{"1", 1}, Case{"3", 0}, Case{"-1", 0}, Case{"\"2\"", 0},
                         Case{"1.9", 1}, Case{"4294967297", 0}}) {
        SCOPED_TRACE(c.select);
        std::string listText = text;
        listText.replace(listText.find("SELECT"), 6, c.select);
        WriteList(listText);
        ProfileListFile list = MakeList();
        ASSERT_TRUE(list.Load());
        EXPECT_EQ(list.GetSelectedIndex(), c.index);
        // Each uuid ends in its own index, so the expected one is built by appending the index.
        EXPECT_EQ(list.GetCurrentUUID(), "2023_01_01_00_00_00_00" + std::to_string(c.index));
        ASSERT_EQ(list.Entries().size(), 3u);
        EXPECT_EQ(list.Entries()[1],
                  (ProfileListFile::Entry{"Game", "2023_01_01_00_00_00_001", true}));
        // No profile file exists in this test, so both the path and the usable flag come from the
        // uuid alone.
        EXPECT_EQ(list.GetProfilePath(2), (folder_ / "2023_01_01_00_00_00_002.Json").string());
        // Reading changes nothing on disk, not even a selection out of range.
        EXPECT_EQ(ReadText(ListPath()), listText);
        EXPECT_EQ(FolderNames(folder_), std::vector<std::string>{"ProfileList.ini"});
    }
}

TEST_F(ProfileList, AnUnusableListIsKeptAsideBeforeAFreshOneIsWritten) {
    struct Case {
        const char* text;
        bool keptAside;
    };
    // The first three texts hold content that cannot be read as a list of entries, so it is kept.
    // The last three have no entries to lose: an empty array, a missing key and an empty file.
    for (const Case c :
         {Case{"{\"profilelist\": [{\"profilename\": \"Work\",", true}, Case{"[1, 2]", true},
          Case{R"({"profilelist": {"0": {"profileUUID": "a"}}})", true},
          Case{R"({"profilelist": [], "profileselect": 0})", false},
          Case{R"({"profileselect": 3})", false}, Case{"", false}}) {
        SCOPED_TRACE(c.text);
        // The folder is emptied for each case. A profile left by the case before would occupy the
        // fixed uuid, and the fresh list would move on to the next millisecond.
        fs::remove_all(folder_);
        fs::create_directory(folder_);
        WriteList(c.text);
        ProfileListFile list = MakeList();
        ASSERT_TRUE(list.Load());
        EXPECT_EQ(list.GetCurrentUUID(), kFixedUuid);
        EXPECT_EQ(ReadJsonFile(ListPath()), FreshList(kFixedUuid));
        std::vector<std::string> names = {std::string(kFixedUuid) + ".Json", "ProfileList.ini"};
        if (c.keptAside) {
            names.push_back("ProfileList.ini.unreadable");
            EXPECT_EQ(ReadText(folder_ / "ProfileList.ini.unreadable"), c.text);
        }
        EXPECT_EQ(FolderNames(folder_), names);
    }
}

TEST_F(ProfileList, UuidsThatWouldLeaveTheFolderAreRefused) {
    // The last string is given its length because it contains a zero byte; built from the literal
    // alone it would end after "x" and be an ordinary name.
    const std::string hostile[] = {"../../evil", "/etc/passwd",         "..", ".", "",
                                   "a/b",        std::string("x\0y", 3)};
    for (const std::string& uuid : hostile) {
        SCOPED_TRACE(uuid);
        fs::remove_all(folder_);
        fs::create_directory(folder_);
        Json::Value document;
        document["profilelist"][0]["profilename"] = "Bad";
        document["profilelist"][0]["profileUUID"] = uuid;
        document["profilelist"][1]["profilename"] = "Good";
        document["profilelist"][1]["profileUUID"] = "2023_01_01_00_00_00_001";
        document["profileselect"] = 0;
        ASSERT_TRUE(WriteJsonFile(document, ListPath()));

        // The selected entry is unusable: the first usable one is current instead.
        ProfileListFile list = MakeList();
        ASSERT_TRUE(list.Load());
        // The refused entry keeps its place in the list, so the good one is still at index 1 and
        // not moved up to 0.
        EXPECT_EQ(list.GetSelectedIndex(), 1);
        EXPECT_EQ(list.GetCurrentUUID(), "2023_01_01_00_00_00_001");
        ASSERT_EQ(list.Entries().size(), 2u);
        EXPECT_FALSE(list.Entries()[0].usable);
        EXPECT_EQ(list.GetProfilePath(0), "");

        // With no usable entry the list is rebuilt, the old one kept aside.
        document["profilelist"].resize(1);
        ASSERT_TRUE(WriteJsonFile(document, ListPath()));
        ProfileListFile rebuilt = MakeList();
        ASSERT_TRUE(rebuilt.Load());
        EXPECT_EQ(rebuilt.GetCurrentUUID(), kFixedUuid);
        EXPECT_EQ(ReadJsonFile(folder_ / "ProfileList.ini.unreadable"), document);
        EXPECT_EQ(FolderNames(folder_),
                  (std::vector<std::string>{std::string(kFixedUuid) + ".Json", "ProfileList.ini",
                                            "ProfileList.ini.unreadable"}));
    }
    // A uuid that is no string is as unusable as a hostile one.
    WriteList(
        R"({"profilelist": [{"profilename": "N", "profileUUID": 5}, {"profileUUID": "ok"}]})");
    // The first entry is skipped for its numeric uuid. The second is chosen although it has no
    // name and the list has no "profileselect".
    ProfileListFile list = MakeList();
    ASSERT_TRUE(list.Load());
    EXPECT_EQ(list.GetCurrentUUID(), "ok");
    EXPECT_EQ(FolderNames(dir_.path()), (std::vector<std::string>{"keyboard", "keyboard.Json"}));
}

TEST_F(ProfileList, AFreshListNeverOverwritesAnExistingProfileFile) {
    const fs::path taken = folder_ / (std::string(kFixedUuid) + ".Json");
    WriteText(taken, "user's profile");
    ProfileListFile list = MakeList();
    ASSERT_TRUE(list.Load());
    // The name ending in 123 is occupied, so the uuid moves on by one millisecond to 124, and the
    // profile inside carries the new uuid too.
    EXPECT_EQ(list.GetCurrentUUID(), "2024_05_01_13_45_09_124");
    EXPECT_EQ(ReadText(taken), "user's profile");
    EXPECT_EQ(ReadJsonFile(folder_ / "2024_05_01_13_45_09_124.Json"),
              FreshProfile("2024_05_01_13_45_09_124"));
}

TEST_F(ProfileList, NoListWhenTheFolderCannotBeWritten) {
    fs::remove_all(folder_);  // nothing can be written into a missing folder
    ProfileListFile list = MakeList();
    EXPECT_FALSE(list.Load());
    // With no entries the index is -1, which keeps this state apart from 0, the first entry.
    EXPECT_EQ(list.GetSelectedIndex(), -1);
    EXPECT_EQ(list.GetCurrentUUID(), "");
    EXPECT_TRUE(list.Entries().empty());
}

}  // namespace
}  // namespace halvex::profile
