// The records the input hook makes from key and button events, and the one table that
// maps key codes to the Windows fields, checked against the program's key table.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/input_hook.h"
#include "profile/key_codes.h"

namespace halvex::platform {
namespace {

using namespace input_message;

TEST(KeyMappingTable, EveryCapturableKeyOfTheKeyTableHasOneKeyCode) {
    const auto mappings = KeyMappingTable();
    const auto keys = profile::KeyCodeTable();
    ASSERT_EQ(mappings.size(), static_cast<size_t>(profile::kCapturableKeyRows));
    std::set<uint16_t> keycodes;
    for (size_t row = 0; row < mappings.size(); ++row) {
        const KeyMapping& m = mappings[row];
        const profile::KeyCodeRow& key = keys[row];
        SCOPED_TRACE(std::string(key.name));
        EXPECT_TRUE(keycodes.insert(m.keycode).second) << "key code " << m.keycode << " twice";
        EXPECT_GE(m.keycode, 8);
        EXPECT_EQ(m.scanCode, key.scanCode);
        EXPECT_EQ(m.extended, key.extended);
        // The key table's own identifier for keypad Enter is no Windows key: Windows
        // reports Enter with the extended flag.
        EXPECT_EQ(m.virtualKey, key.virtualKey == 0x101 ? 0x0D : key.virtualKey);
        // What a captured key is looked up by finds this very row.
        EXPECT_EQ(profile::FindCapturedKey(m.scanCode, m.extended), static_cast<int>(row));
        EXPECT_EQ(MapKeycode(m.keycode)->scanCode, m.scanCode);
    }
    EXPECT_FALSE(MapKeycode(0).has_value());
    EXPECT_FALSE(MapKeycode(255).has_value());
}

TEST(InputRecords, KeysGiveTheFieldsOfTheWindowsHook) {
    struct Step {
        unsigned keycode;
        bool press;
        uint32_t message;
        uint32_t vk, scan, flags;
    };
    // a, right Ctrl, then Alt with a key (system keys), Ctrl+Alt with a key (not), and a
    // key the table does not know (F13).
    const Step steps[] = {
        {38, true, kKeyDown, 0x41, 0x1E, 0},
        {38, false, kKeyUp, 0x41, 0x1E, kKeyReleased},
        {105, true, kKeyDown, 0xA3, 0x1D, kKeyExtended},
        {105, false, kKeyUp, 0xA3, 0x1D, kKeyExtended | kKeyReleased},
        {104, true, kKeyDown, 0x0D, 0x1C, kKeyExtended},
        {64, true, kSysKeyDown, 0xA4, 0x38, kKeyAltDown},
        {39, true, kSysKeyDown, 0x53, 0x1F, kKeyAltDown},
        {39, false, kSysKeyUp, 0x53, 0x1F, kKeyAltDown | kKeyReleased},
        {37, true, kKeyDown, 0xA2, 0x1D, kKeyAltDown},
        {40, true, kKeyDown, 0x44, 0x20, kKeyAltDown},
        {37, false, kSysKeyUp, 0xA2, 0x1D, kKeyAltDown | kKeyReleased},
        {64, false, kKeyUp, 0xA4, 0x38, kKeyReleased},
        {191, true, kKeyDown, 0, 0, 0},
    };
    InputRecordMapper mapper;
    uint32_t time = 1000;
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << s.keycode << (s.press ? " down" : " up"));
        const InputRecord r = mapper.key(s.keycode, s.press, ++time);
        EXPECT_TRUE(r.keyboard);
        EXPECT_EQ(r.message, s.message);
        EXPECT_EQ(r.key.vkCode, s.vk);
        EXPECT_EQ(r.key.scanCode, s.scan);
        EXPECT_EQ(r.key.flags, s.flags);
        EXPECT_EQ(r.key.time, time);
    }
}

TEST(InputRecords, ButtonsGiveMouseMessagesAndXButtonNumbers) {
    struct Case {
        unsigned button;
        bool press;
        uint32_t message;  // 0: no record
        uint32_t data;
    };
    const Case cases[] = {
        {1, true, kLButtonDown, 0},
        {1, false, kLButtonUp, 0},
        {2, true, kMButtonDown, 0},
        {3, false, kRButtonUp, 0},
        {8, true, kXButtonDown, 1u << 16},
        {8, false, kXButtonUp, 1u << 16},
        {9, true, kXButtonDown, 2u << 16},
        {9, false, kXButtonUp, 2u << 16},
        {4, true, kMouseWheel, 120u << 16},
        {5, true, kMouseWheel, 0xFF88u << 16},
        {7, true, kMouseHWheel, 120u << 16},
        {4, false, 0, 0},
        {10, true, 0, 0},
    };
    InputRecordMapper mapper;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.button << (c.press ? " down" : " up"));
        const auto r = mapper.button(c.button, c.press, 12, -3, 77);
        ASSERT_EQ(r.has_value(), c.message != 0);
        if (r) {
            EXPECT_FALSE(r->keyboard);
            EXPECT_EQ(r->message, c.message);
            EXPECT_EQ(r->mouse.mouseData, c.data);
            EXPECT_EQ(r->mouse.x, 12);
            EXPECT_EQ(r->mouse.y, -3);
        }
    }
}

TEST(EventClock, GapsBetweenEventsSurviveLateArrival) {
    EventClock clock;
    // The display's clock runs 5000 ms behind ours; events come in late by varying amounts.
    EXPECT_EQ(clock.toTick(100, 5104), 5104);  // the first one anchors (lag 5004)
    // Later ones keep the display's gaps whether they came sooner or later than it.
    EXPECT_EQ(clock.toTick(220, 5221), 5224);
    EXPECT_EQ(clock.toTick(400, 5430), 5404);
    EXPECT_EQ(clock.toTick(500, 5501), 5504);
    // The display's 32-bit clock wraps; ours does not.
    EventClock wrapping;
    EXPECT_EQ(wrapping.toTick(0xFFFFFFF0u, 0x1'0000'0000 + 10), 0x1'0000'0000 + 10);
    EXPECT_EQ(wrapping.toTick(0x10u, 0x1'0000'0000 + 45), 0x1'0000'0000 + 42);
    // A clock set anew (a lag far off) is taken as the new offset.
    EXPECT_EQ(wrapping.toTick(900000, 0x1'0000'0000 + 100), 0x1'0000'0000 + 100);
    EXPECT_EQ(wrapping.toTick(900050, 0x1'0000'0000 + 160), 0x1'0000'0000 + 150);
    // So is one set back.
    EXPECT_EQ(wrapping.toTick(100, 0x1'0000'0000 + 200), 0x1'0000'0000 + 200);
    EXPECT_EQ(wrapping.toTick(130, 0x1'0000'0000 + 240), 0x1'0000'0000 + 230);
}

}  // namespace
}  // namespace halvex::platform
