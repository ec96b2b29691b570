// Deleting a macro renumbers the key assignments of every profile of the device.
#include "macro/macro_references.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "profile/basic_profiledata.h"
#include "profile/files.h"

namespace fs = std::filesystem;

namespace halvex::macro {
namespace {

using profile::KeyAssignment;
using profile::KeyRecord;
using testing::ReadText;
using testing::TempDir;
using testing::WriteText;

KeyRecord Key(KeyAssignment current, KeyAssignment defaults) {
    KeyRecord key;
    key.current.code = current;
    key.defaults.code = defaults;
    return key;
}

// A profile file whose key list holds `codes` as current codes, each key's default being
// (0x20, 0, 4 + i).
void WriteProfile(const fs::path& path, const std::vector<KeyAssignment>& codes) {
    std::string list;
    for (size_t i = 0; i < codes.size(); ++i) {
        list += (i ? "," : "") + std::string("{\"Assignment\":") +
                std::to_string(codes[i].ToInt()) + ",\"DefaultAssignment\":" +
                std::to_string(KeyAssignment{0x20, 0, static_cast<uint8_t>(4 + i)}.ToInt()) + "}";
    }
    WriteText(path, R"({"Device":[{"KeyList":[)" + list + "]}],\"profilename\":\"p\"}");
}

std::vector<KeyAssignment> CurrentCodes(const fs::path& path) {
    profile::CBasicProfiledata data;
    data.LoadSecondary(path.string());
    std::vector<KeyAssignment> codes;
    for (const KeyRecord& key : data.ReadSecondaryKeyList()) {
        codes.push_back(key.current.code);
    }
    return codes;
}

TEST(MacroReferences, DeletingMacroOneOfThree) {
    const KeyAssignment a{0x20, 0, 0x04};
    std::vector<KeyRecord> keys = {
        Key({0x70, 1, 2}, a),     // the deleted macro: back to the default
        Key({0x71, 1, 9}, a),     // repeated too
        Key({0x70, 2, 0}, a),     // a later one moves down
        Key({0x71, 2, 5}, a),     // keeping its repeat count
        Key({0x70, 0, 3}, a),     // an earlier one stays
        Key({0x20, 1, 0x06}, a),  // not a macro
    };
    EXPECT_TRUE(RefersToMacro(keys, 1));
    EXPECT_FALSE(RefersToMacro(keys, 3));
    ASSERT_TRUE(RenumberAfterDelete(keys, 1));
    const std::vector<KeyAssignment> expected = {
        a, a, {0x70, 1, 0}, {0x71, 1, 5}, {0x70, 0, 3}, {0x20, 1, 0x06}};
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].current.code, expected[i]) << i;
        EXPECT_EQ(keys[i].defaults.code, a) << i;
    }
    // Nothing refers to macro 4 of the list any more: nothing changes.
    EXPECT_FALSE(RenumberAfterDelete(keys, 4));
}

TEST(MacroReferences, EveryProfileOfTheDeviceIsRenumberedAndSaved) {
    TempDir dir;
    const fs::path one = dir.path() / "one.Json";
    const fs::path two = dir.path() / "two.Json";
    const fs::path untouched = dir.path() / "three.Json";
    WriteProfile(one, {{0x70, 0, 0}, {0x70, 1, 0}, {0x70, 2, 1}});
    WriteProfile(two, {{0x71, 2, 4}, {0x20, 0, 0x1E}});
    WriteProfile(untouched, {{0x70, 0, 0}, {0x13, 1, 0}});
    const std::string before = ReadText(untouched);

    const std::vector<std::string> paths = {one.string(), two.string(), untouched.string()};
    const RenumberedProfiles result = RenumberProfilesAfterDelete(paths, {}, 1);
    EXPECT_EQ(result.changed, (std::vector<std::string>{one.string(), two.string()}));
    EXPECT_TRUE(result.failed.empty());

    EXPECT_EQ(CurrentCodes(one),
              (std::vector<KeyAssignment>{{0x70, 0, 0}, {0x20, 0, 5}, {0x70, 1, 1}}));
    EXPECT_EQ(CurrentCodes(two), (std::vector<KeyAssignment>{{0x71, 1, 4}, {0x20, 0, 0x1E}}));
    // A profile with nothing to renumber is not even rewritten.
    EXPECT_EQ(ReadText(untouched), before);
    // Other members of the file survive.
    EXPECT_NE(ReadText(one).find("profilename"), std::string::npos);
}

}  // namespace
}  // namespace halvex::macro
