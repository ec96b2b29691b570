// Section reads and writes of the shared profile sections, through the profile object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files.h"
#include "profile/basic_profiledata.h"
#include "profile/json_access.h"

namespace halvex::profile {
namespace {

using testing::Fixture;
using testing::JsonOf;
using testing::TempDir;
using testing::WriteText;

// A profile object whose working entry is `entry` (given as JSON text).
class SectionsTest : public ::testing::Test {
protected:
    // The entry is pasted in as text, so it may be any JSON value, even one that is no object. It
    // becomes element 0 of "Device", the working entry.
    void Load(const std::string& entry) {
        const std::string path = dir_.file("p.Json");
        WriteText(path, "{\"Device\": [" + entry + "]}");
        data_.SetProfilePath(path);
        data_.LoadProfile(path);
    }
    void LoadFixture() { data_.LoadProfile(Fixture("sections.Json").string()); }

    // Declared before the profile object, so the folder is destroyed after it.
    TempDir dir_;
    CBasicProfiledata data_;
};

TEST_F(SectionsTest, LightInfoFillsPositionsHeldToTheirRanges) {
    LoadFixture();
    const LightInfoRecord r = data_.ReadLightInfo();
    EXPECT_EQ(r.selectItem, 1);
    EXPECT_EQ(r.light, 4);
    EXPECT_EQ(r.speed, 2);
    EXPECT_EQ(r.fx, 1);
    EXPECT_EQ(r.multiColor, 1);  // a boolean: 7 is true
    EXPECT_EQ(r.red, 255);
    EXPECT_EQ(r.green, 255);  // 300, past a channel's highest
    EXPECT_EQ(r.blue, 0);     // -1, below its lowest
    EXPECT_EQ(r.spare8 | r.spare9 | r.present, 0);
    EXPECT_EQ(r.zzccLedMode, 5);
    EXPECT_EQ(r.customGroup, 2);
    EXPECT_EQ(r.oldLedmode, 9);
    EXPECT_EQ(data_.CurrentLight(), r);
}

TEST_F(SectionsTest, AudioLightReadsFlagsAsBooleans) {
    LoadFixture();
    const AudioLightRecord a = data_.ReadAudioLight();
    EXPECT_EQ(a, (AudioLightRecord{6, 1, 2, 3, 4, 5, 6, 1, 0}));
    EXPECT_EQ(data_.AudioLight(), a);
}

TEST_F(SectionsTest, LightListMarksNullElementsAsAbsent) {
    LoadFixture();
    const std::vector<LightInfoRecord> list = data_.ReadLightList();
    // The null element keeps its place in the list, so the size is 3 and the later element does
    // not move up.
    ASSERT_EQ(list.size(), 3u);
    // The eight values fill selectItem, light, speed, fx, multiColor, red, green and blue in that
    // order; the remaining fields stay 0.
    LightInfoRecord first{2, 3, 1, 1, 0, 10, 20, 30};
    first.present = 1;
    EXPECT_EQ(list[0], first);
    EXPECT_EQ(list[1], LightInfoRecord{});  // position 10 = 0 for the null element
    EXPECT_EQ(list[2].selectItem, 1);
    EXPECT_EQ(list[2].present, 1);
    EXPECT_EQ(data_.LightList(), list);
}

TEST_F(SectionsTest, KeyListUnpacksIndexesAndBytes) {
    LoadFixture();
    const std::vector<KeyRecord> keys = data_.ReadKeyList();
    ASSERT_EQ(keys.size(), 3u);
    for (uint16_t i = 0; i < 3; ++i) {
        EXPECT_EQ(keys[i].current.key, i);
        EXPECT_EQ(keys[i].defaults.key, i);
    }
    EXPECT_EQ(keys[0].current.code, (KeyAssignment{0x20, 0x00, 0x29}));
    // A number past three bytes names no code (its low bytes would name another one): the
    // key keeps its default, and one without a default gets nothing.
    EXPECT_EQ(keys[1].current.code, (KeyAssignment{0xA0, 0x1B, 0x00}));
    EXPECT_EQ(keys[1].defaults.code, (KeyAssignment{0xA0, 0x1B, 0x00}));
    EXPECT_EQ(keys[2].current.code, KeyAssignment{});
    EXPECT_EQ(keys[2].defaults.code, KeyAssignment{});  // missing
    EXPECT_EQ(data_.KeyList(), keys);
}

TEST_F(SectionsTest, ShorterKeyListLeavesLaterKeysAndDefaults) {
    Load(R"({"KeyList": [{"Assignment": 1, "DefaultAssignment": 11},
                         {"Assignment": 2, "DefaultAssignment": 12},
                         {"Assignment": 3, "DefaultAssignment": 13}]})");
    // Record tags are not positions: the first record goes to element 0 whatever its tag.
    const std::vector<KeyRecord> list = {{{77, {0x20, 0x00, 0x06}}, {77, {0x30, 0x30, 0x30}}},
                                         {{1, {0x70, 0x02, 0x00}}, {1, {}}}};
    // Two records go over three stored elements. Each takes over the "Assignment" of its position
    // and nothing else, so the default 0x303030 in the first record is not stored.
    data_.WriteKeyList(list);

    // The bytes 20 00 06 make 0x200006, which is 2097158, and 70 02 00 make 0x700200, which is
    // 7340544. The third element and all stored defaults stay as they were.
    const Json::Value expected = JsonOf(R"([{"Assignment": 2097158, "DefaultAssignment": 11},
                                            {"Assignment": 7340544, "DefaultAssignment": 12},
                                            {"Assignment": 3, "DefaultAssignment": 13}])");
    EXPECT_EQ(data_.WorkingEntry()["KeyList"], expected);
    // The list in memory is the one passed in, with two records and their own defaults, although
    // the stored section still has three elements.
    EXPECT_EQ(data_.KeyList(), list);
}

TEST_F(SectionsTest, LongerKeyListAddsAssignmentsOnly) {
    Load(R"({"KeyList": [{"Assignment": 1, "DefaultAssignment": 11}]})");
    // The second record has no stored element, so one is added with "Assignment" alone; its
    // default is left out.
    data_.WriteKeyList({{{0, {0, 0, 5}}, {0, {}}}, {{1, {0, 0, 6}}, {1, {}}}});
    EXPECT_EQ(data_.WorkingEntry()["KeyList"],
              JsonOf(R"([{"Assignment": 5, "DefaultAssignment": 11}, {"Assignment": 6}])"));
}

TEST_F(SectionsTest, WritesReplaceTheirSectionWithIntegersOnly) {
    // "Stale" has to disappear, because the section is replaced as a whole, while "SystemStages"
    // has to stay, because no write here concerns it.
    Load(R"({"LightInfo": {"Stale": 1}, "SystemStages": {"Repeat": 33}})");
    // The fifth value, multiColor, is 9 on purpose: it is stored as 1, as is the 2 given for the
    // seven-colour flag below.
    LightInfoRecord light{3, 4, 2, 0, 9, 1, 2, 3};
    light.present = 1;  // not a LightInfo key
    light.zzccLedMode = 4;
    light.customGroup = 5;
    light.oldLedmode = 200;
    data_.WriteLightInfo(light);
    data_.WriteAudioLight({6, 1, 2, 3, 4, 5, 6, 2, 0});

    // The whole entry is compared, so an extra key such as one for the present mark would fail the
    // test too.
    EXPECT_EQ(data_.WorkingEntry(), JsonOf(R"({
        "LightInfo": {"SelectItem": 3, "Light": 4, "Speed": 2, "Fx": 0, "MultiColor": 1,
                      "Red": 1, "Green": 2, "Blue": 3, "ZZCCLedMode": 4, "CustomGroup": 5,
                      "OldLedmode": 200},
        "AudioLightInfo": {"AudioMode": 6, "BkColorR": 1, "BkColorG": 2, "BkColorB": 3,
                           "FgColorR": 4, "FgColorG": 5, "FgColorB": 6, "7ColorFlags": 1,
                           "ColorTypeFlags": 0},
        "SystemStages": {"Repeat": 33}})"));
    // The object keeps the record exactly as passed, with multiColor 9 and present 1. The two are
    // normalised only by going through the stored section.
    EXPECT_EQ(data_.CurrentLight(), light);
    // What was written reads back (position 10 is not stored).
    light.present = 0;
    light.multiColor = 1;
    EXPECT_EQ(data_.ReadLightInfo(), light);
}

TEST_F(SectionsTest, WrongTypesReadAsDefaults) {
    // The first two entries are no objects at all, the next two have sections of the wrong type,
    // and the last has proper sections whose members have the wrong type.
    const char* entries[] = {
        R"("a string entry")",
        R"([1, 2, 3])",
        R"({"LightInfo": "x", "AudioLightInfo": [1], "LightList": {"0": {}}, "KeyList": 5})",
        R"({"LightInfo": [], "AudioLightInfo": 3.5, "LightList": "list", "KeyList": {"a": 1}})",
        R"({"LightInfo": {"SelectItem": "5", "Light": {}, "Speed": [], "Red": null,
                          "MultiColor": "true"},
            "AudioLightInfo": {"AudioMode": [6], "7ColorFlags": "yes"}})",
    };
    for (const char* entry : entries) {
        SCOPED_TRACE(entry);
        Load(entry);
        EXPECT_EQ(data_.ReadLightInfo(), LightInfoRecord{});
        EXPECT_EQ(data_.ReadAudioLight(), AudioLightRecord{});
        EXPECT_TRUE(data_.ReadLightList().empty());
        EXPECT_TRUE(data_.ReadKeyList().empty());
        // Writing afterwards must not fail either.
        data_.WriteKeyList({{{0, {1, 2, 3}}, {0, {}}}});
        data_.WriteLightInfo({});
        // The three bytes 1, 2, 3 make 0x010203. Reading it back shows that the entry and its key
        // list were turned into containers that can hold the value, whatever stood there before.
        EXPECT_EQ(Member(Element(data_.WorkingEntry()["KeyList"], 0), "Assignment").asInt(),
                  0x010203);
    }
}

TEST_F(SectionsTest, WrongTypesInsideListsReadAsZero) {
    // The elements are a null, a bare number and an object whose "Assignment" is a string. The
    // string is not parsed as hexadecimal but reads as 0, and all three keep their positions.
    Load(R"({"KeyList": [null, 7, {"Assignment": "0x200029", "DefaultAssignment": 2.9}],
             "LightList": [5, {"LEDREGMode": true, "red": 3.7, "LEDDirection": "1"}]})");
    const std::vector<KeyRecord> keys = data_.ReadKeyList();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].current.code, KeyAssignment{});
    EXPECT_EQ(keys[1].current.code, KeyAssignment{});
    EXPECT_EQ(keys[2].current.code, KeyAssignment{});
    EXPECT_EQ(keys[2].defaults.code, (KeyAssignment{0, 0, 2}));  // numbers truncate
    EXPECT_EQ(keys[2].current.key, 2);

    const std::vector<LightInfoRecord> list = data_.ReadLightList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].present, 1);  // present, though of no use
    // The boolean true counts as 1 here and 3.7 is truncated to 3, but the string "1" is not
    // converted, so fx is 0.
    EXPECT_EQ(list[1].selectItem, 1);
    EXPECT_EQ(list[1].red, 3);
    EXPECT_EQ(list[1].fx, 0);

    // Elements of the wrong type are replaced when a key list is written over them.
    data_.WriteKeyList({{{0, {0, 0, 1}}, {}}, {{1, {0, 0, 2}}, {}}});
    // This element was the number 7. It becomes an object that holds only the assignment.
    EXPECT_EQ(data_.WorkingEntry()["KeyList"][1], JsonOf(R"({"Assignment": 2})"));
}

// Adds a helper for the steps of a custom effect, which are found through the light configuration,
// the device index and the selected item of the current light.
class CustomEffectTest : public SectionsTest {
protected:
    std::vector<EffectStep> StepsFor(uint8_t selectItem) {
        LightInfoRecord light;
        light.selectItem = selectItem;
        // Has to come before the read: writing the light info makes this record the current light,
        // and its selectItem decides which configuration entry names the step file.
        data_.WriteLightInfo(light);
        return data_.ReadCustomEffect();
    }
};

TEST_F(CustomEffectTest, StepsComeFromTheFileNextToTheConfiguration) {
    // The step file's folder is taken from this path, so the configuration must be loaded from
    // where its step files lie.
    data_.LoadLightConfig(Fixture("light/zelqa_light.config").string());
    const std::vector<EffectStep> steps = StepsFor(0);
    ASSERT_EQ(steps.size(), 3u);
    // The ninth value is wider than a byte and signed: 1500 here and -5 in the next step both come
    // through unchanged.
    EXPECT_EQ(steps[0], (EffectStep{1, 4, 2, 1, 0, 255, 128, 0, 1500, 3}));
    // "Cycle" is not the count key; a step that is no object reads as zeros.
    EXPECT_EQ(steps[1], (EffectStep{2, 0, 0, 0, 0, 0, 0, 0, -5, 0}));
    EXPECT_EQ(steps[2], EffectStep{});
    EXPECT_EQ(data_.EffectSteps(), steps);
}

TEST_F(CustomEffectTest, MissingPiecesGiveNoSteps) {
    data_.LoadLightConfig(Fixture("light/zelqa_light.config").string());
    EXPECT_TRUE(StepsFor(1).empty());   // "LEDEffectList" is not an array
    EXPECT_TRUE(StepsFor(2).empty());   // the name would leave the folder
    EXPECT_TRUE(StepsFor(3).empty());   // no "Guid", no file
    EXPECT_TRUE(StepsFor(4).empty());   // no such entry
    ASSERT_FALSE(StepsFor(0).empty());  // and a good one afterwards still works

    // The device index picks the row in the configuration's outer array, and the selected item
    // picks the entry within that row.
    data_.SetDeviceIndex(1);  // no row for this device
    EXPECT_TRUE(StepsFor(0).empty());
    // A read that finds nothing also clears the steps stored by the good read before it.
    EXPECT_TRUE(data_.EffectSteps().empty());

    data_.SetDeviceIndex(0);
    data_.LoadLightConfig(dir_.file("missing.config"));
    // Loading a missing file drops the configuration loaded earlier, so the steps of the old one
    // cannot be read any more.
    EXPECT_TRUE(data_.LightConfig().isNull());
    EXPECT_TRUE(StepsFor(0).empty());
}

TEST_F(CustomEffectTest, NamesThatLeaveTheFolderAreRefused) {
    // A copy of a valid step file sits where an escaping name would lead.
    WriteText(dir_.file("escaped.light"), R"({"LEDEffectList": [{"Cyle": 1}]})");
    // The configuration lies one level below the valid step file, so "../escaped" with ".light"
    // added would lead exactly to it.
    std::filesystem::create_directory(dir_.path() / "device");
    const std::string config = dir_.file("device/zelqa_light.config");
    const std::string absolute = dir_.file("escaped");
    // Three spellings of the same target: one that climbs out, one absolute path, and one that
    // goes back through the device folder before climbing out.
    WriteText(config, R"({"LightInfo": [[{"Guid": "../escaped"}, {"Guid": ")" + absolute +
                          R"("}, {"Guid": "../device/../escaped"}]]})");
    data_.LoadLightConfig(config);
    for (uint8_t i = 0; i < 3; ++i) {
        // The target holds one valid step, so following any of these names would give a list of
        // size 1 and not an empty one.
        EXPECT_TRUE(StepsFor(i).empty()) << int(i);
    }
}

}  // namespace
}  // namespace halvex::profile
