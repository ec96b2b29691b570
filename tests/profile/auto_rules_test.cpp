// A device's automatic profile rules in their file: written and read back as they were,
// hostile files refused whole and kept aside, rules checked before they are kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "profile/auto_rules.h"

namespace fs = std::filesystem;

namespace halvex::profile {
namespace {

using testing::FolderNames;
using testing::ReadText;
using testing::TempDir;
using testing::WriteText;

AutoRules SampleRules() {
    AutoRules rules;
    rules.defaultProfile = "Desk";
    rules.rules = {{"Game.exe", AutoCondition::Runs, "Shooter"},
                   {"blender", AutoCondition::Focus, "Äußerst präzise 精确"},
                   {"Game.exe", AutoCondition::Focus, "Gone since"}};
    return rules;
}

TEST(AutoRulesFile, RoundTripKeepsOrderConditionsAndNames) {
    TempDir dir;
    const fs::path folder = dir.path() / "keyboard";  // made by the write
    const AutoRules rules = SampleRules();
    ASSERT_TRUE(WriteAutoRules(rules, folder));
    const AutoRulesRead read = ReadAutoRules(folder);
    EXPECT_EQ(read.status, AutoRulesRead::Status::Ok);
    EXPECT_EQ(read.rules, rules);
    // The program's JSON layout, with the conditions by name.
    const std::string text = ReadText(folder / kAutoRulesFile);
    EXPECT_NE(text.find("\"condition\" : \"focus\""), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n"), std::string::npos);

    // Writing it again gives the same bytes; no rules and no default are kept too.
    ASSERT_TRUE(WriteAutoRules(read.rules, folder));
    EXPECT_EQ(ReadText(folder / kAutoRulesFile), text);
    ASSERT_TRUE(WriteAutoRules({}, folder));
    EXPECT_EQ(ReadAutoRules(folder).rules, AutoRules{});
    EXPECT_EQ(ReadAutoRules(folder).status, AutoRulesRead::Status::Ok);
}

TEST(AutoRulesFile, MissingAndEmptyFilesHoldNoRules) {
    TempDir dir;
    EXPECT_EQ(ReadAutoRules(dir.path()).status, AutoRulesRead::Status::Missing);
    WriteText(dir.path() / kAutoRulesFile, "");
    const AutoRulesRead read = ReadAutoRules(dir.path());
    EXPECT_EQ(read.status, AutoRulesRead::Status::Missing);
    EXPECT_TRUE(read.rules.rules.empty());
    EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{kAutoRulesFile}));
}

TEST(AutoRulesFile, HostileFilesAreRefusedWholeAndKeptAside) {
    const std::string rule = R"({"program": "game", "condition": "runs", "profile": "P"})";
    std::string many = R"({"rules": [)";
    for (size_t i = 0; i <= kMaxAutoRules; ++i) {
        many += (i ? "," : "") + rule;
    }
    many += "]}";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"not JSON", R"({"rules": [)"},
        {"not an object", R"(["game", "runs", "P"])"},
        {"rules not a list", R"({"rules": {"program": "game"}})"},
        {"a rule not an object", R"({"rules": ["game"]})"},
        {"a number for a name",
         R"({"rules": [{"program": 7, "condition": "runs", "profile": "P"}]})"},
        {"an unknown condition",
         R"({"rules": [{"program": "game", "condition": "always", "profile": "P"}]})"},
        {"no condition", R"({"rules": [{"program": "game", "profile": "P"}]})"},
        {"no program", R"({"rules": [{"program": "", "condition": "runs", "profile": "P"}]})"},
        {"a folder",
         R"({"rules": [{"program": "../bin/sh", "condition": "runs", "profile": "P"}]})"},
        {"a Windows folder",
         R"({"rules": [{"program": "C:\\Games\\a.exe", "condition": "runs", "profile": "P"}]})"},
        {"a control character",
         R"({"rules": [{"program": "ga\u0007me", "condition": "runs", "profile": "P"}]})"},
        {"a blank profile",
         R"({"rules": [{"program": "game", "condition": "runs", "profile": "  "}]})"},
        {"a long program", R"({"rules": [{"program": ")" + std::string(256, 'g') +
                               R"(", "condition": "runs", "profile": "P"}]})"},
        {"a default that is not text", R"({"default": ["P"], "rules": []})"},
        {"too many rules", many},
        {"nested too deep", R"({"rules": [{"program": [[[[[["x"]]]]]]}]})"},
        {"too large", R"({"default": ")" + std::string(70000, 'x') + R"("})"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const fs::path file = dir.path() / kAutoRulesFile;
        WriteText(file, c.text);
        const AutoRulesRead read = ReadAutoRules(dir.path());
        EXPECT_EQ(read.status, AutoRulesRead::Status::Refused) << c.what;
        EXPECT_TRUE(read.rules.rules.empty()) << c.what;
        EXPECT_FALSE(read.reason.empty()) << c.what;
        // What it held is kept for the user; the next save writes a file of its own.
        EXPECT_EQ(read.keptAs, dir.path() / (std::string(kAutoRulesFile) + ".unreadable"))
            << c.what;
        EXPECT_EQ(ReadText(read.keptAs), c.text) << c.what;
        EXPECT_FALSE(fs::exists(file)) << c.what;
    }
}

TEST(AutoRulesFile, RulesAreCheckedBeforeTheyAreKept) {
    const struct {
        AutoRule rule;
        bool kept;
    } cases[] = {
        {{"Game.exe", AutoCondition::Runs, "Shooter"}, true},
        {{"my game", AutoCondition::Focus, "精确"}, true},
        {{"", AutoCondition::Runs, "P"}, false},
        {{".", AutoCondition::Runs, "P"}, false},
        {{"bin/game", AutoCondition::Runs, "P"}, false},
        {{"Z:\\game.exe", AutoCondition::Runs, "P"}, false},
        {{"game\n", AutoCondition::Runs, "P"}, false},
        {{"game", AutoCondition::Runs, ""}, false},
        {{"game", AutoCondition::Runs, "P\x7F"}, false},
        {{"game", AutoCondition::Runs, "P\xC2\x85"}, false},  // a C1 control
        {{"game", AutoCondition::Runs, std::string(256, 'p')}, false},
        {{std::string(255, 'g'), AutoCondition::Runs, std::string(255, 'p')}, true},
    };
    TempDir dir;
    for (const auto& c : cases) {
        EXPECT_EQ(CheckAutoRule(c.rule).empty(), c.kept) << c.rule.program << " " << c.rule.profile;
        AutoRules rules;
        rules.rules.push_back(c.rule);
        EXPECT_EQ(WriteAutoRules(rules, dir.path()), c.kept) << c.rule.program;
    }
    AutoRules tooMany;
    tooMany.rules.assign(kMaxAutoRules + 1, {"game", AutoCondition::Runs, "P"});
    EXPECT_FALSE(WriteAutoRules(tooMany, dir.path()));
    AutoRules badDefault;
    badDefault.defaultProfile = "a\tb";
    EXPECT_FALSE(WriteAutoRules(badDefault, dir.path()));
    // What the last good write left is still there.
    EXPECT_EQ(ReadAutoRules(dir.path()).rules.rules.size(), 1u);
    EXPECT_EQ(ConditionNamed("focus"), AutoCondition::Focus);
    EXPECT_EQ(ConditionNamed("Runs"), std::nullopt);
}

TEST(AutoRulesFile, ProfileNamesAreReadFromTheListWithoutChangingIt) {
    TempDir dir;
    const std::string list = R"({"profilelist": [{"profilename": "Desk", "profileUUID": "1"},
        {"profilename": 5}, {"profilename": "Shooter", "profileUUID": "2"}], "profileselect": 0})";
    WriteText(dir.path() / "ProfileList.ini", list);
    EXPECT_EQ(ProfileNamesIn(dir.path()), (std::vector<std::string>{"Desk", "Shooter"}));
    EXPECT_EQ(ReadText(dir.path() / "ProfileList.ini"), list);
    EXPECT_TRUE(ProfileNamesIn(dir.path() / "none").empty());
}

}  // namespace
}  // namespace halvex::profile
