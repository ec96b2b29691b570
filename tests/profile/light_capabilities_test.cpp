// Which lighting controls each effect position of each device kind uses.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "profile/light_capabilities.h"

namespace halvex::profile {
namespace {

namespace lc = light_control;

constexpr uint16_t Co = lc::kColour;
constexpr uint16_t S7 = lc::kSevenColour;
constexpr uint16_t B = lc::kBrightness;
constexpr uint16_t S = lc::kSpeed;
constexpr uint16_t D = lc::kDirection;
constexpr uint16_t kAreaOff = lc::kColourAreaDisabled;
constexpr uint16_t kNoSpeed = lc::kSpeedHidden;

constexpr std::string_view kRightToLeft = "light_set_right_to_left_text";
constexpr std::string_view kLeftToRight = "light_set_left_to_right_text";
constexpr std::string_view kDownToUp = "light_set_down_to_up_text";
constexpr std::string_view kUpToDown = "light_set_up_to_down_text";
constexpr std::string_view kClockwise = "light_set_clockwise_text";
constexpr std::string_view kAnticlockwise = "light_set_anticlockwise_text";

EffectCapabilities caps(uint16_t controls, std::string_view first = {},
                        std::string_view second = {}) {
    return {controls, first, second};
}

struct Case {
    int type;
    std::vector<int> positions;
    EffectCapabilities expected;
};

std::string describe(const EffectCapabilities& caps) {
    return "controls " + std::to_string(caps.controls) + " labels \"" +
           std::string(caps.firstDirection) + "\" / \"" + std::string(caps.secondDirection) + "\"";
}

void check(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        for (int position : c.positions) {
            const EffectCapabilities got = effectCapabilities(c.type, position);
            EXPECT_EQ(got, c.expected) << "type " << c.type << " position " << position << ": got "
                                       << describe(got) << ", expected " << describe(c.expected);
        }
    }
}

TEST(LightCapabilities, KeyboardEveryPositionAndPastTheEnd) {
    check({
        {1, {0, 20, 28, 31, 32, 100, 255, -1}, {}},
        {1, {1, 4}, caps(Co | S7 | B | S | D, kRightToLeft, kLeftToRight)},
        {1, {2, 9, 26}, caps(B | S | kAreaOff)},
        {1, {3, 6, 7, 8, 10, 12, 13, 14, 22, 23, 25}, caps(Co | S7 | B | S)},
        {1, {5, 24}, caps(Co | S7 | B | S | D, kClockwise, kAnticlockwise)},
        {1, {11}, caps(B | S | D, kDownToUp, kUpToDown)},
        {1, {15, 18}, caps(Co | S7 | B)},
        {1, {16}, caps(B | kNoSpeed | lc::kSubEffectList | kAreaOff)},
        {1,
         {17},
         caps(B | D | kAreaOff, "light_set_outside_to_inside_text",
              "light_set_inside_to_outside_text")},
        // The custom colours: colour and brightness, never the seven-colour option.
        {1, {19}, caps(Co | B | lc::kCustomColours | kNoSpeed)},
        // Its labels are the other way round from position 11's.
        {1, {21}, caps(Co | S7 | B | S | D, kUpToDown, kDownToUp)},
        {1, {27}, caps(B | S)},
        {1, {29}, caps(Co | S7 | B | D | lc::kMusic | kNoSpeed, kRightToLeft, kLeftToRight)},
        {1, {30}, caps(B | kAreaOff)},
    });
}

TEST(LightCapabilities, MouseEveryPositionAndPastTheEnd) {
    check({
        {2, {0, 9}, caps(Co | S7 | B | S | D, kDownToUp, kUpToDown)},
        {2, {1, 7, 8}, caps(B | S)},
        {2, {2, 4, 6}, caps(Co | S7 | B | S)},
        {2, {3}, caps(Co | B)},
        {2, {5, 10, 12, 13, 29, 255, -1}, {}},
        // The music effect as on the keyboard, with the mouse's labels.
        {2, {11}, caps(Co | S7 | B | D | lc::kMusic | kNoSpeed, kDownToUp, kUpToDown)},
    });
}

TEST(LightCapabilities, MousePadAndHeadsetShareOneTable) {
    for (int type : {3, 7}) {
        SCOPED_TRACE(type);
        check({
            // No label pair of their own: the panel keeps the skin's labels.
            {type, {0}, caps(Co | S7 | B | S | D)},
            {type, {1}, caps(B | S)},
            {type, {2, 4}, caps(Co | S7 | B | S)},
            {type, {3}, caps(Co | B)},
            {type, {5, 6, 7, 8, 11, 255, -1}, {}},
        });
    }
}

TEST(LightCapabilities, TypesWithoutATableGiveNothing) {
    // The receiver codes 6 (mouse) and 9 (keyboard) have no table: a device object that
    // hands the panel its receiver code gets no layout, as for an unknown code.
    for (int type : {6, 9, 0, 4, 5, 8, -1, 257}) {
        SCOPED_TRACE(type);
        check({{type, {0, 1, 3, 11, 19, 29}, {}}});
    }
}

}  // namespace
}  // namespace halvex::profile
