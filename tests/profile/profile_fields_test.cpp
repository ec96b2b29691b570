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
    // (numbers of more than 8 bits where the member has them, and within the key's range).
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
    const std::string lightInfo = R"({"LightInfo": {"SelectItem": 2, "Light": 3, "Speed": 4,
        "Fx": 1, "MultiColor": 1, "Red": 6, "Green": 7, "Blue": 8, "ZZCCLedMode": 9,
        "CustomGroup": 5, "OldLedmode": 11}})";
    cases.push_back(
        {"LightInfoRecord", lightInfo, lightInfo, [](EntryLoader& l, const auto& e) {
             return ReadThenWrite<CBasicProfiledata>(
                 l, e,
                 [](CBasicProfiledata& d) {
                     const LightInfoRecord r = d.ReadLightInfo();
                     EXPECT_EQ(r, (LightInfoRecord{2, 3, 4, 1, 1, 6, 7, 8, 0, 0, 0, 9, 5, 11}));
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
                         EXPECT_EQ(
                             EffectStepsFromJson(JsonOf(e)["LEDEffectList"]),
                             (std::vector<EffectStep>{{2, 3, 4, 5, 6, 7, 8, 9, 100000, -70000}}));
                         return Json::Value();
                     }});

    const std::string keyboard = R"({"SystemStages": {"Repeat": 300, "RepeatDelay": 2,
        "Key6Flag": 1, "PollingRate": 6, "PollingRate24G": 5, "WFlag": 1, "WinFlag": 1,
        "Sleep": 4, "CloseApp": 1}})";
    cases.push_back({"KeyboardSettings", keyboard, keyboard, [](EntryLoader& l, const auto& e) {
                         return ReadThenWrite<CKeyboardProfiledata>(
                             l, e,
                             [](CKeyboardProfiledata& d) {
                                 const KeyboardSettingWords words = d.ReadKeyboardSettings();
                                 EXPECT_EQ(d.CurrentKeyboardSettings(),
                                           (KeyboardSettings{300, 2, 1, 6, 5, 1, 1, 4, 1}));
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
        {"StageActive": 1, "StageXY": 1, "StageDPIX": 1200, "StageDPIY": 3400,
         "StageColorR": 4, "StageColorG": 5, "StageColorB": 6},
        {"StageActive": 1, "StageXY": 0, "StageDPIX": 5600, "StageDPIY": 7800,
         "StageColorR": 9, "StageColorG": 10, "StageColorB": 11}]}})";
    cases.push_back({"DpiStage", stages, stages, [](EntryLoader& l, const auto& e) {
                         return ReadThenWrite<CMouseProfiledata>(
                             l, e,
                             [](CMouseProfiledata& d) {
                                 const std::vector<DpiStage> list = d.ReadDpiStages();
                                 EXPECT_EQ(list,
                                           (std::vector<DpiStage>{{1, 1, 1200, 3400, 4, 5, 6},
                                                                  {1, 0, 5600, 7800, 9, 10, 11}}));
                                 return list;
                             },
                             [](CMouseProfiledata& d, const std::vector<DpiStage>& list) {
                                 d.WriteDpiStages(list);
                             });
                     }});

    const std::string mouse = R"({"SystemStages": {"DoubleClickTime": 500, "MouseSpeed": 3,
        "PointerPrecision": 4, "ScorllPage": 5, "WheelScorlllinse": 600},
        "ReportStages": {"StageActive": 3}})";
    cases.push_back(
        {"MouseSettings", mouse, mouse, [](EntryLoader& l, const auto& e) {
             return ReadThenWrite<CMouseProfiledata>(
                 l, e,
                 [](CMouseProfiledata& d) {
                     const MouseSettingWords words = d.ReadMouseSettings();
                     EXPECT_EQ(d.CurrentMouseSettings(), (MouseSettings{500, 3, 4, 5, 600, 3}));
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
        "EqType": 4, "CustomEqSeletIndex": -70000, "MicInSelect": 1, "MicInValue": 70,
        "MicMoniterSelect": 1, "MicMoniterValue": 90}})";
    cases.push_back({"HeadsetSettings", headset, headset, [](EntryLoader& l, const auto& e) {
                         return ReadThenWrite<CHs6533Profiledata>(
                             l, e,
                             [](CHs6533Profiledata& d) {
                                 const HeadsetSettings s = d.ReadHeadsetSettings();
                                 EXPECT_EQ(s, (HeadsetSettings{2, 3, 4, -70000, 1, 70, 1, 90}));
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
    // Values within each key's range.
    const KeyboardSettingWords keyboardWords = {0x00020001, 0x00040001, 0x00010005, 0x00030001,
                                                0x00000001};
    const MouseSettingWords mouseWords = {0x000B000A, 0x000D000C, 0x0002000E};
    EntryLoader loader;
    CKeyboardProfiledata keyboard;
    CMouseProfiledata mouse;
    loader.Load(keyboard, "{}");
    keyboard.WriteKeyboardSettings(keyboardWords);
    loader.Load(mouse, keyboard.WorkingEntry().toStyledString());
    mouse.WriteMouseSettings(mouseWords);
    EXPECT_EQ(mouse.WorkingEntry()["SystemStages"].size(), 9u + 5u);

    loader.Load(keyboard, mouse.WorkingEntry().toStyledString());
    EXPECT_EQ(keyboard.ReadKeyboardSettings(), keyboardWords);
    keyboard.WriteKeyboardSettings({1, 2, 3, 4, 5});
    loader.Load(mouse, keyboard.WorkingEntry().toStyledString());
    EXPECT_EQ(mouse.ReadMouseSettings(), mouseWords);
}

// A hand-edited profile: every number past its key's range reads as the nearer end of the
// range (what the device is sent and the page shows), never as its low bits.
TEST(ProfileFields, NumbersPastTheirRangeReadAsItsNearerEnd) {
    EntryLoader loader;
    struct Case {
        const char* entry;
        std::function<int64_t(const char* entry)> read;
        int64_t expected;
    };
    const auto light = [&](uint8_t LightInfoRecord::*member) {
        return [&loader, member](const char* entry) -> int64_t {
            CBasicProfiledata d;
            loader.Load(d, entry);
            return d.ReadLightInfo().*member;
        };
    };
    const auto keyboard = [&](uint16_t KeyboardSettings::*member) {
        return [&loader, member](const char* entry) -> int64_t {
            CKeyboardProfiledata d;
            loader.Load(d, entry);
            d.ReadKeyboardSettings();
            return d.CurrentKeyboardSettings().*member;
        };
    };
    const auto stage = [&](bool x) {
        return [&loader, x](const char* entry) -> int64_t {
            CMouseProfiledata d;
            loader.Load(d, entry);
            const auto stages = d.ReadDpiStages();
            return stages.empty() ? -1 : x ? stages[0].stageDpiX : stages[0].stageDpiY;
        };
    };
    const auto mouse = [&](const char* entry) -> int64_t {
        CMouseProfiledata d;
        loader.Load(d, entry);
        d.ReadMouseSettings();
        return d.CurrentMouseSettings().reportStage;
    };
    const auto activeStage = [&](const char* entry) -> int64_t {
        CMouseProfiledata d;
        loader.Load(d, entry);
        d.ReadDpiStages();
        return d.ActiveStage();
    };
    const auto colour = [&](const char* entry) -> int64_t {
        CKeyboardProfiledata d;
        loader.Load(d, entry);
        return d.ReadCustomColors(0, 1)[0].red;
    };
    const auto microphone = [&](const char* entry) -> int64_t {
        CHs6533Profiledata d;
        loader.Load(d, entry);
        return d.ReadHeadsetSettings().micInValue;
    };
    const auto key = [&](const char* entry) -> int64_t {
        CBasicProfiledata d;
        loader.Load(d, entry);
        return d.ReadKeyList()[0].current.code.ToInt();
    };
    const Case cases[] = {
        {R"({"LightInfo": {"Light": 9}})", light(&LightInfoRecord::light), 4},
        {R"({"LightInfo": {"Light": -3}})", light(&LightInfoRecord::light), 0},
        {R"({"LightInfo": {"Speed": 1e11}})", light(&LightInfoRecord::speed), 4},
        {R"({"LightInfo": {"Red": 999}})", light(&LightInfoRecord::red), 255},
        {R"({"LightInfo": {"Green": -5}})", light(&LightInfoRecord::green), 0},
        {R"({"LightInfo": {"Blue": 18446744073709551615}})", light(&LightInfoRecord::blue), 255},
        {R"({"LightInfo": {"Blue": -1e300}})", light(&LightInfoRecord::blue), 0},
        {R"({"LightInfo": {"Fx": 5}})", light(&LightInfoRecord::fx), 1},
        {R"({"LightInfo": {"SelectItem": 999}})", light(&LightInfoRecord::selectItem), 255},
        {R"({"LightInfo": {"CustomGroup": 300}})", light(&LightInfoRecord::customGroup), 7},
        {R"({"SystemStages": {"Sleep": 9}})", keyboard(&KeyboardSettings::sleep), 4},
        {R"({"SystemStages": {"PollingRate": 300}})", keyboard(&KeyboardSettings::pollingRate), 6},
        {R"({"SystemStages": {"PollingRate24G": -1}})", keyboard(&KeyboardSettings::pollingRate24G),
         0},
        {R"({"SystemStages": {"RepeatDelay": 70000}})", keyboard(&KeyboardSettings::repeatDelay),
         3},
        {R"({"SystemStages": {"Repeat": 70000}})", keyboard(&KeyboardSettings::repeat), 65535},
        {R"({"DPIStages": {"StageDPIs": [{"StageDPIX": 70000}]}})", stage(true), 65535},
        {R"({"DPIStages": {"StageDPIs": [{"StageDPIY": -5}]}})", stage(false), 0},
        {R"({"DPIStages": {"StageDPIs": [{"StageDPIX": 1e11}]}})", stage(true), 65535},
        {R"({"DPIStages": {"StageActive": 9}})", activeStage, 4},
        {R"({"DPIStages": {"StageActive": -2}})", activeStage, 0},
        {R"({"ReportStages": {"StageActive": 300}})", mouse, 3},
        {R"({"CustomLightMode": {"LightColorInfo": [[{"Red": 999}]]}})", colour, 255},
        {R"({"SystemSetStages": {"MicInValue": 100000}})", microphone, 100},
        // A key code is three bytes: one outside them is the key's default, or nothing.
        {R"({"KeyList": [{"Assignment": -1, "DefaultAssignment": 2097193}]})", key, 0x200029},
        {R"({"KeyList": [{"Assignment": 16777216, "DefaultAssignment": 2097193}]})", key, 0x200029},
        {R"({"KeyList": [{"Assignment": 1e11, "DefaultAssignment": 1e11}]})", key, 0},
        {R"({"KeyList": [{"Assignment": 16777215}]})", key, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.read(c.entry), c.expected) << c.entry;
    }
}

}  // namespace
}  // namespace halvex::profile
