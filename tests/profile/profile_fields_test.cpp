// Every key of every profile record, spelled here as the files on disk have it: each one
// must read into its own member, and a record written back must give the same keys and
// values (apart from the keys that are only ever read).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "files.h"
#include "profile/hs6533_profiledata.h"
#include "profile/keyboard_profiledata.h"
#include "profile/mouse_profiledata.h"
#include "profile/profile_sections.h"

namespace halvex::profile {
namespace {

using testing::JsonOf;
using testing::TempDir;
using testing::WriteText;

// Loads profile entries from text into profile objects.
class EntryLoader {
public:
    // Wraps the entry as the only element of "Device" and gives each call a file of its own,
    // p1.Json, p2.Json and so on, so objects loaded through one loader do not share a file.
    // ASSERT_TRUE needs a void function and leaves only Load: after a failure the caller carries
    // on.
    void Load(CBasicProfiledata& data, const std::string& entry) {
        const std::string path = dir_.file("p" + std::to_string(++files_) + ".Json");
        WriteText(path, "{\"Device\": [" + entry + "]}");
        data.SetProfilePath(path);
        ASSERT_TRUE(data.LoadProfile(path).isObject()) << entry;
    }

private:
    TempDir dir_;
    int files_ = 0;
};

// One row of the table that Cases() builds. The entry text is passed to run as a parameter, so its
// lambda captures nothing, and the result is either JSON to compare with written or null beside an
// empty written.
struct FieldCase {
    const char* record;
    // A profile entry holding every key of the record once, each with its own value
    // (numbers of more than 8 bits where the member has them).
    std::string entry;
    // The entry that writing the record read from `entry` into an empty entry gives;
    // empty for records that are only ever read.
    std::string written;
    // Reads `entry`, checks the record, and returns the working entry after writing the
    // record into an empty entry (null when the record is only read).
    std::function<Json::Value(EntryLoader&, const std::string& entry)> run;
};

// Reads `entry` with one profile object, then writes what was read with a second one
// that starts from an empty entry.
template <typename Data, typename Read, typename Write>
Json::Value ReadThenWrite(EntryLoader& loader, const std::string& entry, Read read, Write write) {
    // Two objects are needed because a single one would still hold the keys from its load, and a
    // key that the write forgot would go unnoticed. Starting from {} leaves only what write put
    // there.
    Data reader;
    loader.Load(reader, entry);
    const auto record = read(reader);
    Data writer;
    loader.Load(writer, "{}");
    write(writer, record);
    return writer.WorkingEntry();
}

std::vector<FieldCase> Cases() {
    std::vector<FieldCase> cases;
    // The eleven numbers all differ, so two keys swapped in the reader give a different record.
    // The same text serves as input and as expected output, so the write may not add a key of its
    // own.
    const std::string lightInfo = R"({"LightInfo": {"SelectItem": 2, "Light": 3, "Speed": 4,
        "Fx": 5, "MultiColor": 1, "Red": 6, "Green": 7, "Blue": 8, "ZZCCLedMode": 9,
        "CustomGroup": 10, "OldLedmode": 11}})";
    cases.push_back(
        {"LightInfoRecord", lightInfo, lightInfo, [](EntryLoader& l, const auto& e) {
             return ReadThenWrite<CBasicProfiledata>(
                 l, e,
                 [](CBasicProfiledata& d) {
                     const LightInfoRecord r = d.ReadLightInfo();
                     // The first eight values come from SelectItem to Blue. The three zeros are
                     // members without a key in this section and must stay 0; ZZCCLedMode's 9 then
                     // comes twelfth, followed by 10 and 11.
                     EXPECT_EQ(r, (LightInfoRecord{2, 3, 4, 5, 1, 6, 7, 8, 0, 0, 0, 9, 10, 11}));
                     return r;
                 },
                 [](CBasicProfiledata& d, const LightInfoRecord& r) { d.WriteLightInfo(r); });
         }});

    // The two flags differ, so that each must come from its own key.
    const std::string audio = R"({"AudioLightInfo": {"AudioMode": 2, "BkColorR": 3,
        "BkColorG": 4, "BkColorB": 5, "FgColorR": 6, "FgColorG": 7, "FgColorB": 8,
        "7ColorFlags": 1, "ColorTypeFlags": 0}})";
    cases.push_back(
        {"AudioLightRecord", audio, audio, [](EntryLoader& l, const auto& e) {
             return ReadThenWrite<CBasicProfiledata>(
                 l, e,
                 [](CBasicProfiledata& d) {
                     const AudioLightRecord r = d.ReadAudioLight();
                     // Background 3, 4, 5 and foreground 6, 7, 8 would trade places if their keys
                     // were mixed up, and swapped flags would give 0, 1 instead of 1, 0. The extra
                     // parentheses keep the macro from splitting the braced list at its commas.
                     EXPECT_EQ(r, (AudioLightRecord{2, 3, 4, 5, 6, 7, 8, 1, 0}));
                     return r;
                 },
                 [](CBasicProfiledata& d, const AudioLightRecord& r) { d.WriteAudioLight(r); });
         }});

    // The default assignment is read, never written.
    cases.push_back(
        {"KeyRecord", R"({"KeyList": [{"Assignment": 2098217, "DefaultAssignment": 10492677}]})",
         R"({"KeyList": [{"Assignment": 2098217}]})", [](EntryLoader& l, const auto& e) {
             return ReadThenWrite<CBasicProfiledata>(
                 l, e,
                 [](CBasicProfiledata& d) {
                     const std::vector<KeyRecord> keys = d.ReadKeyList();
                     // Each number splits into three bytes, highest first: 2098217 is 0x200429,
                     // giving 0x20, 0x04, 0x29, and 10492677 is 0xA01B05. Writing has to join them
                     // again: 0x20 * 65536 + 0x04 * 256 + 0x29 is 2098217.
                     EXPECT_EQ(keys, (std::vector<KeyRecord>{
                                         {{0, {0x20, 0x04, 0x29}}, {0, {0xA0, 0x1B, 0x05}}}}));
                     return keys;
                 },
                 [](CBasicProfiledata& d, const std::vector<KeyRecord>& keys) {
                     d.WriteKeyList(keys);
                 });
         }});

    cases.push_back({"LightInfoRecord of LightList",
                     R"({"LightList": [{"LEDREGMode": 2, "LEDBrightness": 3, "LEDSpeed": 4,
                         "LEDDirection": 1, "LEDMultiColor": 1, "red": 5, "green": 6,
                         "blue": 7}]})",
                     "", [](EntryLoader& l, const auto& e) {
                         CBasicProfiledata d;
                         l.Load(d, e);
                         // The eight keys fill the first eight members in order and the rest keep
                         // their initial values, except present, which reading a list item must
                         // set to 1.
                         LightInfoRecord expected{2, 3, 4, 1, 1, 5, 6, 7};
                         expected.present = 1;
                         EXPECT_EQ(d.ReadLightList(), std::vector<LightInfoRecord>{expected});
                         return Json::Value();
                     }});

    // Custom effect steps come from their own files; their list is read the same way.
    cases.push_back({"EffectStep",
                     R"({"LEDEffectList": [{"LEDREGMode": 2, "LEDBrightness": 3, "LEDSpeed": 4,
                         "LEDDirection": 5, "LEDMultiColor": 6, "red": 7, "green": 8,
                         "blue": 9, "Time": 100000, "Cyle": -70000}]})",
                     "", [](EntryLoader&, const auto& e) {
                         // No profile object takes part: the parsed array goes straight to the
                         // converter. The last two numbers need more than 16 bits; cut to 16,
                         // 100000 would come out as 34464 and -70000 as -4464.
                         EXPECT_EQ(
                             EffectStepsFromJson(JsonOf(e)["LEDEffectList"]),
                             (std::vector<EffectStep>{{2, 3, 4, 5, 6, 7, 8, 9, 100000, -70000}}));
                         return Json::Value();
                     }});

    const std::string keyboard = R"({"SystemStages": {"Repeat": 2, "RepeatDelay": 300,
        "Key6Flag": 4, "PollingRate": 1000, "PollingRate24G": 500, "WFlag": 7, "WinFlag": 8,
        "Sleep": 900, "CloseApp": 10}})";
    cases.push_back({"KeyboardSettings", keyboard, keyboard, [](EntryLoader& l, const auto& e) {
                         return ReadThenWrite<CKeyboardProfiledata>(
                             l, e,
                             [](CKeyboardProfiledata& d) {
                                 // The read comes first because the check looks at the values the
                                 // object holds after it. The words are what the write takes; the
                                 // named values are compared because they show which key went
                                 // where.
                                 const KeyboardSettingWords words = d.ReadKeyboardSettings();
                                 EXPECT_EQ(d.CurrentKeyboardSettings(),
                                           (KeyboardSettings{2, 300, 4, 1000, 500, 7, 8, 900, 10}));
                                 return words;
                             },
                             [](CKeyboardProfiledata& d, const KeyboardSettingWords& words) {
                                 d.WriteKeyboardSettings(words);
                             });
                     }});

    const std::string color = R"({"CustomLightMode": {"LightColorInfo": [[
        {"Red": 2, "Green": 3, "Blue": 4, "Alpha": 5}]]}})";
    cases.push_back(
        {"CustomKeyColor", color, color, [](EntryLoader& l, const auto& e) {
             return ReadThenWrite<CKeyboardProfiledata>(
                 l, e,
                 [](CKeyboardProfiledata& d) {
                     // The arguments are group 0 and one colour. LightColorInfo nests colours
                     // inside groups, so the write into an empty entry has to create the outer
                     // array, group 0 and exactly one colour in it.
                     const std::vector<CustomKeyColor> colors = d.ReadCustomColors(0, 1);
                     EXPECT_EQ(colors, (std::vector<CustomKeyColor>{{2, 3, 4, 5}}));
                     return colors;
                 },
                 [](CKeyboardProfiledata& d, const std::vector<CustomKeyColor>& colors) {
                     d.WriteCustomColors(colors, 0);
                 });
         }});

    // Two stages, so that the second one's resolutions sit at odd addresses.
    const std::string stages = R"({"DPIStages": {"StageDPIs": [
        {"StageActive": 2, "StageXY": 3, "StageDPIX": 1200, "StageDPIY": 3400,
         "StageColorR": 4, "StageColorG": 5, "StageColorB": 6},
        {"StageActive": 7, "StageXY": 8, "StageDPIX": 5600, "StageDPIY": 7800,
         "StageColorR": 9, "StageColorG": 10, "StageColorB": 11}]}})";
    cases.push_back({"DpiStage", stages, stages, [](EntryLoader& l, const auto& e) {
                         return ReadThenWrite<CMouseProfiledata>(
                             l, e,
                             [](CMouseProfiledata& d) {
                                 const std::vector<DpiStage> list = d.ReadDpiStages();
                                 // List order must follow the array. The resolutions need more
                                 // than 8 bits: 1200 cut to one byte would be 176.
                                 EXPECT_EQ(list,
                                           (std::vector<DpiStage>{{2, 3, 1200, 3400, 4, 5, 6},
                                                                  {7, 8, 5600, 7800, 9, 10, 11}}));
                                 return list;
                             },
                             [](CMouseProfiledata& d, const std::vector<DpiStage>& list) {
                                 d.WriteDpiStages(list);
                             });
                     }});

    // Odd spellings such as ScorllPage are the keys themselves; a corrected one would be a
    // different key and its value would not be read. The settings span two objects, five in
    // SystemStages and one in ReportStages, whose 7 comes last in the expected record.
    const std::string mouse = R"({"SystemStages": {"DoubleClickTime": 500, "MouseSpeed": 3,
        "PointerPrecision": 4, "ScorllPage": 5, "WheelScorlllinse": 600},
        "ReportStages": {"StageActive": 7}})";
    cases.push_back(
        {"MouseSettings", mouse, mouse, [](EntryLoader& l, const auto& e) {
             return ReadThenWrite<CMouseProfiledata>(
                 l, e,
                 [](CMouseProfiledata& d) {
                     const MouseSettingWords words = d.ReadMouseSettings();
                     EXPECT_EQ(d.CurrentMouseSettings(), (MouseSettings{500, 3, 4, 5, 600, 7}));
                     return words;
                 },
                 [](CMouseProfiledata& d, const MouseSettingWords& words) {
                     d.WriteMouseSettings(words);
                 });
         }});

    cases.push_back(
        {"SurfaceTuning",
         R"({"CorrectInfo": [{"CorrectPixThresh": 2, "CorrectMinSq": 3,
                         "CorrectSelect": 4, "CorrectName": "Glass"}]})",
         "", [](EntryLoader& l, const auto& e) {
             CMouseProfiledata d;
             l.Load(d, e);
             EXPECT_EQ(d.ReadSurfaceTuning(), (std::vector<SurfaceTuning>{{2, 3, 4, "Glass"}}));
             return Json::Value();
         }});

    const std::string headset = R"({"SystemSetStages": {"MagicEnable": 2, "MagicType": 3,
        "EqType": 4, "CustomEqSeletIndex": 5, "MicInSelect": 6, "MicInValue": -70000,
        "MicMoniterSelect": 8, "MicMoniterValue": 100000}})";
    cases.push_back({"HeadsetSettings", headset, headset, [](EntryLoader& l, const auto& e) {
                         return ReadThenWrite<CHs6533Profiledata>(
                             l, e,
                             [](CHs6533Profiledata& d) {
                                 const HeadsetSettings s = d.ReadHeadsetSettings();
                                 // Two of these values, -70000 and 100000, do not fit 16 bits, so
                                 // the record must carry them as wider signed numbers. The same
                                 // record is checked and written back, with no packed words in
                                 // between.
                                 EXPECT_EQ(s, (HeadsetSettings{2, 3, 4, 5, 6, -70000, 8, 100000}));
                                 return s;
                             },
                             [](CHs6533Profiledata& d, const HeadsetSettings& s) {
                                 d.WriteHeadsetSettings(s);
                             });
                     }});
    return cases;
}

TEST(ProfileFields, EveryKeyReadsIntoItsOwnMemberAndWritesBackUnchanged) {
    EntryLoader loader;
    for (const FieldCase& c : Cases()) {
        SCOPED_TRACE(c.record);
        const Json::Value written = c.run(loader, c.entry);
        if (c.written.empty()) {
            EXPECT_TRUE(written.isNull());
        } else {
            // Whole entries are compared: a missing key, an extra key or a changed value fails,
            // while key order does not matter.
            EXPECT_EQ(written, JsonOf(c.written));
        }
    }
}

// The keyboard and the mouse keep their settings in the one "SystemStages" object, as
// when one profile file holds both; neither write may change the other's values.
TEST(ProfileFields, KeyboardAndMouseSettingsShareTheirSection) {
    // The 16-bit halves count from 1 to 9 here and from 10 to 15 in the mouse words, so a value
    // that strays into the other kind's key is recognisable. The last upper half is 0, as nine
    // keyboard values leave one of ten halves over.
    const KeyboardSettingWords keyboardWords = {0x00020001, 0x00040003, 0x00060005, 0x00080007,
                                                0x00000009};
    const MouseSettingWords mouseWords = {0x000B000A, 0x000D000C, 0x000F000E};
    EntryLoader loader;
    CKeyboardProfiledata keyboard;
    CMouseProfiledata mouse;
    loader.Load(keyboard, "{}");
    keyboard.WriteKeyboardSettings(keyboardWords);
    // The entry passes to the mouse object as text through a new file, so the mouse starts from
    // what the keyboard put into the entry.
    loader.Load(mouse, keyboard.WorkingEntry().toStyledString());
    mouse.WriteMouseSettings(mouseWords);
    // Nine keyboard keys plus five of the mouse's six: its StageActive goes to ReportStages. A
    // total below 14 would mean that a write replaced the object or that both used one key.
    EXPECT_EQ(mouse.WorkingEntry()["SystemStages"].size(), 9u + 5u);

    loader.Load(keyboard, mouse.WorkingEntry().toStyledString());
    EXPECT_EQ(keyboard.ReadKeyboardSettings(), keyboardWords);
    // Each word differs from keyboardWords, so this write really changes the shared object before
    // the mouse values are checked in turn.
    keyboard.WriteKeyboardSettings({1, 2, 3, 4, 5});
    loader.Load(mouse, keyboard.WorkingEntry().toStyledString());
    EXPECT_EQ(mouse.ReadMouseSettings(), mouseWords);
}

}  // namespace
}  // namespace halvex::profile
