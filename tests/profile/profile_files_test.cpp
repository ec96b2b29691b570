// Loading, repairing and saving profile files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "platform/file_system.h"
#include "platform/trace.h"
#include "profile/basic_profiledata.h"
#include "profile/json_file.h"

namespace fs = std::filesystem;

namespace halvex::profile {
namespace {

using testing::FolderNames;
using testing::JsonOf;
using testing::ReadText;
using testing::TempDir;
using testing::WriteText;

// 2097193 is 0x200029, which the key records read as the bytes 0x20, 0x00 and 0x29, highest byte
// first. SelectItem is 1 so that a light record read from this entry differs from one that reads a
// missing section.
const char* const kDefaultEntry = R"({"KeyList": [{"Assignment": 2097193,
                                                  "DefaultAssignment": 2097193}],
                                     "LightInfo": {"SelectItem": 1, "Light": 4}})";

// Collects the trace lines of the device category while it lives.
class TraceCapture {
public:
    // The sink captures this object, so the capture has to stay where it was built for as long as
    // the sink is set. Each text is copied into a string, because a view need not outlive the call
    // that passes it.
    TraceCapture() {
        trace::setEnabled(trace::Category::Device, true);
        trace::setSink(
            [this](trace::Category, std::string_view text) { lines_.emplace_back(text); });
    }
    // Taking the sink away here, before lines_ is destroyed, keeps a later trace call from writing
    // into a dead vector.
    ~TraceCapture() {
        trace::setSink(nullptr);
        trace::setEnabled(trace::Category::Device, false);
    }
    bool contains(const std::string& part) const {
        for (const std::string& line : lines_) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

private:
    std::vector<std::string> lines_;
};

class ProfileFiles : public ::testing::Test {
protected:
    // Writes the default file but no profile at path_, so a test that writes nothing there begins
    // with a missing profile. The name "shipped" in the default file would show up in a rebuilt
    // profile if more than the entry were copied.
    ProfileFiles() {
        WriteText(defaultPath_, std::string(R"({"Device": [)") + kDefaultEntry +
                                    R"(], "profilename": "shipped"})");
        data_.SetDefaultPath(defaultPath_);
        data_.SetProfilePath(path_);
    }

    Json::Value DefaultEntry() const { return JsonOf(kDefaultEntry); }

    // Declared first because path_ and defaultPath_ are initialised from it; members are also
    // destroyed in reverse, so the folder outlives data_.
    TempDir dir_;
    const std::string path_ = dir_.file("2024_01_31_12_00_00_000.Json");
    const std::string defaultPath_ = dir_.file("keyboard.Json");
    CBasicProfiledata data_;
};

// One load has three results that must agree: the returned entry, the working entry that the
// section readers use, and the file on disk.
TEST_F(ProfileFiles, MissingProfileIsRebuiltFromTheDefaultAndWrittenBack) {
    const Json::Value entry = data_.LoadProfile(path_);
    EXPECT_EQ(entry, DefaultEntry());
    EXPECT_EQ(data_.WorkingEntry(), DefaultEntry());
    // Only the entry is taken from the default file, in the writer's layout.
    Json::Value expected;
    // Indexing a null Json::Value by name and then by number turns it into an object holding an
    // array, so this builds {"Device": [entry]} without a profilename.
    expected["Device"][0] = DefaultEntry();
    EXPECT_EQ(ReadText(path_), FormatJson(expected));
    EXPECT_EQ(data_.ReadLightInfo().selectItem, 1);
}

TEST_F(ProfileFiles, FilesWithoutAnEntryAreRepairedKeepingTheirMembers) {
    // Four ways to have no entry: an empty array, a null element, no Device member, and a null
    // Device. All of them parse as objects, so the other members can be carried over.
    const char* files[] = {
        R"({"Device": [], "profilename": "mine", "profileUUID": "u"})",
        R"({"Device": [null], "profilename": "mine", "profileUUID": "u"})",
        R"({"profilename": "mine", "profileUUID": "u"})",
        R"({"Device": null, "profilename": "mine", "profileUUID": "u"})",
    };
    for (const char* text : files) {
        SCOPED_TRACE(text);
        WriteText(path_, text);
        EXPECT_EQ(data_.LoadProfile(path_), DefaultEntry());
        const Json::Value written = ReadJsonFile(path_);
        // Comparing the whole array shows that a null element is replaced and not followed by a
        // second entry.
        EXPECT_EQ(written["Device"], JsonOf(std::string("[") + kDefaultEntry + "]"));
        EXPECT_EQ(written["profilename"], "mine");
        EXPECT_EQ(written["profileUUID"], "u");
        // Nothing was lost, so nothing is kept aside.
        EXPECT_FALSE(fs::exists(path_ + ".unreadable"));
    }
}

TEST_F(ProfileFiles, UnusableFilesAreKeptAsideBeforeTheRebuild) {
    struct Case {
        const char* text;
        const char* keptMember;  // a member of the old file that survives in the new one
    };
    // The first four texts give no object to take members from: two do not parse, one is an array
    // and one a string. The last two are objects whose Device has the wrong shape, so profilename
    // survives although the file is still kept aside.
    const Case cases[] = {
        {"{\"Device\": [{\"LightInfo\": {\"Red\": 5}}", nullptr},  // cut short
        {"not json at all", nullptr},
        {R"(["Device", 1])", nullptr},
        {R"("text")", nullptr},
        {R"({"Device": {"0": {"LightInfo": {}}}, "profilename": "mine"})", "profilename"},
        {R"({"Device": ["an entry that is no object"], "profilename": "mine"})", "profilename"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TraceCapture trace;
        // Without this the next case would be kept under ".unreadable-2", and the check below
        // would read the text of the case before. Removing a file that does not exist is no error,
        // which the first round relies on.
        fs::remove(path_ + ".unreadable");
        WriteText(path_, c.text);

        EXPECT_EQ(data_.LoadProfile(path_), DefaultEntry());

        EXPECT_EQ(ReadText(path_ + ".unreadable"), c.text);
        const Json::Value written = ReadJsonFile(path_);
        EXPECT_EQ(written["Device"][0], DefaultEntry());
        if (c.keptMember) {
            EXPECT_EQ(written[c.keptMember], "mine");
        }
        EXPECT_TRUE(trace.contains(".unreadable"));
    }
}

// The first kept file has no number and the second gets "-2". Each load replaces the broken text
// with a rebuilt profile, so the second broken text must be written anew.
TEST_F(ProfileFiles, EarlierKeptFilesAreNotOverwritten) {
    WriteText(path_, "first broken");
    data_.LoadProfile(path_);
    WriteText(path_, "second broken");
    data_.LoadProfile(path_);
    EXPECT_EQ(ReadText(path_ + ".unreadable"), "first broken");
    EXPECT_EQ(ReadText(path_ + ".unreadable-2"), "second broken");
}

TEST_F(ProfileFiles, AnUnreadableFileThatCannotBeKeptIsLeftAlone) {
    WriteText(path_, "broken");
    WriteText(path_ + ".unreadable", "x");
    // Together with the plain ".unreadable" this takes 100 names, up to and including "-100", so
    // the load finds no name to keep the broken file under.
    for (int n = 2; n <= 100; ++n) {
        WriteText(path_ + ".unreadable-" + std::to_string(n), "x");
    }
    EXPECT_EQ(data_.LoadProfile(path_), DefaultEntry());  // the program goes on
    EXPECT_EQ(ReadText(path_), "broken");
    // Saving has to fail as well: writing the working entry now would destroy the only copy of the
    // old content.
    EXPECT_FALSE(data_.SaveProfile());
    EXPECT_EQ(ReadText(path_), "broken");
}

TEST_F(ProfileFiles, WithoutADefaultTheEntryStaysNullAndSectionsReadDefaults) {
    data_.SetDefaultPath(dir_.file("none.Json"));
    EXPECT_TRUE(data_.LoadProfile(path_).isNull());
    // The file is still created, with one null element in place of the entry. A later load treats
    // such a file as one without an entry.
    EXPECT_EQ(ReadJsonFile(path_), JsonOf(R"({"Device": [null]})"));
    EXPECT_EQ(data_.ReadLightInfo(), LightInfoRecord{});
    EXPECT_EQ(data_.ReadAudioLight(), AudioLightRecord{});
    EXPECT_TRUE(data_.ReadLightList().empty());
    EXPECT_TRUE(data_.ReadKeyList().empty());

    // Later writes rebuild the entry section by section.
    LightInfoRecord light;
    light.red = 9;
    // The working entry is null at this point, so this write has to turn it into an object before
    // it can hold the section.
    data_.WriteLightInfo(light);
    ASSERT_TRUE(data_.SaveProfile());
    EXPECT_EQ(ReadJsonFile(path_)["Device"][0]["LightInfo"]["Red"], 9);
}

TEST_F(ProfileFiles, ADefaultWhoseEntryIsNoObjectCountsAsMissing) {
    // The first element is an array, so the default has content but no usable entry, and the
    // result equals that of a missing default file.
    WriteText(defaultPath_, R"({"Device": [[1, 2]]})");
    EXPECT_TRUE(data_.LoadProfile(path_).isNull());
    EXPECT_EQ(ReadJsonFile(path_), JsonOf(R"({"Device": [null]})"));
}

TEST_F(ProfileFiles, AGoodProfileIsLoadedAsItIs) {
    const std::string text = R"({"Device": [{"LightInfo": {"Red": 7}}], "profilename": "p"})";
    WriteText(path_, text);
    EXPECT_EQ(data_.LoadProfile(path_), JsonOf(R"({"LightInfo": {"Red": 7}})"));
    EXPECT_EQ(ReadText(path_), text);  // loading alone writes nothing
}

TEST_F(ProfileFiles, WritesStayInMemoryUntilSaved) {
    WriteText(path_, R"({"Device": [{"LightInfo": {"Red": 7}, "SystemStages": {"Repeat": 33}}],
                         "profilename": "p", "profileUUID": "u"})");
    data_.LoadProfile(path_);
    // Read after the load, so the comparison below covers just the two write calls.
    const std::string before = ReadText(path_);
    LightInfoRecord light;
    light.red = 1;
    data_.WriteLightInfo(light);
    data_.WriteKeyList({{{0, {0x20, 0, 4}}, {0, {}}}});
    EXPECT_EQ(ReadText(path_), before);

    ASSERT_TRUE(data_.SaveProfile());
    const Json::Value saved = ReadJsonFile(path_);
    // The file must hold the whole working entry, both the sections changed here and those that
    // came from the file.
    EXPECT_EQ(saved["Device"][0], data_.WorkingEntry());
    EXPECT_EQ(saved["Device"][0]["SystemStages"]["Repeat"], 33);  // other sections pass through
    EXPECT_EQ(saved["profilename"], "p");
    EXPECT_EQ(saved["profileUUID"], "u");
}

TEST_F(ProfileFiles, SaveDeviceEntryKeepsOtherMembersAndElements) {
    WriteText(path_, R"({"Device": [{"a": 0}, {"b": 1}], "profilename": "p", "extra": [1, 2]})");
    // No profile is loaded here, so the save takes the other members from the file at the given
    // path. Element 1 is replaced as a whole: {"b": 1} becomes {"c": 2}, not a merge of the two.
    data_.SetDeviceIndex(1);
    ASSERT_TRUE(data_.SaveDeviceEntry(JsonOf(R"({"c": 2})"), path_));
    EXPECT_EQ(ReadJsonFile(path_),
              JsonOf(R"({"Device": [{"a": 0}, {"c": 2}], "profilename": "p", "extra": [1, 2]})"));
}

TEST_F(ProfileFiles, SaveDeviceEntryCreatesAMissingFile) {
    const std::string path = dir_.file("new.Json");
    // The default file plays no part here: the new file holds the given entry alone, as the first
    // element, since the device index was not changed.
    ASSERT_TRUE(data_.SaveDeviceEntry(JsonOf(R"({"c": 2})"), path));
    EXPECT_EQ(ReadText(path), FormatJson(JsonOf(R"({"Device": [{"c": 2}]})")));
}

TEST_F(ProfileFiles, ANegativeDeviceIndexReadsNothingAndWritesNothing) {
    WriteText(path_, R"({"Device": [{"a": 0}]})");
    data_.SetDeviceIndex(-1);
    // The file has a usable element 0, so a null result shows that -1 is not taken as the first
    // entry.
    EXPECT_TRUE(data_.LoadProfile(path_).isNull());
    EXPECT_FALSE(data_.SaveProfile());
    EXPECT_EQ(ReadText(path_), R"({"Device": [{"a": 0}]})");
}

// Returning false from the hook makes the save stop after its content is prepared and before the
// old file is replaced.
bool RefuseRename(const fs::path&, const fs::path&) {
    return false;
}

TEST_F(ProfileFiles, AFailureBeforeTheRenameLeavesTheOldProfile) {
    WriteText(path_, R"({"Device": [{"LightInfo": {"Red": 7}}]})");
    data_.LoadProfile(path_);
    const std::string before = ReadText(path_);
    // An empty record has red 0 while the file says 7, so old and new content can be told apart.
    data_.WriteLightInfo({});

    platform::setBeforeRenameHook(&RefuseRename);
    // The result is stored first so that the hook, which is shared by the whole process, is
    // removed before anything is checked.
    const bool saved = data_.SaveProfile();
    platform::setBeforeRenameHook(nullptr);

    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadText(path_), before);
    // Just the profile and the default file may be left, so a failed save must also clear away any
    // temporary file.
    EXPECT_EQ(FolderNames(dir_.path()),
              (std::vector<std::string>{fs::path(path_).filename().string(), "keyboard.Json"}));
    // The next save goes through.
    EXPECT_TRUE(data_.SaveProfile());
    // The edit is still in memory after the failure, so a second save writes it without a new
    // WriteLightInfo.
    EXPECT_EQ(ReadJsonFile(path_)["Device"][0]["LightInfo"]["Red"], 0);
}

TEST_F(ProfileFiles, SecondaryEntryEditsAnotherProfileOnly) {
    WriteText(path_, R"({"Device": [{"KeyList": [{"Assignment": 1}]}]})");
    const std::string other = dir_.file("other.Json");
    WriteText(other, R"({"Device": [{"KeyList": [{"Assignment": 7340800,
                                                  "DefaultAssignment": 2097193}]}],
                         "profilename": "other"})");
    data_.LoadProfile(path_);
    const std::string current = ReadText(path_);

    data_.LoadSecondary(other);
    std::vector<KeyRecord> keys = data_.ReadSecondaryKeyList();
    ASSERT_EQ(keys.size(), 1u);
    // 7340800 is 0x700300, hence 0x70, 0x03 and 0x00. Setting param1, the middle byte, to 0x01
    // gives 0x700100, the 7340288 expected below.
    EXPECT_EQ(keys[0].current.code, (KeyAssignment{0x70, 0x03, 0x00}));
    keys[0].current.code.param1 = 0x01;
    data_.WriteSecondaryKeyList(keys);
    ASSERT_TRUE(data_.SaveSecondary(other));

    EXPECT_EQ(ReadJsonFile(other), JsonOf(R"({"Device": [{"KeyList": [{"Assignment": 7340288,
                                                  "DefaultAssignment": 2097193}]}],
                         "profilename": "other"})"));
    EXPECT_EQ(ReadText(path_), current);
    // Both profiles have a KeyList, so an edit that reached the wrong entry would show here, where
    // Assignment 1 must still read as {0, 0, 1}.
    EXPECT_EQ(data_.ReadKeyList()[0].current.code, (KeyAssignment{0, 0, 1}));
}

TEST_F(ProfileFiles, AMissingSecondaryIsRebuiltFromTheDefault) {
    const std::string other = dir_.file("other.Json");
    EXPECT_EQ(data_.LoadSecondary(other), DefaultEntry());
    EXPECT_EQ(data_.SecondaryEntry(), DefaultEntry());
    // LoadProfile was not called in this test, so a filled working entry could only come from the
    // secondary load.
    EXPECT_TRUE(data_.WorkingEntry().isNull());
    EXPECT_EQ(ReadJsonFile(other)["Device"][0], DefaultEntry());
}

TEST_F(ProfileFiles, PathsAreKeptUnlessEmpty) {
    data_.SetProfilePath("");
    data_.SetDefaultPath("");
    EXPECT_EQ(data_.GetProfilePath(), path_);
    EXPECT_EQ(data_.GetDefaultPath(), defaultPath_);
    // The light configuration path follows another rule than the two above: an empty string
    // replaces the value set before.
    data_.SetLightConfigPath("x");
    data_.SetLightConfigPath("");
    EXPECT_EQ(data_.GetLightConfigPath(), "");
}

}  // namespace
}  // namespace halvex::profile
