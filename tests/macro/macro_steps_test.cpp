// The step tables: keyboard steps from key-table rows, the mouse step table, captions and
// the context menu's button steps.
#include "macro/macro_steps.h"

#include <gtest/gtest.h>

#include <string>

#include "profile/key_codes.h"

namespace halvex::macro {
namespace {

using namespace mouse_message;

// Fields go in MacroEvent's own order: down, button, type, delay. The delay defaults to 0, so an
// expectation that leaves it out also requires a delay of zero.
MacroEvent Step(bool down, uint8_t button, uint8_t type, uint16_t delay = 0) {
    return {down, button, type, delay};
}

TEST(MouseStepTable, RowsAsTheRecorderAndThePackedFormUseThem) {
    struct Row {
        uint16_t message;
        uint8_t bit, packed, xButton;
        std::string_view name;
    };
    // Rows come in pairs, the press on the even index and the release after it. Both packed bytes
    // of a pair hold the same type, and the press adds 0x80: 0x81 and 0x01 for a button, 0x84 and
    // 0x04 for a sideways move. The X buttons share their two messages, so only the xButton column
    // tells forward from back. The last row stands alone, with a message and a name but no bit or
    // packed byte.
    const Row expected[kMouseStepRows] = {
        {0x0201, 0x01, 0x81, 0, "mouse_key_left"},    {0x0202, 0x01, 0x01, 0, "mouse_key_left"},
        {0x0204, 0x02, 0x81, 0, "mouse_key_right"},   {0x0205, 0x02, 0x01, 0, "mouse_key_right"},
        {0x0207, 0x04, 0x81, 0, "mouse_key_middle"},  {0x0208, 0x04, 0x01, 0, "mouse_key_middle"},
        {0x020B, 0x10, 0x81, 2, "mouse_key_forward"}, {0x020C, 0x10, 0x01, 2, "mouse_key_forward"},
        {0x020B, 0x08, 0x81, 1, "mouse_key_back"},    {0x020C, 0x08, 0x01, 1, "mouse_key_back"},
        {0, 0, 0x84, 0, "mouse_move_to_left_text"},   {0, 0, 0x04, 0, "mouse_move_to_right_text"},
        {0, 0, 0x85, 0, "mouse_move_to_up_text"},     {0, 0, 0x05, 0, "mouse_move_to_down_text"},
        {0x020A, 0, 0, 0, "mouse_cursor_text"},
    };
    const auto table = MouseStepTable();
    // This has to stop the test on a mismatch, because the loop below runs to the table's size and
    // would read past expected if the table were longer.
    ASSERT_EQ(table.size(), static_cast<size_t>(kMouseStepRows));
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[i].message, expected[i].message);
        EXPECT_EQ(table[i].buttonBit, expected[i].bit);
        EXPECT_EQ(table[i].packed, expected[i].packed);
        EXPECT_EQ(table[i].xButton, expected[i].xButton);
        EXPECT_EQ(table[i].name, expected[i].name);
    }
}

TEST(MouseStepTable, MessagesFindTheirRows) {
    struct Case {
        uint16_t message;
        int xButton;
        int row;
        MacroEvent step;
    };
    const Case cases[] = {
        {kLButtonDown, 0, 0, Step(true, 0x01, 1)},
        {kLButtonUp, 0, 1, Step(false, 0x01, 1)},
        {kRButtonUp, 0, 3, Step(false, 0x02, 1)},
        {kMButtonDown, 0, 4, Step(true, 0x04, 1)},
        // X button 2 is forward, X button 1 back.
        {kXButtonDown, 2, 6, Step(true, 0x10, 1)},
        {kXButtonUp, 2, 7, Step(false, 0x10, 1)},
        {kXButtonDown, 1, 8, Step(true, 0x08, 1)},
        {kXButtonUp, 1, 9, Step(false, 0x08, 1)},
        // Other X buttons, the wheel and moves record nothing.
        {kXButtonDown, 3, -1, {}},
        {kXButtonDown, 0, -1, {}},
        {kWheel, 0, -1, {}},
        {0x0200, 0, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.message << " x" << c.xButton);
        EXPECT_EQ(MouseStepRowOf(c.message, c.xButton), c.row);
        if (c.row >= 0) {
            EXPECT_EQ(StepOfMouseRow(c.row, 7),
                      MacroEvent(c.step.down, c.step.button, c.step.type, 7));
        }
    }
}

TEST(StepNames, CaptionsOfEveryKindOfStep) {
    struct Case {
        MacroEvent step;
        std::string_view name;
    };
    const Case cases[] = {
        {Step(true, 0x04, 10), "keyboard_key_A"},
        {Step(false, 0x28, 10), "keyboard_key_Enter"},
        {Step(true, 0x58, 10), "keyboard_key_Num Enter"},
        {Step(true, 0x32, 10), "keyboard_key_K42"},
        {Step(true, 0x01, 9), "keyboard_key_LCtrl"},
        {Step(false, 0x40, 9), "keyboard_key_RAlt"},
        {Step(true, 0x80, 9), "keyboard_key_RWin"},
        {Step(true, 0x02, 1), "mouse_key_right"},
        {Step(false, 0x10, 1), "mouse_key_forward"},
        {Step(true, 0x08, 1), "mouse_key_back"},
        {Step(true, 20, 4), "mouse_move_to_left_text"},
        {Step(false, 20, 4), "mouse_move_to_right_text"},
        {Step(true, 3, 5), "mouse_move_to_up_text"},
        {Step(false, 3, 5), "mouse_move_to_down_text"},
        // No caption: types 2 and 3, usages and bits no row has.
        {Step(true, 1, 2), ""},
        {Step(true, 1, 3), ""},
        {Step(true, 0x00, 10), ""},
        {Step(true, 0xA5, 10), ""},
        {Step(true, 0x03, 9), ""},
        {Step(true, 0x20, 1), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "type " << int{c.step.type} << " button " << int{c.step.button});
        EXPECT_EQ(StepNameKey(c.step), c.name);
    }
}

// Goes from row to step and back to a caption. The first eight rows are modifiers and become type
// 9 steps, the rest type 10. A row whose usage or bit also belonged to an earlier row with another
// name would fail here.
TEST(StepNames, EveryCapturableKeyMakesAStepNamedAfterItsRow) {
    const auto keys = profile::KeyCodeTable();
    for (int row = 0; row < profile::kCapturableKeyRows; ++row) {
        SCOPED_TRACE(std::string(keys[static_cast<size_t>(row)].name));
        const auto step = StepOfKeyRow(row, true, 5);
        // Stops the test before the empty optional would be dereferenced below.
        ASSERT_TRUE(step.has_value());
        EXPECT_EQ(step->type, row < 8 ? step_type::kModifier : step_type::kKey);
        EXPECT_TRUE(step->down);
        EXPECT_EQ(step->delay, 5);
        EXPECT_EQ(StepNameKey(*step), keys[static_cast<size_t>(row)].name);
    }
    // Valid rows run from 0 to kCapturableKeyRows - 1, so this is the first index refused above
    // them and -1 the first below.
    EXPECT_FALSE(StepOfKeyRow(profile::kCapturableKeyRows, true).has_value());
    EXPECT_FALSE(StepOfKeyRow(-1, true).has_value());
}

// A move stores its distance in the one-byte button field, with down set for left and up. 255 is
// the largest distance that survives whole; 300 wraps to 300 - 256 = 44.
TEST(StepNames, MovesKeepTheLowByteOfTheDistance) {
    EXPECT_EQ(MoveStep(MoveDirection::Left, 20), Step(true, 20, 4));
    EXPECT_EQ(MoveStep(MoveDirection::Right, 300), Step(false, 44, 4));
    EXPECT_EQ(MoveStep(MoveDirection::Up, 255, 9), Step(true, 255, 5, 9));
    EXPECT_EQ(MoveStep(MoveDirection::Down, 0), Step(false, 0, 5));
    // The packed form carries the direction in bit 7 of the type byte.
    EXPECT_EQ(PackEvent(MoveStep(MoveDirection::Left, 20))[2], 0x84);
}

// An item is a button name, an underscore and an action. "down" and "up" give one step, "click" a
// press followed by a release, each with the delay passed in. An item with a missing or unknown
// action gives an empty list, so the caller can tell it from a button item.
TEST(MenuSteps, ButtonItemsOfTheContextMenu) {
    struct Case {
        std::string_view item;
        std::vector<MacroEvent> steps;
    };
    const Case cases[] = {
        {"left_down", {Step(true, 0x01, 1, 50)}},
        {"left_up", {Step(false, 0x01, 1, 50)}},
        {"middle_click", {Step(true, 0x04, 1, 50), Step(false, 0x04, 1, 50)}},
        {"right_click", {Step(true, 0x02, 1, 50), Step(false, 0x02, 1, 50)}},
        {"forward_up", {Step(false, 0x10, 1, 50)}},
        {"back_click", {Step(true, 0x08, 1, 50), Step(false, 0x08, 1, 50)}},
        {"left", {}},
        {"left_", {}},
        {"left_double", {}},
        {"redio_later_record_time", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MenuButtonSteps(c.item, 50), c.steps) << c.item;
    }
}

}  // namespace
}  // namespace halvex::macro
