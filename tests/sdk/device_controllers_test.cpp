// The controllers of the program's device kinds: LEDs, zones and matrix, the modes with
// what each lets a client set, and a client's mode values turned into a lighting record.
#include <gtest/gtest.h>

#include "sdk/device_controllers.h"
#include "sdk/protocol.h"

namespace halvex::sdk {
namespace device_controllers_test {

constexpr int kKeyboard = 1;
constexpr int kMouse = 2;
constexpr int kPad = 3;
constexpr int kHeadset = 7;

DeviceFacts keyboardFacts() {
    DeviceFacts f;
    f.deviceType = kKeyboard;
    f.name = "ControlX-Keyboard";
    f.keyLeds.fill(kNoKeyLed);
    f.keyNames.resize(kKeyboardKeyIds);
    // Ids 0 and 1 open the top row, 121 opens the third, 16 ends it and sits in the last
    // row as well; 150 is not on the grid.
    const std::pair<int, uint8_t> lit[] = {{150, 99}, {16, 40}, {121, 50}, {1, 11}, {0, 10}};
    for (const auto& [id, led] : lit) {
        f.keyLeds[static_cast<size_t>(id)] = led;
    }
    f.keyNames[0] = "Esc";
    f.keyNames[1] = "F1";
    f.keyNames[121] = "Caps Lock";
    f.keyNames[16] = "Num +";
    f.effects = {{"User effect", false, 0}, {"Wave", true, 1}, {"Spectrum", true, 2}};
    return f;
}

TEST(SdkDeviceControllers, KeyboardIsOneMatrixOfItsLitKeys) {
    const DeviceController d = DescribeDevice(keyboardFacts(), false);
    const Controller& c = d.controller;
    EXPECT_EQ(c.type, device_type::kKeyboard);
    ASSERT_EQ(c.leds.size(), 5u);
    const std::vector<std::pair<std::string, uint32_t>> leds = {{"Key: Esc", 10},
                                                                {"Key: F1", 11},
                                                                {"Key: Caps Lock", 50},
                                                                {"Key: Num +", 40},
                                                                {"Key: key 150", 99}};
    for (size_t i = 0; i < leds.size(); ++i) {
        EXPECT_EQ(c.leds[i].name, leds[i].first) << i;
        EXPECT_EQ(c.leds[i].value, leds[i].second) << i;
    }
    EXPECT_EQ(d.ledTargets, (std::vector<uint16_t>{0, 1, 121, 16, 150}));
    ASSERT_EQ(c.zones.size(), 1u);
    const Zone& zone = c.zones[0];
    EXPECT_EQ(zone.type, zone_type::kMatrix);
    EXPECT_EQ(zone.ledsCount, 5u);
    ASSERT_TRUE(zone.matrix);
    EXPECT_EQ(zone.matrix->height, 6u);
    EXPECT_EQ(zone.matrix->width, 23u);
    std::vector<uint32_t> cells(6 * 23, kNoLed);
    cells[0 * 23 + 2] = 0;
    cells[0 * 23 + 3] = 1;
    cells[2 * 23 + 0] = 2;
    cells[2 * 23 + 22] = 3;
    cells[5 * 23 + 3] = 3;  // key 16's second place
    EXPECT_EQ(zone.matrix->cells, cells);
    EXPECT_EQ(c.colours.size(), 5u);
    EXPECT_EQ(d.shape.leds, 5u);
    EXPECT_EQ(d.shape.zoneSizes, (std::vector<uint32_t>{5}));
}

TEST(SdkDeviceControllers, LightsOfTheOtherKindsInTheirGroups) {
    struct Case {
        int type;
        int leds;
        int32_t controllerType;
        std::vector<std::pair<std::string, uint32_t>> zones;
    };
    const Case cases[] = {
        {kMouse, 15, device_type::kMouse, {{"Left side", 7}, {"Right side", 7}, {"Logo", 1}}},
        {kMouse, 10, device_type::kMouse, {{"Left side", 7}, {"Right side", 3}}},
        {kPad,
         15,
         device_type::kMousemat,
         {{"Top edge, left", 4},
          {"Left edge", 1},
          {"Bottom edge", 6},
          {"Right edge", 1},
          {"Top edge, right", 3}}},
        {kHeadset, 13, device_type::kHeadset, {{"Headset", 13}}},
        {kHeadset, 16, device_type::kHeadset, {{"Headset", 13}, {"Other lights", 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " with " + std::to_string(c.leds) + " LEDs");
        DeviceFacts f;
        f.deviceType = c.type;
        f.ledCount = c.leds;
        const DeviceController d = DescribeDevice(f, false);
        EXPECT_EQ(d.controller.type, c.controllerType);
        ASSERT_EQ(d.controller.zones.size(), c.zones.size());
        uint32_t start = 0;
        for (size_t z = 0; z < c.zones.size(); ++z) {
            const Zone& zone = d.controller.zones[z];
            EXPECT_EQ(zone.name, c.zones[z].first);
            EXPECT_EQ(zone.ledsCount, c.zones[z].second);
            EXPECT_EQ(zone.type, zone.ledsCount > 1 ? zone_type::kLinear : zone_type::kSingle);
            EXPECT_FALSE(zone.matrix);
            EXPECT_EQ(d.shape.zoneStarts[z], start);
            start += zone.ledsCount;
        }
        ASSERT_EQ(d.controller.leds.size(), static_cast<size_t>(c.leds));
        for (size_t i = 0; i < d.ledTargets.size(); ++i) {
            EXPECT_EQ(d.ledTargets[i], i);
            EXPECT_EQ(d.controller.leds[i].value, i);
        }
    }
    DeviceFacts mouse;
    mouse.deviceType = kMouse;
    mouse.ledCount = 15;
    const Controller c = DescribeDevice(mouse, false).controller;
    EXPECT_EQ(c.leds[0].name, "Left side 1");
    EXPECT_EQ(c.leds[13].name, "Right side 7");
    EXPECT_EQ(c.leds[14].name, "Logo");
}

TEST(SdkDeviceControllers, ModesAreDirectThenTheOfferedEffects) {
    DeviceFacts f = keyboardFacts();
    f.effects.resize(21, {"Other", true, 0});
    f.effects[19] = {"Custom", true, 19};
    f.effects[11] = {"Vertical wave", true, 11};
    f.effects[20] = {"Off", true, 20};
    f.light.selectItem = 1;
    f.light.speed = 3;
    f.light.light = 2;
    f.light.fx = 1;
    f.light.multiColor = 1;
    f.light.red = 0x11;
    f.light.green = 0x22;
    f.light.blue = 0x33;
    const DeviceController d = DescribeDevice(f, false);
    const Controller& c = d.controller;
    ASSERT_EQ(c.modes.size(), 21u);  // Direct and the 20 offered (the first is not)
    EXPECT_EQ(d.modePositions[0], -1);
    EXPECT_EQ(d.modePositions[1], 1);
    EXPECT_EQ(d.shape.modes, 21u);
    const Mode& direct = c.modes[0];
    EXPECT_EQ(direct.name, "Direct");
    EXPECT_EQ(direct.flags, mode_flag::kHasPerLedColour);
    EXPECT_EQ(direct.colourMode, colour_mode::kPerLed);
    EXPECT_EQ(c.activeMode, 1);

    using namespace mode_flag;
    const auto modeAt = [&](int position) {
        for (size_t i = 0; i < d.modePositions.size(); ++i) {
            if (d.modePositions[i] == position) {
                return c.modes[i];
            }
        }
        ADD_FAILURE() << "no mode for effect " << position;
        return Mode{};
    };
    const Mode wave = modeAt(1);
    EXPECT_EQ(wave.name, "Wave");
    EXPECT_EQ(wave.value, 1);
    EXPECT_EQ(wave.flags, kHasSpeed | kHasBrightness | kHasDirectionLR | kHasModeSpecificColour |
                              kHasRandomColour | kAutomaticSave);
    EXPECT_EQ(wave.speedMax, 4u);
    EXPECT_EQ(wave.speed, 3u);
    EXPECT_EQ(wave.brightnessMax, 4u);
    EXPECT_EQ(wave.brightness, 2u);
    EXPECT_EQ(wave.direction, direction::kLeft);  // the keyboard's first: right to left
    EXPECT_EQ(wave.colourMode, colour_mode::kRandom);
    EXPECT_EQ(wave.colours, (std::vector<Colour>{{0x11, 0x22, 0x33}}));
    EXPECT_EQ(wave.coloursMin, 1u);
    EXPECT_EQ(wave.coloursMax, 1u);
    const Mode custom = modeAt(19);  // its speed is hidden
    EXPECT_EQ(custom.flags, kHasBrightness | kHasModeSpecificColour | kAutomaticSave);
    EXPECT_EQ(custom.speed, 0u);
    EXPECT_EQ(modeAt(11).flags, kHasSpeed | kHasBrightness | kHasDirectionUD | kAutomaticSave);
    EXPECT_EQ(modeAt(11).direction, direction::kUp);  // down to up comes first
    EXPECT_EQ(modeAt(20).flags, kAutomaticSave);
    EXPECT_TRUE(modeAt(20).colours.empty());

    // Driven by a client, Direct is the active mode.
    EXPECT_EQ(DescribeDevice(f, true).controller.activeMode, 0);
    // An effect the window does not offer, shown by the device, comes last.
    f.light.selectItem = 0;
    const DeviceController hidden = DescribeDevice(f, false);
    EXPECT_EQ(hidden.controller.modes.size(), 22u);
    EXPECT_EQ(hidden.modePositions.back(), 0);
    EXPECT_EQ(hidden.controller.activeMode, 21);
}

TEST(SdkDeviceControllers, ModeValuesBecomeTheLightingRecord) {
    profile::LightInfoRecord current;
    current.selectItem = 3;
    current.light = 1;
    current.speed = 1;
    current.fx = 1;
    current.red = 9;
    current.customGroup = 5;
    Mode specific;
    specific.speed = 9;  // past the top: the top
    specific.brightness = 2;
    specific.direction = direction::kRight;
    specific.colourMode = colour_mode::kModeSpecific;
    specific.colours = {{1, 2, 3}};
    Mode random = specific;
    random.colourMode = colour_mode::kRandom;
    Mode up;
    up.direction = direction::kUp;
    Mode left;
    left.direction = direction::kLeft;

    struct Case {
        const char* name;
        int type;
        int position;
        const Mode* mode;
        uint32_t version;
        // selectItem, light, speed, fx, multiColor, red, green, blue
        std::array<int, 8> expected;
    };
    const Case cases[] = {
        {"keyboard wave, every value", kKeyboard, 1, &specific, 3, {1, 2, 4, 0, 0, 1, 2, 3}},
        {"version 2 sends no brightness", kKeyboard, 1, &specific, 2, {1, 1, 4, 0, 0, 1, 2, 3}},
        {"random colours keep the colour", kKeyboard, 1, &random, 5, {1, 2, 4, 0, 1, 9, 0, 0}},
        {"off takes nothing but the effect",
         kKeyboard,
         20,
         &specific,
         5,
         {20, 1, 1, 1, 0, 9, 0, 0}},
        {"custom keeps its speed", kKeyboard, 19, &specific, 5, {19, 2, 1, 1, 0, 1, 2, 3}},
        {"mouse wave, up", kMouse, 0, &up, 5, {0, 0, 0, 1, 0, 9, 0, 0}},
        {"mouse wave, a direction it has not", kMouse, 0, &left, 5, {0, 0, 0, 1, 0, 9, 0, 0}},
        {"pad wave, right", kPad, 0, &specific, 5, {0, 2, 4, 0, 0, 1, 2, 3}},
        {"headset wave, left", kHeadset, 0, &left, 5, {0, 0, 0, 1, 0, 9, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const profile::LightInfoRecord l =
            LightingOfMode(c.type, c.position, *c.mode, c.version, current);
        const std::array<int, 8> got = {l.selectItem, l.light, l.speed, l.fx,
                                        l.multiColor, l.red,   l.green, l.blue};
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(l.customGroup, 5);  // what a mode does not carry stays
    }
}

}  // namespace device_controllers_test
}  // namespace halvex::sdk
