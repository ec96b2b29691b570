// What a JSON file may hold: the shape measured without parsing, files refused before they
// are parsed and kept aside when the program would write them again, and limits that take
// the largest profile the program itself writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "profile/file_limits.h"
#include "profile/json_file.h"
#include "profile/keyboard_profiledata.h"
#include "profile/profile_file.h"

namespace fs = std::filesystem;

namespace halvex::profile {
namespace {

using testing::FolderNames;
using testing::ReadText;
using testing::TempDir;
using testing::WriteText;

TEST(MeasureJson, CountsValuesAndNestingOutsideStringsAndComments) {
    struct Case {
        std::string text;
        size_t depth;
        size_t values;
    };
    const std::vector<Case> cases = {
        {"", 0, 0},
        {"7", 0, 1},
        {"[]", 1, 1},
        {"[1, 2.5e3, -4, true, null]", 1, 6},
        {R"({"a": {"b": [[1]]}})", 4, 7},  // names count as values
        {R"(["[{", "\"]}", "\\"])", 1, 4},
        {"[1, // ] [ [\n 2 /* ]]]] */, 3]", 1, 4},
        {"[[[]]] [[]]", 3, 5},
        {std::string(50, '['), 50, 50},
    };
    for (const Case& c : cases) {
        const JsonShape shape = MeasureJson(c.text);
        EXPECT_EQ(shape.depth, c.depth) << c.text;
        EXPECT_EQ(shape.values, c.values) << c.text;
    }
}

TEST(MeasureJson, LimitsRefuseBytesValuesAndNestingBeyondThem) {
    constexpr JsonLimits kSmall{40, 3, 8};
    EXPECT_TRUE(FitsLimits(R"({"a": [[1, 2]]})", kSmall));
    EXPECT_FALSE(FitsLimits(R"({"a": [[[1]]]})", kSmall));                 // four deep
    EXPECT_FALSE(FitsLimits("[1, 2, 3, 4, 5, 6, 7, 8]", kSmall));          // nine values
    EXPECT_FALSE(FitsLimits("\"" + std::string(40, 'x') + "\"", kSmall));  // 42 bytes
    Json::Value out;
    EXPECT_FALSE(ParseJson("[1, 2, 3, 4, 5, 6, 7, 8]", out, kSmall));
    EXPECT_TRUE(out.isNull());
    EXPECT_TRUE(ParseJson("[1, 2, 3, 4, 5, 6, 7]", out, kSmall));
}

TEST(DataFiles, ARefusedFileIsKeptAsideAndReadsAsMissing) {
    TempDir dir;
    constexpr JsonLimits kSmall{64, 4, 10};
    struct Case {
        const char* name;
        std::string text;
        JsonFileStatus status;
        bool keptAside;
    };
    const std::vector<Case> cases = {
        {"fits.Json", "[1, 2, 3]", JsonFileStatus::Ok, false},
        {"bytes.Json", "\"" + std::string(70, 'x') + "\"", JsonFileStatus::Missing, true},
        {"values.Json", "[0,0,0,0,0,0,0,0,0,0,0]", JsonFileStatus::Missing, true},
        {"deep.Json", "[[[[[]]]]]", JsonFileStatus::Missing, true},
        // Damaged is another matter: the callers keep those aside when they replace them.
        {"broken.Json", "[1, 2", JsonFileStatus::Invalid, false},
    };
    for (const Case& c : cases) {
        const fs::path file = dir.path() / c.name;
        WriteText(file, c.text);
        const JsonDocument doc = ReadJsonDataFile(file, kSmall);
        EXPECT_EQ(doc.status, c.status) << c.name;
        EXPECT_EQ(!doc.keptAs.empty(), c.keptAside) << c.name;
        if (c.keptAside) {
            EXPECT_FALSE(fs::exists(file)) << c.name;
            EXPECT_EQ(doc.keptAs, fs::path(file.string() + ".unreadable")) << c.name;
            EXPECT_EQ(ReadText(doc.keptAs), c.text) << c.name;
        } else {
            EXPECT_EQ(ReadText(file), c.text) << c.name;
        }
    }
    // The plain read refuses the same without moving anything.
    const fs::path values = dir.path() / "again.Json";
    WriteText(values, "[0,0,0,0,0,0,0,0,0,0,0]");
    EXPECT_EQ(ReadJsonDocument(values, kSmall).status, JsonFileStatus::TooLarge);
    EXPECT_TRUE(fs::exists(values));
}

// The keyboard's profile at its fullest as the program writes it: every key of both layers
// and all eight colour pages of 170 keys.
TEST(ProfileLimits, TakeTheLargestProfileTheProgramWrites) {
    TempDir dir;
    CKeyboardProfiledata data;
    std::vector<KeyRecord> keys(170);
    for (size_t i = 0; i < keys.size(); ++i) {
        keys[i].current.code = KeyAssignment::FromInt(0x020000 + static_cast<int64_t>(i));
    }
    data.WriteKeyList(keys);
    data.WriteSecondaryKeyList(keys);
    for (int32_t page = 0; page < 8; ++page) {
        data.WriteCustomColors(std::vector<CustomKeyColor>(170, CustomKeyColor{255, 128, 7, 255}),
                               page);
    }
    Json::Value document;
    PlaceDeviceEntry(document, 0, data.WorkingEntry());
    document["profilename"] = "a long profile name, as users give them";
    document["profileUUID"] = "20240102030405006";
    const std::string saved = FormatJson(document);
    const JsonShape shape = MeasureJson(saved);
    EXPECT_TRUE(FitsLimits(saved, limits::kProfile))
        << saved.size() << " bytes, " << shape.values << " values, " << shape.depth << " deep";
    // And with room to spare: the limits are no tighter than three times this.
    EXPECT_LE(saved.size() * 3, limits::kProfile.maxBytes);
    EXPECT_LE(shape.values * 3, limits::kProfile.maxValues);
    EXPECT_LE(shape.depth * 2, limits::kProfile.maxDepth);
}

}  // namespace
}  // namespace halvex::profile
