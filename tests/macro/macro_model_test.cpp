#include "macro/macro_model.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "profile/files.h"
#include "profile/key_codes.h"

namespace halvex::macro {
namespace {

using testing::JsonOf;

TEST(MacroDelay, ReadsTextAndNumbersWithinRange) {
    struct Case {
        const char* json;
        uint16_t expected;
    };
    // Text is read by its leading number, so "12abc" gives 12 and "abc" gives 0. A value outside 0
    // to 65535 becomes 65535 on either side, so -1 is the longest delay and not the shortest.
    // Fractions are cut off, and a missing member or one that is neither text nor number counts as
    // 0.
    const Case cases[] = {
        {R"({"Delay":"50"})", 50},       {R"({"Delay":"0"})", 0},
        {R"({"Delay":"65535"})", 65535}, {R"({"Delay":"65536"})", 65535},
        {R"({"Delay":"70000"})", 65535}, {R"({"Delay":"-1"})", 65535},
        {R"({"Delay":"-0"})", 0},        {R"({"Delay":"99999999999999999999999999"})", 65535},
        {R"({"Delay":""})", 0},          {R"({"Delay":"abc"})", 0},
        {R"({"Delay":"12abc"})", 12},    {R"({"Delay":" 7"})", 7},
        {R"({"Delay":"+8"})", 8},        {R"({"Delay":0})", 0},
        {R"({"Delay":300})", 300},       {R"({"Delay":70000})", 65535},
        {R"({"Delay":-5})", 65535},      {R"({"Delay":12.7})", 12},
        {R"({"Delay":1e300})", 65535},   {R"({"Delay":18446744073709551615})", 65535},
        {R"({"Delay":true})", 0},        {R"({"Delay":null})", 0},
        {R"({"Delay":[5]})", 0},         {R"({})", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EventFromJson(JsonOf(c.json)).delay, c.expected) << c.json;
    }
    EXPECT_EQ(ParseDelayText(""), 0);
    EXPECT_EQ(ParseDelayText("1234"), 1234);
}

TEST(MacroEvent, PacksAsFourBytes) {
    struct Case {
        const char* json;
        std::array<uint8_t, 4> bytes;
    };
    const Case cases[] = {
        {R"({"Action":"down","Button":4,"Type":10,"Delay":"30"})", {0x1E, 0x00, 0x8A, 0x04}},
        {R"({"Action":"up","Button":2,"Type":1,"Delay":"300"})", {0x2C, 0x01, 0x01, 0x02}},
        {R"({"Action":"down","Button":20,"Type":4,"Delay":"0"})", {0x00, 0x00, 0x84, 20}},
        {R"({"Action":"up","Button":20,"Type":5,"Delay":"65535"})", {0xFF, 0xFF, 0x05, 20}},
        // Anything but "down" is a release.
        {R"({"Action":"DOWN","Button":1,"Type":9,"Delay":"1"})", {0x01, 0x00, 0x09, 0x01}},
        {R"({"Button":1,"Type":9,"Delay":"1"})", {0x01, 0x00, 0x09, 0x01}},
        // Types 2 and 3 are carried unchanged.
        {R"({"Action":"down","Button":7,"Type":3,"Delay":"2"})", {0x02, 0x00, 0x83, 0x07}},
        // Numbers past their byte are its highest value, below it 0, never their low bits;
        // "Type" never sets the down bit itself.
        {R"({"Action":"up","Button":260,"Type":200,"Delay":"2"})", {0x02, 0x00, 0x7F, 0xFF}},
        {R"({"Action":"up","Button":"4","Type":-1,"Delay":"2"})", {0x02, 0x00, 0x00, 0x00}},
        {R"({"Action":"down","Button":-7,"Type":1e20,"Delay":"2"})", {0x02, 0x00, 0x80, 0x00}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PackEvent(EventFromJson(JsonOf(c.json))), c.bytes) << c.json;
    }
}

TEST(MacroEvent, PackedMacroIsEventsInOrder) {
    const std::vector<MacroEvent> events = {{true, 4, 10, 30}, {false, 4, 10, 300}};
    // Two events make exactly eight bytes, with no header, count or terminator around them.
    EXPECT_EQ(PackMacro(events),
              (std::vector<uint8_t>{0x1E, 0x00, 0x8A, 0x04, 0x2C, 0x01, 0x0A, 0x04}));
    EXPECT_TRUE(PackMacro({}).empty());
}

TEST(MacroEvent, JsonRoundTripWritesDelayAsText) {
    const MacroEvent event{true, 0x20, 9, 1234};
    const Json::Value json = EventToJson(event);
    // A numeric Delay would also be read back correctly, so the round trip below could not catch a
    // change of the stored type.
    ASSERT_TRUE(json["Delay"].isString());
    EXPECT_EQ(json["Delay"].asString(), "1234");
    EXPECT_EQ(json["Action"].asString(), "down");
    EXPECT_EQ(json["Button"].asInt(), 0x20);
    EXPECT_EQ(json["Type"].asInt(), 9);
    EXPECT_EQ(EventFromJson(json), event);
    EXPECT_EQ(EventToJson(MacroEvent{false, 1, 1, 0})["Action"].asString(), "up");
}

TEST(MacroNames, DefaultNameIsFirstFreeWithoutRegardToCase) {
    struct Case {
        std::vector<std::string> names;
        std::string expected;
    };
    // The lowest free number wins, so a gap is filled before the list is extended. Names are
    // compared whole: neither "macro_1 " with its trailing space nor "macro_01" takes up
    // "macro_1".
    const Case cases[] = {
        {{}, "macro_1"},
        {{"macro_1", "MACRO_2"}, "macro_3"},
        {{"Macro_2"}, "macro_1"},
        {{"macro_1", "macro_3"}, "macro_2"},
        {{"macro_1 ", "macro_01"}, "macro_1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DefaultMacroName(c.names), c.expected);
    }
}

TEST(MacroNames, ImportedNameGrowsSuffixes) {
    struct Case {
        std::string base;
        std::vector<std::string> names;
        std::string expected;
    };
    // Each retry appends the next number to the name just refused, not to the base. With "fire"
    // and "Fire_1" taken, Fire becomes Fire_1 and then Fire_1_2, never Fire_2.
    const Case cases[] = {
        {"Fire", {}, "Fire"},         {"Fire", {"fire", "Fire_1"}, "Fire_1_2"},
        {"Fire", {"FIRE"}, "Fire_1"}, {"Fire", {"fire", "fire_1", "FIRE_1_2"}, "Fire_1_2_3"},
        {"Fire", {"Fire_1"}, "Fire"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ImportedMacroName(c.base, c.names), c.expected) << c.base;
    }
}

TEST(MacroNames, BlankAndSame) {
    EXPECT_TRUE(IsBlankName(""));
    EXPECT_TRUE(IsBlankName(" \t\r\n"));
    EXPECT_FALSE(IsBlankName(" a "));
    EXPECT_TRUE(SameName("Macro_1", "mACRO_1"));
    EXPECT_FALSE(SameName("macro_1", "macro_1 "));
    EXPECT_FALSE(SameName("macro_1", "macro_2"));
}

TEST(MacroGuid, FormatsLocalTimeWithMilliseconds) {
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 4;
    local.tm_mday = 1;
    local.tm_hour = 13;
    local.tm_min = 45;
    local.tm_sec = 9;
    // Lets mktime work out daylight saving itself, so the expected hour holds in whatever time
    // zone the test runs.
    local.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local)) +
                      std::chrono::milliseconds(123);
    EXPECT_EQ(GuidForTime(when), "2024_05_01_13_45_09_123");
    // 123 + 900 is 1023 ms, which must carry into the seconds: 09 becomes 10 and 023 remains,
    // padded to three digits.
    EXPECT_EQ(GuidForTime(when + std::chrono::milliseconds(900)), "2024_05_01_13_45_10_023");
    EXPECT_TRUE(IsSafeGuid(GuidForTime(when)));
}

TEST(MacroGuid, RefusesNamesThatLeaveTheFolder) {
    for (const char* guid :
         {"", " ", ".", "..", "../evil", "a/b", "/etc/passwd", "..\\evil", "x/../../y"}) {
        EXPECT_FALSE(IsSafeGuid(guid)) << guid;
    }
    // The explicit length keeps the embedded NUL in the string; built from a plain literal it
    // would be just "a", and the check would never see the NUL.
    EXPECT_FALSE(IsSafeGuid(std::string("a\0b", 3)));
    for (const char* guid : {"2024_05_01_13_45_09_123", "my macro", "...x"}) {
        EXPECT_TRUE(IsSafeGuid(guid)) << guid;
    }
}

TEST(MacroDelete, AssignmentsFollowTheList) {
    using profile::KeyAssignment;
    const KeyAssignment defaults{0x20, 0x00, 0x04};
    struct Case {
        KeyAssignment current;
        KeyAssignment expected;
    };
    // Macro 1 of three is deleted.
    const Case cases[] = {
        {{0x70, 1, 0}, defaults},     {{0x71, 1, 3}, defaults},
        {{0x70, 2, 0}, {0x70, 1, 0}}, {{0x71, 2, 5}, {0x71, 1, 5}},
        {{0x70, 0, 0}, {0x70, 0, 0}}, {{0x20, 2, 0x05}, {0x20, 2, 0x05}},
        {{0x72, 2, 0}, {0x72, 2, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AfterMacroDeleted(c.current, defaults, 1), c.expected)
            << int(c.current.type) << " " << int(c.current.param1);
    }
}

}  // namespace
}  // namespace halvex::macro
