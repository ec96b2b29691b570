/*
 * Tells which lighting controls an effect offers, and which labels its two directions carry, from
 * a device type and the effect's position. The device type selects a table, the position selects a
 * row in it, and missing direction labels are filled in from the table's own pair. The tables are
 * constant, so lookups share no changing state.
 */
#include "profile/light_capabilities.h"

#include <array>
#include <span>

namespace halvex::profile {

namespace {

using namespace light_control;

constexpr uint16_t kParams = kColour | kSevenColour | kBrightness | kSpeed;  // C, 7, B, S
constexpr uint16_t kMovingParams = kParams | kDirection;                     // C, 7, B, S, D
// Carries kSpeedHidden in place of kSpeed, unlike the two sets above.
constexpr uint16_t kMusicParams =
    kColour | kSevenColour | kBrightness | kDirection | kMusic | kSpeedHidden;

constexpr std::string_view kRightToLeft = "light_set_right_to_left_text";
constexpr std::string_view kLeftToRight = "light_set_left_to_right_text";
constexpr std::string_view kDownToUp = "light_set_down_to_up_text";
constexpr std::string_view kUpToDown = "light_set_up_to_down_text";
constexpr std::string_view kClockwise = "light_set_clockwise_text";
constexpr std::string_view kAnticlockwise = "light_set_anticlockwise_text";
constexpr std::string_view kOutsideToInside = "light_set_outside_to_inside_text";
constexpr std::string_view kInsideToOutside = "light_set_inside_to_outside_text";

// A row without labels of its own takes its kind's pair when it has a direction.
using Row = EffectCapabilities;
// Labels left out stay empty, which effectCapabilities reads as a request for the pair of the
// kind. Give both labels or neither, since only the first is tested.
constexpr Row row(uint16_t controls, std::string_view first = {}, std::string_view second = {}) {
    return {controls, first, second};
}

// The index is the effect's position, so the empty rows at 0, 20 and 28 hold a place and cannot be
// removed without shifting what follows. Label order matters too: rows 11 and 21 use the same two
// labels in opposite order.
constexpr std::array<Row, 31> kKeyboardRows = {{
    /*  0 */ {},
    /*  1 */ row(kMovingParams),
    /*  2 */ row(kBrightness | kSpeed | kColourAreaDisabled),
    /*  3 */ row(kParams),
    /*  4 */ row(kMovingParams),
    /*  5 */ row(kMovingParams, kClockwise, kAnticlockwise),
    /*  6 */ row(kParams),
    /*  7 */ row(kParams),
    /*  8 */ row(kParams),
    /*  9 */ row(kBrightness | kSpeed | kColourAreaDisabled),
    /* 10 */ row(kParams),
    /* 11 */ row(kBrightness | kSpeed | kDirection, kDownToUp, kUpToDown),
    /* 12 */ row(kParams),
    /* 13 */ row(kParams),
    /* 14 */ row(kParams),
    /* 15 */ row(kColour | kSevenColour | kBrightness),
    /* 16 */ row(kBrightness | kSpeedHidden | kSubEffectList | kColourAreaDisabled),
    /* 17 */
    row(kBrightness | kDirection | kColourAreaDisabled, kOutsideToInside, kInsideToOutside),
    /* 18 */ row(kColour | kSevenColour | kBrightness),
    /* 19 */ row(kColour | kBrightness | kCustomColours | kSpeedHidden),
    /* 20 */ {},
    /* 21 */ row(kMovingParams, kUpToDown, kDownToUp),
    /* 22 */ row(kParams),
    /* 23 */ row(kParams),
    /* 24 */ row(kMovingParams, kClockwise, kAnticlockwise),
    /* 25 */ row(kParams),
    /* 26 */ row(kBrightness | kSpeed | kColourAreaDisabled),
    /* 27 */ row(kBrightness | kSpeed),
    /* 28 */ {},
    /* 29 */ row(kMusicParams),
    /* 30 */ row(kBrightness | kColourAreaDisabled),
}};

// Positions are counted separately for each kind: 0 is a full moving effect here but an empty row
// for the keyboard. No row names its own labels, so rows 0, 9 and 11 get the mouse's down-to-up
// pair.
constexpr std::array<Row, 12> kMouseRows = {{
    /*  0 */ row(kMovingParams),
    /*  1 */ row(kBrightness | kSpeed),
    /*  2 */ row(kParams),
    /*  3 */ row(kColour | kBrightness),
    /*  4 */ row(kParams),
    /*  5 */ {},
    /*  6 */ row(kParams),
    /*  7 */ row(kBrightness | kSpeed),
    /*  8 */ row(kBrightness | kSpeed),
    /*  9 */ row(kMovingParams),
    /* 10 */ {},
    /* 11 */ row(kMusicParams),
}};

// The mouse pad and the headset; from position 5 on nothing.
constexpr std::array<Row, 5> kPadRows = {{
    /* 0 */ row(kMovingParams),
    /* 1 */ row(kBrightness | kSpeed),
    /* 2 */ row(kParams),
    /* 3 */ row(kColour | kBrightness),
    /* 4 */ row(kParams),
}};

// Rows are viewed, not copied, so they must refer to arrays with static lifetime.
struct KindTable {
    std::span<const Row> rows;
    // Labels of a direction row that names none; empty where the panel leaves the skin's.
    std::string_view firstDirection;
    std::string_view secondDirection;
};

// Its empty span makes the range check fail for any position, so an unknown device type needs no
// special handling.
constexpr KindTable kNoTable{};

// The tables are static because a reference to one is returned and must outlive the call.
const KindTable& tableOf(int deviceType) {
    static constexpr KindTable kKeyboard{kKeyboardRows, kRightToLeft, kLeftToRight};
    static constexpr KindTable kMouse{kMouseRows, kDownToUp, kUpToDown};
    static constexpr KindTable kPad{kPadRows, {}, {}};
    switch (deviceType) {
        case light_kind::kKeyboard:
            return kKeyboard;
        case light_kind::kMouse:
            return kMouse;
        case light_kind::kMousePad:
        case light_kind::kHeadset:
            return kPad;
        default:
            return kNoTable;
    }
}

}  // namespace

EffectCapabilities effectCapabilities(int deviceType, int position) {
    const KindTable& table = tableOf(deviceType);
    // The result equals that of an empty row, so a caller cannot tell an unknown position from an
    // effect without controls. For a mouse pad this starts at position 5.
    if (position < 0 || static_cast<size_t>(position) >= table.rows.size()) {
        return {};
    }
    // A copy, so that labels can be filled in without touching the constant table.
    EffectCapabilities caps = table.rows[static_cast<size_t>(position)];
    // Keyboard position 1 has a direction but no labels and gets right-to-left and left-to-right;
    // position 5 keeps its clockwise pair. For the mouse pad and headset the pair is itself empty,
    // so the labels stay empty.
    if (caps.has(kDirection) && caps.firstDirection.empty()) {
        caps.firstDirection = table.firstDirection;
        caps.secondDirection = table.secondDirection;
    }
    return caps;
}

}  // namespace halvex::profile
