// The shipped default profiles, as the build places them next to the programs.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "files.h"
#include "profile/basic_profiledata.h"
#include "profile/data_paths.h"
#include "profile/hs6533_profiledata.h"
#include "profile/json_file.h"
#include "profile/keyboard_profiledata.h"
#include "profile/mouse_profiledata.h"

namespace halvex::profile {
namespace {

using testing::ReadText;
using testing::TempDir;

// A profile object loaded from nothing but the default of `folder`.
std::vector<KeyRecord> LoadDefault(CBasicProfiledata& data, const TempDir& dir,
                                   const std::string& folder) {
    // Nothing has been written at the path in the temporary folder, so the values can come from
    // the default alone. The check is an EXPECT because ASSERT macros do not compile in a function
    // that returns a value.
    data.SetDefaultPath(DefaultProfilePath(folder));
    EXPECT_TRUE(data.LoadProfile(dir.file(folder + ".Json")).isObject()) << folder;
    return data.ReadKeyList();
}

// The profile object each device kind holds; the mouse pad uses the base class.
std::unique_ptr<CBasicProfiledata> ProfileFor(const std::string& folder) {
    // A name that matches none of the three branches, such as "MousePad", gets the base class.
    if (folder == "keyboard") {
        return std::make_unique<CKeyboardProfiledata>();
    }
    if (folder == "mouse") {
        return std::make_unique<CMouseProfiledata>();
    }
    if (folder == "HD") {
        return std::make_unique<CHs6533Profiledata>();
    }
    return std::make_unique<CBasicProfiledata>();
}

TEST(DefaultProfiles, EveryDeviceFolderHasALitProfileInTheWritersLayout) {
    for (const std::string folder : {"keyboard", "mouse", "MousePad", "HD"}) {
        SCOPED_TRACE(folder);
        const std::string path = DefaultProfilePath(folder);
        const Json::Value file = ReadJsonFile(path);
        ASSERT_TRUE(file.isObject());
        // Parsing the shipped file and formatting it again must give the same text, so an edit by
        // hand that departs from the writer's layout fails here.
        EXPECT_EQ(FormatJson(file), ReadText(path));

        TempDir dir;
        const auto data = ProfileFor(folder);
        LoadDefault(*data, dir, folder);
        const LightInfoRecord light = data->ReadLightInfo();
        // The lower bound is what makes the profile lit: a light value of 0 fails, 1 to 4 pass.
        EXPECT_GT(light.light, 0);
        EXPECT_LE(light.light, 4);
        EXPECT_LE(light.speed, 4);
    }
}

TEST(DefaultProfiles, KeyboardKeysCarryTheBuiltInCodes) {
    TempDir dir;
    CKeyboardProfiledata data;
    const std::vector<KeyRecord> keys = LoadDefault(data, dir, "keyboard");
    // The lookups below use the id as an index up to 169, so the test has to end here if the list
    // is shorter.
    ASSERT_EQ(keys.size(), 170u);
    // The first and last id of every range of the built-in table.
    const std::map<int, int32_t> spots = {
        {0, 0x200029},   {1, 0x20003A},   {15, 0x200048},  {16, 0xA01B00},  {20, 0x309201},
        {21, 0x200035},  {22, 0x20001E},  {31, 0x200027},  {34, 0x20002A},  {41, 0x200056},
        {63, 0x200039},  {79, 0x20008A},  {84, 0x200200},  {95, 0x202000},  {104, 0x200000},
        {110, 0xA00100}, {119, 0x200057}, {120, 0xD0A201}, {124, 0xD0A205}, {125, 0x208000},
        {126, 0x200000}, {169, 0x200000},
    };
    for (const auto& [id, code] : spots) {
        EXPECT_EQ(keys[id].current.code.ToInt(), code) << "key " << id;
    }
    std::set<int32_t> distinct;
    for (const KeyRecord& key : keys) {
        EXPECT_EQ(key.current.code, key.defaults.code);
        // Ids 126 and 169 carry 0x200000, the same code as id 104. The set therefore takes in the
        // ids below 126 and leaves the rest out.
        if (key.current.key < 126) {
            distinct.insert(key.current.code.ToInt());
        }
    }
    // Keys are located on the device by their code, so ids 0..125 must not share one.
    EXPECT_EQ(distinct.size(), 126u);
    // A record equal to a default-built one would mean that the profile supplies no audio light
    // values.
    EXPECT_NE(data.ReadAudioLight(), AudioLightRecord{});
}

TEST(DefaultProfiles, MouseButtonsCarryTheBuiltInCodes) {
    TempDir dir;
    CMouseProfiledata data;
    const std::vector<KeyRecord> keys = LoadDefault(data, dir, "mouse");
    const int32_t codes[] = {0x100100, 0x100200, 0x100400, 0x101000, 0x100800, 0x130100,
                             0x130200, 0x130300, 0xA01B00, 0x169001, 0x147802};
    // The loop runs over keys but also indexes codes, so a longer key list would read past the
    // array if the test went on.
    ASSERT_EQ(keys.size(), std::size(codes));
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].current.code.ToInt(), codes[i]) << "button " << i;
        // The default codes are checked beside the current ones, so a profile that ships with a
        // button already remapped fails.
        EXPECT_EQ(keys[i].defaults.code.ToInt(), codes[i]) << "button " << i;
    }
    EXPECT_NE(data.ReadAudioLight(), AudioLightRecord{});
}

}  // namespace
}  // namespace halvex::profile
