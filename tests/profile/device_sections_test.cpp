// The sections only one device kind has: keyboard settings and per-key colours, mouse
// resolution stages, settings and surface tunings, headset settings and equaliser values.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "files.h"
#include "profile/hs6533_profiledata.h"
#include "profile/json_access.h"
#include "profile/keyboard_profiledata.h"
#include "profile/mouse_profiledata.h"

namespace halvex::profile {
namespace {

using testing::JsonOf;
using testing::ReadText;
using testing::TempDir;
using testing::WriteText;

// The largest 32-bit index. Adding one to it overflows, and growing an array to reach it would
// exhaust memory, so it shows that the range is checked before either happens.
constexpr int32_t kHugeIndex = std::numeric_limits<int32_t>::max();

// Tests feed a profile object with a single device entry and then look at both its read results
// and WorkingEntry(), the JSON that writes go into.
class DeviceSections : public ::testing::Test {
protected:
    // Makes `entry` (JSON text) the working entry of `data`.
    void Load(CBasicProfiledata& data, const std::string& entry) {
        // The counter gives every load a file of its own, p1.Json, p2.Json and so on. A test can
        // thus load a second entry into the same object without overwriting the first file.
        const std::string path = dir_.file("p" + std::to_string(++files_) + ".Json");
        WriteText(path, "{\"Device\": [" + entry + "]}");
        data.SetProfilePath(path);
        const Json::Value loaded = data.LoadProfile(path);
        // An ASSERT here ends Load but not the test that called it, so the failure carries the
        // entry's text to show which one it was.
        ASSERT_TRUE(loaded.isObject()) << entry;
    }

    TempDir dir_;
    int files_ = 0;
};

// --- Keyboard -------------------------------------------------------------------------

TEST(KeyboardSettingWords, PackTwoValuesPerWordAndCloseAppAlone) {
    // The first value of a pair goes into the low half: 1 and 2 become 2 << 16 | 1, which is
    // 0x00020001. The ninth value has a word to itself, and 0xFFFF shows that it does not spill
    // into the high half.
    const KeyboardSettings s{1, 2, 3, 4, 5, 6, 7, 8, 0xFFFF};
    EXPECT_EQ(s.ToWords(),
              (KeyboardSettingWords{0x00020001, 0x00040003, 0x00060005, 0x00080007, 0x0000FFFF}));
    EXPECT_EQ(KeyboardSettings::FromWords(s.ToWords()), s);
    // The fifth word's high half carries nothing.
    EXPECT_EQ(KeyboardSettings::FromWords({0, 0, 0, 0, 0xBEEF0009}).closeApp, 9);
}

TEST(MouseSettingWords, PackTwoValuesPerWordInFieldOrder) {
    const MouseSettings s{500, 10, 1, 3, 0xFFFF, 2};
    // Here 500 and 10 share the first word as 10 << 16 | 500. The 0xFFFF in the low half of the
    // last word checks that it leaves the 2 above it intact.
    EXPECT_EQ(s.ToWords(), (MouseSettingWords{10u << 16 | 500, 3u << 16 | 1, 2u << 16 | 0xFFFF}));
    EXPECT_EQ(MouseSettings::FromWords(s.ToWords()), s);
}

TEST_F(DeviceSections, KeyboardSettingsWriteOneKeyPerHalfWord) {
    CKeyboardProfiledata data;
    Load(data, R"({"SystemStages": {"Extra": 7, "Repeat": 1}, "LightInfo": {"Light": 4}})");
    data.WriteKeyboardSettings({300 | 2 << 16, 1 | 5 << 16, 6 | 1 << 16, 1 | 3 << 16, 0xABCD0001});

    EXPECT_EQ(data.WorkingEntry()["SystemStages"], JsonOf(R"({
        "Extra": 7, "Repeat": 300, "RepeatDelay": 2, "Key6Flag": 1, "PollingRate": 5,
        "PollingRate24G": 6, "WFlag": 1, "WinFlag": 1, "Sleep": 3, "CloseApp": 1})"));
    EXPECT_EQ(data.WorkingEntry()["LightInfo"], JsonOf(R"({"Light": 4})"));
    EXPECT_EQ(data.CurrentKeyboardSettings(), (KeyboardSettings{300, 2, 1, 5, 6, 1, 1, 3, 1}));
    EXPECT_EQ(data.ReadKeyboardSettings(),
              (KeyboardSettingWords{300 | 2 << 16, 1 | 5 << 16, 6 | 1 << 16, 1 | 3 << 16, 1}));
}

// Each value within its key's range (fractions cut toward zero, booleans as 0 and 1).
TEST_F(DeviceSections, KeyboardSettingsReadHeldToTheirRanges) {
    CKeyboardProfiledata data;
    Load(data, R"({"SystemStages": {"Repeat": 70000, "RepeatDelay": -1, "PollingRate": 2.9,
                                    "Sleep": true, "CloseApp": 65536}})");
    EXPECT_EQ(data.ReadKeyboardSettings(),
              (KeyboardSettingWords{0xFFFFu, 2u << 16, 0, 1u << 16, 1}));
}

TEST_F(DeviceSections, CustomColorsOfAMissingGroupAreStoredAsZeros) {
    CKeyboardProfiledata data;
    Load(data, R"({"LightInfo": {"Light": 4}})");
    // This read also writes: it stores the colours it had to make up in the working entry, which
    // the rest of the test inspects.
    const std::vector<CustomKeyColor> colors = data.ReadCustomColors(2, 104);
    EXPECT_EQ(colors, std::vector<CustomKeyColor>(104));
    EXPECT_EQ(data.CustomColors(), colors);

    const Json::Value& groups = data.WorkingEntry()["CustomLightMode"]["LightColorInfo"];
    ASSERT_TRUE(groups.isArray());
    // To hold group 2 the array must have three elements. Groups 0 and 1 were not asked for and
    // stay null instead of being filled with zeros.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_TRUE(groups[0].isNull());
    EXPECT_TRUE(groups[1].isNull());
    ASSERT_EQ(groups[2].size(), 104u);
    for (const Json::Value& key : groups[2]) {
        EXPECT_EQ(key, JsonOf(R"({"Red": 0, "Green": 0, "Blue": 0, "Alpha": 0})"));
    }
    EXPECT_EQ(data.WorkingEntry()["LightInfo"], JsonOf(R"({"Light": 4})"));
}

TEST_F(DeviceSections, CustomColorsFillOnlyTheKeysThatAreMissing) {
    CKeyboardProfiledata data;
    Load(data, R"({"CustomLightMode": {"CustomLightModeGroupIndex": 1, "LightColorInfo": [
        [{"Red": 1, "Green": 2, "Blue": 3, "Alpha": 4}, null, 5,
         {"Red": 300, "Extra": "kept"}, {"Red": 9}]]}})");
    const std::vector<CustomKeyColor> colors = data.ReadCustomColors(0, 4);
    EXPECT_EQ(colors, (std::vector<CustomKeyColor>{{1, 2, 3, 4}, {}, {}, {255, 0, 0, 0}}));
    // Element 4 lies beyond the count and is left alone.
    EXPECT_EQ(data.WorkingEntry()["CustomLightMode"]["LightColorInfo"][0], JsonOf(R"([
        {"Red": 1, "Green": 2, "Blue": 3, "Alpha": 4},
        {"Red": 0, "Green": 0, "Blue": 0, "Alpha": 0},
        {"Red": 0, "Green": 0, "Blue": 0, "Alpha": 0},
        {"Red": 300, "Extra": "kept"}, {"Red": 9}])"));
    EXPECT_EQ(data.ReadCustomGroup(), 1);
}

TEST_F(DeviceSections, CustomColorsAndGroupWriteAndReadBack) {
    CKeyboardProfiledata data;
    Load(data,
         R"({"CustomLightMode": {"LightColorInfo": [[{"Red": 5}, {"Red": 6}, {"Red": 7}]]}})");
    const std::vector<CustomKeyColor> list = {{10, 20, 30, 40}, {255, 0, 128, 1}};
    // Two colours go over a group of three, so this checks that a shorter list does not cut the
    // stored one. The next write, to group 3, has to extend the array from one group to four.
    data.WriteCustomColors(list, 0);
    data.WriteCustomColors(list, 3);
    data.WriteCustomGroup(3);
    // The held copy is the list last written or read, whichever group it belonged to.
    EXPECT_EQ(data.CustomColors(), list);
    EXPECT_EQ(data.CustomGroup(), 3);

    const Json::Value& mode = data.WorkingEntry()["CustomLightMode"];
    EXPECT_EQ(mode["CustomLightModeGroupIndex"], 3);
    // The third key of group 0 stays; groups 1 and 2 are made as nulls.
    EXPECT_EQ(mode["LightColorInfo"][0][2], JsonOf(R"({"Red": 7})"));
    EXPECT_TRUE(mode["LightColorInfo"][1].isNull());
    EXPECT_EQ(data.ReadCustomColors(3, 2), list);
    // The first two keys come from the write. The third is the old one, whose missing colours read
    // as 0.
    EXPECT_EQ(data.ReadCustomColors(0, 3),
              (std::vector<CustomKeyColor>{{10, 20, 30, 40}, {255, 0, 128, 1}, {7, 0, 0, 0}}));
    EXPECT_EQ(data.ReadCustomGroup(), 3);
}

TEST_F(DeviceSections, CustomColorRequestsOutOfRangeChangeNothing) {
    CKeyboardProfiledata data;
    Load(data, R"({"CustomLightMode": {"CustomLightModeGroupIndex": 1,
                                       "LightColorInfo": [[{"Red": 5}]]}})");
    // A copy taken before the refused calls, so that any change they make to the entry shows up in
    // the comparisons.
    const Json::Value before = data.WorkingEntry();
    // Both ends of the range are tried: -1 and the smallest integer below it, and the first index
    // past the end and the largest integer above it.
    for (const int32_t group : {-1, std::numeric_limits<int32_t>::min(),
                                CKeyboardProfiledata::kMaxCustomGroups, kHugeIndex}) {
        SCOPED_TRACE(group);
        EXPECT_TRUE(data.ReadCustomColors(group, 4).empty());
        data.WriteCustomColors({{1, 2, 3, 4}}, group);
        data.WriteCustomGroup(group);
        EXPECT_EQ(data.WorkingEntry(), before);
    }
    // A read can grow the entry, so a refused count must leave it unchanged as well as return an
    // empty list.
    for (const int32_t count : {-1, CKeyboardProfiledata::kMaxCustomKeys + 1, kHugeIndex}) {
        SCOPED_TRACE(count);
        EXPECT_TRUE(data.ReadCustomColors(0, count).empty());
        EXPECT_EQ(data.WorkingEntry(), before);
    }
    EXPECT_EQ(data.ReadCustomGroup(), 1);
    // The largest allowed requests are served.
    EXPECT_EQ(data.ReadCustomColors(CKeyboardProfiledata::kMaxCustomGroups - 1,
                                    CKeyboardProfiledata::kMaxCustomKeys)
                  .size(),
              static_cast<size_t>(CKeyboardProfiledata::kMaxCustomKeys));
}

// --- Mouse ----------------------------------------------------------------------------

TEST(DpiStageLayout, IsNineBytesWithLittleEndianResolutions) {
    const DpiStage stage{1, 0, 0x0320, 0x1234, 255, 128, 7};
    // The low byte comes first, so 0x0320 (800) is laid out as 0x20, 0x03. Two flags, two
    // resolutions of two bytes and three colour bytes add up to nine, with no padding.
    EXPECT_EQ(stage.Bytes(), (std::array<uint8_t, 9>{1, 0, 0x20, 0x03, 0x34, 0x12, 255, 128, 7}));
}

TEST_F(DeviceSections, DpiStagesMergeWithoutShrinking) {
    CMouseProfiledata data;
    Load(data, "{}");
    const std::vector<DpiStage> five = {{1, 0, 400, 400, 1, 0, 0},
                                        {1, 0, 800, 800, 2, 0, 0},
                                        {1, 0, 1600, 1600, 3, 0, 0},
                                        {1, 1, 3200, 1600, 4, 0, 0},
                                        {0, 0, 6400, 6400, 5, 0, 0}};
    data.WriteDpiStages(five);

    // A profile with three stages: the first three are replaced, stages 4 and 5 stay.
    Load(data, R"({"DPIStages": {"StageActive": 2, "StageDPIs": [
        {"StageActive": 1, "StageXY": 1, "StageDPIX": 1000, "StageDPIY": 70000,
         "StageColorR": 255, "StageColorG": 1, "StageColorB": 2},
        {"StageDPIX": -1}, 7]}})");
    const std::vector<DpiStage> stages = data.ReadDpiStages();
    ASSERT_EQ(stages.size(), 5u);
    // Steps past 16 bits are the highest 16-bit step, below 0 step 0.
    EXPECT_EQ(stages[0], (DpiStage{1, 1, 1000, 0xFFFF, 255, 1, 2}));
    EXPECT_EQ(stages[1], DpiStage{});
    EXPECT_EQ(stages[2], DpiStage{});
    EXPECT_EQ(stages[3], five[3]);
    EXPECT_EQ(stages[4], five[4]);
    EXPECT_EQ(data.ActiveStage(), 2);
    EXPECT_EQ(data.DpiStages(), stages);

    // More stored stages than held ones extend the list; no section keeps the active stage.
    Load(data, R"({"DPIStages": {"StageDPIs": [{}, {}, {}, {}, {}, {"StageDPIX": 12000}]}})");
    EXPECT_EQ(data.ReadDpiStages().size(), 6u);
    EXPECT_EQ(data.DpiStages()[5], (DpiStage{0, 0, 12000, 0, 0, 0, 0}));
    EXPECT_EQ(data.ActiveStage(), 0);  // the section is present, its StageActive missing
    data.WriteActiveStage(4);
    Load(data, R"({"LightInfo": {}})");
    data.ReadDpiStages();
    EXPECT_EQ(data.ActiveStage(), 4);  // no section: the held stage stays
}

TEST_F(DeviceSections, DpiStagesWriteSevenKeysPerStage) {
    CMouseProfiledata data;
    Load(data, R"({"DPIStages": {"StageActive": 1, "StageDPIs": [{}, {}, {"StageDPIX": 9}]}})");
    // Two stages are written over three stored ones. The first two get all seven keys and the
    // third keeps its single StageDPIX.
    data.WriteDpiStages({{1, 1, 800, 1600, 10, 20, 30}, {0, 0, 400, 400, 0, 0, 255}});
    data.WriteActiveStage(0);
    data.WriteActiveStage(-1);  // refused
    EXPECT_EQ(data.ActiveStage(), 0);
    EXPECT_EQ(data.WorkingEntry()["DPIStages"], JsonOf(R"({"StageActive": 0, "StageDPIs": [
        {"StageActive": 1, "StageXY": 1, "StageDPIX": 800, "StageDPIY": 1600,
         "StageColorR": 10, "StageColorG": 20, "StageColorB": 30},
        {"StageActive": 0, "StageXY": 0, "StageDPIX": 400, "StageDPIY": 400,
         "StageColorR": 0, "StageColorG": 0, "StageColorB": 255},
        {"StageDPIX": 9}]})"));
}

TEST_F(DeviceSections, MouseSettingsUseTheirOwnKeysOfTwoSections) {
    CMouseProfiledata data;
    Load(data, R"({"SystemStages": {"Repeat": 33, "DoubleClickTime": 500, "MouseSpeed": 10,
                                    "PointerPrecision": 1, "ScorllPage": 3,
                                    "WheelScorlllinse": 70000},
                   "ReportStages": {"StageActive": 2}})");
    EXPECT_EQ(data.ReadMouseSettings(), (MouseSettings{500, 10, 1, 3, 0xFFFF, 2}.ToWords()));
    EXPECT_EQ(data.CurrentMouseSettings(), (MouseSettings{500, 10, 1, 3, 0xFFFF, 2}));

    data.WriteMouseSettings(MouseSettings{200, 5, 0, 1, 6, 3}.ToWords());
    EXPECT_EQ(data.WorkingEntry()["SystemStages"], JsonOf(R"({"Repeat": 33,
        "DoubleClickTime": 200, "MouseSpeed": 5, "PointerPrecision": 0, "ScorllPage": 1,
        "WheelScorlllinse": 6})"));
    EXPECT_EQ(data.WorkingEntry()["ReportStages"], JsonOf(R"({"StageActive": 3})"));

    // Without ReportStages the report stage reads as 0.
    Load(data, R"({"SystemStages": {"MouseSpeed": 10}})");
    EXPECT_EQ(data.ReadMouseSettings(), (MouseSettingWords{10u << 16, 0, 0}));
}

TEST_F(DeviceSections, SurfaceTuningsReadInOrder) {
    CMouseProfiledata data;
    Load(data, R"({"CorrectInfo": [
        {"CorrectPixThresh": 12, "CorrectMinSq": 300, "CorrectSelect": 1,
         "CorrectName": "Cloth \u00e9"},
        {"CorrectName": 5}, null]})");
    const std::vector<SurfaceTuning> tunings = data.ReadSurfaceTuning();
    EXPECT_EQ(tunings, (std::vector<SurfaceTuning>{{12, 255, 1, "Cloth \xC3\xA9"}, {}, {}}));
    EXPECT_EQ(data.SurfaceTunings(), tunings);
    Load(data, "{}");
    EXPECT_TRUE(data.ReadSurfaceTuning().empty());
    EXPECT_TRUE(data.SurfaceTunings().empty());
}

// --- Headset --------------------------------------------------------------------------

TEST_F(DeviceSections, HeadsetSettingsUseTheStoredKeyNames) {
    CHs6533Profiledata data;
    Load(data, R"({"SystemSetStages": {"EqType": 3}})");
    EXPECT_EQ(data.ReadHeadsetSettings(), (HeadsetSettings{0, 0, 3, 0, 0, 0, 0, 0}));
    const HeadsetSettings s{1, 2, 13, 4, 1, 6, 1, 80};
    data.WriteHeadsetSettings(s);
    EXPECT_EQ(data.CurrentHeadsetSettings(), s);
    EXPECT_EQ(data.WorkingEntry()["SystemSetStages"], JsonOf(R"({"MagicEnable": 1,
        "MagicType": 2, "EqType": 13, "CustomEqSeletIndex": 4, "MicInSelect": 1,
        "MicInValue": 6, "MicMoniterSelect": 1, "MicMoniterValue": 80})"));
    EXPECT_EQ(data.ReadHeadsetSettings(), s);
}

// Ten bands whose values all equal `value`, as stored.
std::string Row(int value) {
    std::string row = "[";
    for (int band = 0; band < 10; ++band) {
        // The separator goes in front of every band but the first, so the row is valid JSON
        // without a trailing comma.
        row += (band ? ", " : "") + std::string("{\"value\": ") + std::to_string(value) + "}";
    }
    return row + "]";
}

TEST_F(DeviceSections, EqualiserTypesPickTheirRow) {
    CHs6533Profiledata data;
    // Row n holds the value 100 + n in all its bands, so a value that is read tells which row it
    // came from.
    std::string rows = "[" + Row(100);
    for (int row = 1; row <= 14; ++row) {
        rows += ", " + Row(100 + row);
    }
    Load(data, R"({"EQHzValueInfo": )" + rows + "]}");
    const Json::Value before = data.WorkingEntry();
    struct Case {
        int32_t type;
        int value;  // of every band; 0 for no values at all
    };
    // Types 1, 5 and 12 read the row with their own number, so 5 gives 105. The types 0, 14, 20
    // and the huge one fall back to row 1 and give 101, although a row 14 exists. 13 and -1 give
    // an empty list.
    for (const Case c : {Case{1, 101}, Case{5, 105}, Case{12, 112}, Case{0, 101}, Case{14, 101},
                         Case{20, 101}, Case{kHugeIndex, 101}, Case{13, 0}, Case{-1, 0}}) {
        SCOPED_TRACE(c.type);
        const std::vector<int32_t> values = data.ReadEqValues(c.type);
        EXPECT_EQ(values, c.value ? std::vector<int32_t>(10, c.value) : std::vector<int32_t>{});
    }
    // Type 13 (and a negative type) neither reads nor writes.
    data.WriteEqValues(13, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    data.WriteEqValues(-5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_EQ(data.WorkingEntry(), before);

    // Writing follows the same choice of row: type 20 lands in row 1, where type 0 finds it again,
    // and row 2 keeps its 102.
    data.WriteEqValues(20, {-12, -6, 0, 1, 2, 3, 4, 5, 6, 12});
    EXPECT_EQ(data.ReadEqValues(0), (std::vector<int32_t>{-12, -6, 0, 1, 2, 3, 4, 5, 6, 12}));
    EXPECT_EQ(data.ReadEqValues(2), std::vector<int32_t>(10, 102));
}

TEST_F(DeviceSections, MissingEqualiserBandsAreStoredAsZeros) {
    CHs6533Profiledata data;
    Load(data, R"({"LightInfo": {}})");
    EXPECT_EQ(data.ReadEqValues(3), std::vector<int32_t>(10, 0));
    const Json::Value& info = data.WorkingEntry()["EQHzValueInfo"];
    // Reading type 3 made the section and stretched it to four rows. The row that was asked for is
    // filled with ten zeros, while row 0 stays null.
    ASSERT_EQ(info.size(), 4u);
    EXPECT_TRUE(info[0].isNull());
    EXPECT_EQ(info[3], JsonOf(Row(0)));

    // A partial row: present bands stay, the others become zero; bands past 9 are not
    // touched.
    Load(data, R"({"CustomEQHzValueInfo": [null,
        [{"value": 4}, null, 7, {"value": "x", "extra": 1}, {"value": 2.9}, {"value": 1},
         {"value": 1}, {"value": 1}, {"value": 1}, {"value": 1}, {"value": 99}]]})");
    // A null, a number and the text "x" read as 0, and 2.9 is cut to 2. The eleventh band, 99, is
    // not returned.
    EXPECT_EQ(data.ReadCustomEqValues(1), (std::vector<int32_t>{4, 0, 0, 0, 2, 1, 1, 1, 1, 1}));
    // The null and the number become zero bands. The band with "x" is already an object, so it
    // stays as stored although it reads as 0.
    EXPECT_EQ(data.WorkingEntry()["CustomEQHzValueInfo"][1], JsonOf(R"([
        {"value": 4}, {"value": 0}, {"value": 0}, {"value": "x", "extra": 1}, {"value": 2.9},
        {"value": 1}, {"value": 1}, {"value": 1}, {"value": 1}, {"value": 1}, {"value": 99}])"));
    EXPECT_TRUE(data.WorkingEntry()["CustomEQHzValueInfo"][0].isNull());
}

TEST_F(DeviceSections, CustomEqualisersWriteAndRefuseOutOfRange) {
    CHs6533Profiledata data;
    Load(data, R"({"CustomEQNameInfo": [{"Name": "Bass"}, {"Name": 5}, 3]})");
    // Elements without a usable name give an empty text and are not skipped, so an index into the
    // list still matches the stored position.
    EXPECT_EQ(data.ReadCustomEqNames(), (std::vector<std::string>{"Bass", "", ""}));
    data.WriteCustomEqNames({"Rock", "Voix \xC3\xA9"});
    // The names are replaced as a whole: the third stored element is gone after writing two.
    // Stored resolution stages beyond the written ones would have stayed.
    EXPECT_EQ(data.WorkingEntry()["CustomEQNameInfo"],
              JsonOf(R"([{"Name": "Rock"}, {"Name": "Voix \u00e9"}])"));
    EXPECT_EQ(data.ReadCustomEqNames(), (std::vector<std::string>{"Rock", "Voix \xC3\xA9"}));

    // The section does not exist yet, so the write has to create it along with the element before
    // index 1.
    data.WriteCustomEqValues(1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_EQ(data.ReadCustomEqValues(1), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    const Json::Value before = data.WorkingEntry();
    // kMaxCustomEq is the first index past the end. A refused read returns nothing and, unlike an
    // accepted one, adds no zero bands to the entry.
    for (const int32_t index : {-1, CHs6533Profiledata::kMaxCustomEq, kHugeIndex}) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(data.ReadCustomEqValues(index).empty());
        data.WriteCustomEqValues(index, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        EXPECT_EQ(data.WorkingEntry(), before);
    }
}

// --- Wrong types ----------------------------------------------------------------------

TEST_F(DeviceSections, WrongTypesReadAsDefaultsAndAreReplacedByWrites) {
    const char* entries[] = {
        R"({"SystemStages": "x", "CustomLightMode": [1], "DPIStages": 5, "ReportStages": [],
            "CorrectInfo": {"a": 1}, "SystemSetStages": 3.5, "EQHzValueInfo": {"1": []},
            "CustomEQNameInfo": "names", "CustomEQHzValueInfo": 7})",
        R"({"SystemStages": {"Repeat": {}, "DoubleClickTime": "5", "MouseSpeed": [1]},
            "CustomLightMode": {"LightColorInfo": {"0": []}, "CustomLightModeGroupIndex": "2"},
            "DPIStages": {"StageActive": [], "StageDPIs": {"0": {}}},
            "ReportStages": {"StageActive": "3"}, "CorrectInfo": [null, 5, {"CorrectName": 3}],
            "SystemSetStages": {"EqType": "3", "MagicType": null},
            "EQHzValueInfo": [5, "row"], "CustomEQNameInfo": [5, {"Name": 7}],
            "CustomEQHzValueInfo": [[5, "x", {"value": "3"}, {"value": []}]]})",
        R"({"CustomLightMode": {"LightColorInfo": [[5, "x", {"Red": "1", "Alpha": {}}]]},
            "DPIStages": {"StageDPIs": [[], "s", {"StageDPIX": "800"}]},
            "EQHzValueInfo": [[], [null, {"value": {}}]], "CorrectInfo": [[], "s"]})",
    };
    const std::vector<CustomKeyColor> colors = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    const std::vector<DpiStage> stages = {{1, 1, 800, 1600, 1, 2, 3}};
    const CHs6533Profiledata::EqBandValues bands = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (const char* entry : entries) {
        SCOPED_TRACE(entry);
        CKeyboardProfiledata keyboard;
        Load(keyboard, entry);
        EXPECT_EQ(keyboard.ReadKeyboardSettings(), KeyboardSettingWords{});
        EXPECT_EQ(keyboard.ReadCustomColors(0, 3), std::vector<CustomKeyColor>(3));
        EXPECT_EQ(keyboard.ReadCustomGroup(), 0);
        keyboard.WriteKeyboardSettings({1, 1, 3, 1, 1});
        keyboard.WriteCustomColors(colors, 0);
        keyboard.WriteCustomGroup(2);
        EXPECT_EQ(keyboard.ReadKeyboardSettings(), (KeyboardSettingWords{1, 1, 3, 1, 1}));
        EXPECT_EQ(keyboard.ReadCustomColors(0, 3), colors);
        EXPECT_EQ(keyboard.ReadCustomGroup(), 2);

        CMouseProfiledata mouse;
        Load(mouse, entry);
        for (const DpiStage& stage : mouse.ReadDpiStages()) {
            EXPECT_EQ(stage, DpiStage{});
        }
        EXPECT_EQ(mouse.ActiveStage(), 0);
        EXPECT_EQ(mouse.ReadMouseSettings(), MouseSettingWords{});
        for (const SurfaceTuning& tuning : mouse.ReadSurfaceTuning()) {
            EXPECT_EQ(tuning, SurfaceTuning{});
        }
        mouse.WriteDpiStages(stages);
        mouse.WriteActiveStage(1);
        mouse.WriteMouseSettings({1, 2, 3});
        EXPECT_EQ(mouse.ReadDpiStages()[0], stages[0]);
        EXPECT_EQ(mouse.ActiveStage(), 1);
        EXPECT_EQ(mouse.ReadMouseSettings(), (MouseSettingWords{1, 2, 3}));

        CHs6533Profiledata headset;
        Load(headset, entry);
        EXPECT_EQ(headset.ReadHeadsetSettings(), HeadsetSettings{});
        EXPECT_EQ(headset.ReadEqValues(1), std::vector<int32_t>(10, 0));
        EXPECT_EQ(headset.ReadCustomEqValues(0), std::vector<int32_t>(10, 0));
        for (const std::string& name : headset.ReadCustomEqNames()) {
            EXPECT_EQ(name, "");
        }
        headset.WriteHeadsetSettings({1, 2, 3, 4, 1, 6, 1, 8});
        headset.WriteEqValues(1, bands);
        headset.WriteCustomEqValues(0, bands);
        headset.WriteCustomEqNames({"A"});
        EXPECT_EQ(headset.ReadHeadsetSettings(), (HeadsetSettings{1, 2, 3, 4, 1, 6, 1, 8}));
        EXPECT_EQ(headset.ReadEqValues(1), std::vector<int32_t>(bands.begin(), bands.end()));
        EXPECT_EQ(headset.ReadCustomEqValues(0), std::vector<int32_t>(bands.begin(), bands.end()));
        EXPECT_EQ(headset.ReadCustomEqNames(), std::vector<std::string>{"A"});
    }
}

// --- Files ----------------------------------------------------------------------------

TEST_F(DeviceSections, SectionsReachTheFileAndLoadAgain) {
    const std::string defaults = dir_.file("default.Json");
    WriteText(defaults, R"({"Device": [{"LightInfo": {"SelectItem": 2}}]})");
    const std::string keyboardPath = dir_.file("keyboard.Json");
    const std::string mousePath = dir_.file("mouse.Json");
    const std::string headsetPath = dir_.file("headset.Json");

    {
        CKeyboardProfiledata keyboard;
        keyboard.SetDefaultPath(defaults);
        keyboard.SetProfilePath(keyboardPath);
        keyboard.LoadProfile(keyboardPath);
        keyboard.WriteKeyboardSettings({33 | 2 << 16, 1, 2, 1 | 3 << 16, 1});
        keyboard.ReadCustomColors(1, 3);
        keyboard.WriteCustomColors({{1, 2, 3, 4}}, 1);
        keyboard.WriteCustomGroup(1);
        ASSERT_TRUE(keyboard.SaveProfile());

        CMouseProfiledata mouse;
        mouse.SetDefaultPath(defaults);
        mouse.SetProfilePath(mousePath);
        mouse.LoadProfile(mousePath);
        mouse.WriteDpiStages({{1, 0, 800, 800, 255, 0, 0}, {1, 1, 1600, 3200, 0, 255, 0}});
        mouse.WriteActiveStage(1);
        mouse.WriteMouseSettings(MouseSettings{500, 10, 1, 3, 6, 2}.ToWords());
        ASSERT_TRUE(mouse.SaveProfile());

        CHs6533Profiledata headset;
        headset.SetDefaultPath(defaults);
        headset.SetProfilePath(headsetPath);
        headset.LoadProfile(headsetPath);
        headset.WriteHeadsetSettings({1, 2, 3, 4, 1, 6, 1, 8});
        headset.WriteEqValues(4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        headset.ReadCustomEqValues(0);
        headset.WriteCustomEqNames({"Mine"});
        ASSERT_TRUE(headset.SaveProfile());
    }
    // The misspelt keys are the ones on disk.
    EXPECT_NE(ReadText(mousePath).find("\"ScorllPage\" : 3"), std::string::npos);
    EXPECT_NE(ReadText(headsetPath).find("\"MicMoniterValue\" : 8"), std::string::npos);

    CKeyboardProfiledata keyboard;
    keyboard.LoadProfile(keyboardPath);
    EXPECT_EQ(keyboard.ReadKeyboardSettings(),
              (KeyboardSettingWords{33 | 2 << 16, 1, 2, 1 | 3 << 16, 1}));
    EXPECT_EQ(keyboard.ReadCustomColors(1, 3), (std::vector<CustomKeyColor>{{1, 2, 3, 4}, {}, {}}));
    EXPECT_EQ(keyboard.ReadCustomGroup(), 1);
    EXPECT_EQ(keyboard.ReadLightInfo().selectItem, 2);  // the shared sections came along

    CMouseProfiledata mouse;
    mouse.LoadProfile(mousePath);
    EXPECT_EQ(mouse.ReadDpiStages(),
              (std::vector<DpiStage>{{1, 0, 800, 800, 255, 0, 0}, {1, 1, 1600, 3200, 0, 255, 0}}));
    EXPECT_EQ(mouse.ActiveStage(), 1);
    EXPECT_EQ(mouse.ReadMouseSettings(), (MouseSettings{500, 10, 1, 3, 6, 2}.ToWords()));

    CHs6533Profiledata headset;
    headset.LoadProfile(headsetPath);
    EXPECT_EQ(headset.ReadHeadsetSettings(), (HeadsetSettings{1, 2, 3, 4, 1, 6, 1, 8}));
    EXPECT_EQ(headset.ReadEqValues(4), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(headset.ReadCustomEqValues(0), std::vector<int32_t>(10, 0));
    EXPECT_EQ(headset.ReadCustomEqNames(), std::vector<std::string>{"Mine"});
}

}  // namespace
}  // namespace halvex::profile
