#include "profile/json_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files.h"
#include "platform/file_system.h"

namespace fs = std::filesystem;

namespace halvex::profile {
namespace {

using testing::FolderNames;
using testing::JsonOf;
using testing::ReadText;
using testing::TempDir;
using testing::WriteText;

TEST(JsonWriter, LayoutIsByteExact) {
    const Json::Value value = JsonOf(R"({
        "b": true, "a": [1, -2], "off": false,
        "c": {"z": "x\"y", "y": {}, "empty": []},
        "e": [null, {"k": false}],
        "long": [1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011]
    })");
    // Members come out sorted by name and booleans as 1 or 0. The short number array stays on one
    // line, while an array holding an object is spread out. The twelve numbers would need 4 + 12 *
    // 4 + 11 * 2 = 74 characters on one line and go one per line.
    const std::string expected =
        "{\r\n"
        "   \"a\" : [ 1, -2 ],\r\n"
        "   \"b\" : 1,\r\n"
        "   \"c\" : {\r\n"
        "      \"empty\" : [],\r\n"
        "      \"y\" : {},\r\n"
        "      \"z\" : \"x\\\"y\"\r\n"
        "   },\r\n"
        "   \"e\" : [\r\n"
        "      null,\r\n"
        "      {\r\n"
        "         \"k\" : 0\r\n"
        "      }\r\n"
        "   ],\r\n"
        "   \"long\" : [\r\n"
        "      1000,\r\n      1001,\r\n      1002,\r\n      1003,\r\n      1004,\r\n"
        "      1005,\r\n      1006,\r\n      1007,\r\n      1008,\r\n      1009,\r\n"
        "      1010,\r\n      1011\r\n"
        "   ],\r\n"
        "   \"off\" : 0\r\n"
        "}\r\n"
        "\r\n";
    EXPECT_EQ(FormatJson(value), expected);

    TempDir dir;
    ASSERT_TRUE(WriteJsonFile(value, dir.file("out.Json")));
    EXPECT_EQ(ReadText(dir.file("out.Json")), expected);
}

TEST(JsonWriter, WhatIsWrittenReadsBackUnchanged) {
    // There is no boolean here because the writer turns it into a number, which would not compare
    // equal after reading. 4294967296 is 2^32, one more than 32 bits hold, and 0.25 is exact in
    // binary, so equality is a fair check for both.
    const Json::Value value = JsonOf(R"({
        "Device": [{"KeyList": [{"Assignment": 2097193, "DefaultAssignment": -1}],
                    "name": "Profil \u00e9t\u00e9 \u2603", "real": 0.25, "big": 4294967296,
                    "nested": [[[]], {"a": {"b": {}}}], "nothing": null}],
        "profilename": "line\nbreak\ttab"
    })");
    TempDir dir;
    const std::string path = dir.file("p.Json");
    ASSERT_TRUE(WriteJsonFile(value, path));
    const Json::Value back = ReadJsonFile(path);
    EXPECT_EQ(back, value);
    // Writing what was read gives the same bytes again: no drift from load/save cycles.
    EXPECT_EQ(FormatJson(back), ReadText(path));
}

TEST(JsonWriter, InvalidUtf8BecomesReplacementCharactersOnly) {
    Json::Value value;
    value["name"] = "Caf\xE9 1";  // Latin-1
    // The literal is split because "d" is a hex digit and would join the \xC1 escape. Blind
    // decoding takes 0xC1 0x64 as a pair: (1 << 6) + 0x24 = 0x64, which is "d", and the name would
    // turn into "Red".
    value
        ["Re\xC1"
         "d"] = 1;                                      // would decode to "Red" if read blindly
    value["list"][0] = "ok \xC3\xA9 \xF0\x9F\x98\x80";  // valid text stays as it is
    // These are the first two bytes of a three-byte character. Each becomes its own replacement
    // character, so two are expected below.
    value["cut"] = "\xE2\x82";
    const Json::Value back = JsonOf(FormatJson(value));
    EXPECT_EQ(back["name"], "Caf\xEF\xBF\xBD 1");
    EXPECT_FALSE(back.isMember("Red"));
    EXPECT_EQ(back["Re\xEF\xBF\xBD"
                   "d"],
              1);
    EXPECT_EQ(back["list"][0], value["list"][0]);
    EXPECT_EQ(back["cut"], "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(JsonWriter, CommentsKeepOneLineEndAcrossCycles) {
    TempDir dir;
    const std::string path = dir.file("c.Json");
    WriteText(path, "// kept\r\n{\"a\": 1 // after\r\n}\r\n");
    // Format the original before the next line overwrites it, because the rewritten file is
    // compared with this text.
    const std::string first = FormatJson(ReadJsonFile(path));
    ASSERT_TRUE(WriteJsonFile(ReadJsonFile(path), path));
    EXPECT_EQ(ReadText(path), first);
    // A doubled "\r" would mean that the one read along with a comment was kept and the writer
    // added another.
    EXPECT_EQ(first.find("\r\r"), std::string::npos);
    EXPECT_NE(first.find("// kept\r\n"), std::string::npos);
}

TEST(JsonReader, FailuresGiveNullAndTellWhy) {
    TempDir dir;
    fs::create_directory(dir.path() / "folder.Json");
    struct Case {
        const char* name;
        std::string content;  // written unless the file is missing or a folder
        JsonFileStatus status;
    };
    const Case cases[] = {
        {"missing.Json", "", JsonFileStatus::Missing},
        {"empty.Json", "", JsonFileStatus::Empty},
        {"cut.Json", "{\"Device\": [", JsonFileStatus::Invalid},
        {"blank.Json", "  \r\n", JsonFileStatus::Invalid},
        {"binary.Json", std::string("\0\x01\xFF", 3), JsonFileStatus::Invalid},
        // Nested beyond what any of the program's files may hold: not even parsed.
        {"deep.Json", std::string(100000, '['), JsonFileStatus::TooLarge},
        {"folder.Json", "", JsonFileStatus::Unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        if (c.status != JsonFileStatus::Missing && c.status != JsonFileStatus::Unreadable) {
            WriteText(path, c.content);
        }
        const JsonDocument doc = ReadJsonDocument(path);
        EXPECT_EQ(doc.status, c.status);
        EXPECT_TRUE(doc.value.isNull());
        EXPECT_TRUE(ReadJsonFile(path).isNull());
    }
}

TEST(JsonReader, AcceptsByteOrderMarkAndComments) {
    TempDir dir;
    const std::string path = dir.file("bom.Json");
    WriteText(path, "\xEF\xBB\xBF// made on Windows\r\n{\"Device\": [{\"a\": 1}]}\r\n");
    const JsonDocument doc = ReadJsonDocument(path);
    EXPECT_EQ(doc.status, JsonFileStatus::Ok);
    EXPECT_EQ(doc.value["Device"][0]["a"].asInt(), 1);
}

// Records what the write looked like at the moment before the rename, then refuses.
fs::path seenTemporary;
// The hook is a free function without access to the test object, so it leaves its findings at
// namespace scope.
std::string seenContent;
bool FailBeforeRename(const fs::path& temporary, const fs::path&) {
    seenTemporary = temporary;
    // Read it now: the temporary file is gone by the time the test can look.
    seenContent = ReadText(temporary);
    return false;
}

class FailingRename : public ::testing::Test {
protected:
    void SetUp() override { platform::setBeforeRenameHook(&FailBeforeRename); }
    // Without this, later tests in the same process would have their writes refused too.
    void TearDown() override { platform::setBeforeRenameHook(nullptr); }
};

TEST_F(FailingRename, LeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    const std::string path = dir.file("profile.Json");
    WriteText(path, "{\"old\": 1}");
    const Json::Value value = JsonOf(R"({"new": 2})");

    EXPECT_FALSE(WriteJsonFile(value, path));

    EXPECT_EQ(ReadText(path), "{\"old\": 1}");
    // The new content was complete in a file of the same folder when it failed.
    EXPECT_EQ(seenTemporary.parent_path(), dir.path());
    EXPECT_EQ(seenContent, FormatJson(value));
    // The full listing also catches a leftover temporary file, whatever its name.
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"profile.Json"});
}

TEST(JsonWriter, FailsWhenTheFolderIsMissing) {
    TempDir dir;
    const fs::path path = dir.path() / "no" / "such" / "p.Json";
    EXPECT_FALSE(WriteJsonFile(JsonOf("{}"), path));
    EXPECT_FALSE(fs::exists(path));
}

TEST(JsonWriter, ReplacingKeepsThePermissionBits) {
    TempDir dir;
    const std::string path = dir.file("private.Json");
    WriteText(path, "{}");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(WriteJsonFile(JsonOf(R"({"a": 1})"), path));
    // The rename puts a new file in place of the old one, so the old permission bits survive only
    // if the write carries them over.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadJsonFile(path)["a"].asInt(), 1);
}

}  // namespace
}  // namespace halvex::profile
