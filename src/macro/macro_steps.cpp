/*
 * Turns input into macro steps and steps back into caption keys. Mouse steps come from one packed
 * table whose row order is shared by the message lookup, the step builder, the caption search and
 * the menu items, so rows cannot be moved on their own. Keyboard steps come from the key code
 * table, whose first eight rows are the modifiers. No state is kept between calls.
 */
#include "macro/macro_steps.h"

#include <array>

#include "profile/key_codes.h"

namespace halvex::macro {

namespace {

using namespace mouse_message;

// Each button has its press row directly before its release row, and the menu items rely on that.
// In the packed byte 0x81 is down with type 1, and 0x04 is type 4 without down, which for a move
// means right.
constexpr std::array<MouseStepRow, kMouseStepRows> kMouseSteps{{
    {kLButtonDown, 0x01, 0x81, 0, "mouse_key_left"},
    {kLButtonUp, 0x01, 0x01, 0, "mouse_key_left"},
    {kRButtonDown, 0x02, 0x81, 0, "mouse_key_right"},
    {kRButtonUp, 0x02, 0x01, 0, "mouse_key_right"},
    {kMButtonDown, 0x04, 0x81, 0, "mouse_key_middle"},
    {kMButtonUp, 0x04, 0x01, 0, "mouse_key_middle"},
    {kXButtonDown, 0x10, 0x81, 2, "mouse_key_forward"},
    {kXButtonUp, 0x10, 0x01, 2, "mouse_key_forward"},
    {kXButtonDown, 0x08, 0x81, 1, "mouse_key_back"},
    {kXButtonUp, 0x08, 0x01, 1, "mouse_key_back"},
    {0, 0, 0x84, 0, "mouse_move_to_left_text"},
    {0, 0, 0x04, 0, "mouse_move_to_right_text"},
    {0, 0, 0x85, 0, "mouse_move_to_up_text"},
    {0, 0, 0x05, 0, "mouse_move_to_down_text"},
    {kWheel, 0, 0, 0, "mouse_cursor_text"},
}};

constexpr int kModifierRows = 8;
constexpr int kKeyRowsEnd = 114;  // rows 8-113 are the keys other than modifiers

struct MenuButton {
    std::string_view prefix;
    int row;  // the press row; the release is the next one
};
constexpr std::array<MenuButton, 5> kMenuButtons{
    {{"left", 0}, {"right", 2}, {"middle", 4}, {"forward", 6}, {"back", 8}}};

}  // namespace

std::span<const MouseStepRow> MouseStepTable() {
    return kMouseSteps;
}

// Stopping before the move rows keeps message 0 from matching them. Rows with xButton 0 ignore the
// argument; for the X-button messages it decides: kXButtonDown with 1 gives row 8, with 2 row 6,
// with 3 no row.
int MouseStepRowOf(uint16_t message, int xButton) {
    for (int row = 0; row < kFirstMoveRow; ++row) {
        const MouseStepRow& r = kMouseSteps[static_cast<size_t>(row)];
        if (r.message == message && (r.xButton == 0 || r.xButton == xButton)) {
            return row;
        }
    }
    return -1;
}

MacroEvent StepOfMouseRow(int row, uint16_t delay) {
    // The closing wheel row is refused like a row out of range. The caller gets a default step,
    // not an error.
    if (row < 0 || row >= kMouseStepRows - 1) {
        return {};
    }
    const MouseStepRow& r = kMouseSteps[static_cast<size_t>(row)];
    // 0x85 splits into down and type 5. Move rows have button bit 0, so their step has distance 0.
    return {(r.packed & 0x80) != 0, r.buttonBit, static_cast<uint8_t>(r.packed & 0x7F), delay};
}

std::optional<MacroEvent> StepOfKeyRow(int row, bool down, uint16_t delay) {
    if (row < 0 || row >= profile::kCapturableKeyRows) {
        return std::nullopt;
    }
    const profile::KeyCodeRow& key = profile::KeyCodeTable()[static_cast<size_t>(row)];
    // The row number is not consulted: a zero in param2 is what marks a modifier, whose bit is
    // then in param1.
    if (key.code.param2 != 0) {
        return MacroEvent{down, key.code.param2, step_type::kKey, delay};
    }
    return MacroEvent{down, key.code.param1, step_type::kModifier, delay};
}

MacroEvent MoveStep(MoveDirection direction, int distance, uint16_t delay) {
    // The direction lives in the down flag, not in the sign. A distance of 300 is stored as 44,
    // and -1 as 255.
    const auto bits = static_cast<uint8_t>(distance & 0xFF);
    switch (direction) {
        case MoveDirection::Left:
            return {true, bits, step_type::kMoveHorizontal, delay};
        case MoveDirection::Right:
            return {false, bits, step_type::kMoveHorizontal, delay};
        case MoveDirection::Up:
            return {true, bits, step_type::kMoveVertical, delay};
        case MoveDirection::Down:
        default:
            return {false, bits, step_type::kMoveVertical, delay};
    }
}

bool IsMouseStep(const MacroEvent& step) {
    return step.type >= 1 && step.type <= 5;
}

bool IsMoveStep(const MacroEvent& step) {
    return step.type == step_type::kMoveHorizontal || step.type == step_type::kMoveVertical;
}

std::string_view StepNameKey(const MacroEvent& step) {
    const auto keys = profile::KeyCodeTable();
    switch (step.type) {
        case step_type::kKey:
            for (int row = kModifierRows; row < kKeyRowsEnd; ++row) {
                const profile::KeyCodeRow& key = keys[static_cast<size_t>(row)];
                // The type and param1 are checked too, so that a row of another kind with the same
                // param2 does not supply the caption.
                if (key.code.type == profile::key_type::kKeyboard && key.code.param1 == 0 &&
                    key.code.param2 == step.button) {
                    return key.name;
                }
            }
            return {};
        case step_type::kModifier:
            for (int row = 0; row < kModifierRows; ++row) {
                if (keys[static_cast<size_t>(row)].code.param1 == step.button) {
                    return keys[static_cast<size_t>(row)].name;
                }
            }
            return {};
        case step_type::kMouseButton:
            for (int row = 0; row < kFirstMoveRow; ++row) {
                // Press and release rows share bit and name, so the press row, found first, serves
                // both.
                if (kMouseSteps[static_cast<size_t>(row)].buttonBit == step.button) {
                    return kMouseSteps[static_cast<size_t>(row)].name;
                }
            }
            return {};
        case step_type::kMoveHorizontal:
        case step_type::kMoveVertical: {
            // The caption depends on the direction, so the packed form is rebuilt: type 4 with
            // down gives 0x84, the row for a move to the left. The distance plays no part.
            const auto packed = static_cast<uint8_t>(step.type | (step.down ? 0x80 : 0));
            for (int row = kFirstMoveRow; row < kMouseStepRows - 1; ++row) {
                if (kMouseSteps[static_cast<size_t>(row)].packed == packed) {
                    return kMouseSteps[static_cast<size_t>(row)].name;
                }
            }
            return {};
        }
        default:
            return {};
    }
}

std::vector<MacroEvent> MenuButtonSteps(std::string_view item, uint16_t delay) {
    for (const MenuButton& button : kMenuButtons) {
        // The size test comes first because it keeps the index of the underscore inside the
        // string. It also asks for at least one character after it: "left_" has 5 characters, not
        // more than 4 + 1, and is skipped.
        if (item.size() <= button.prefix.size() + 1 || !item.starts_with(button.prefix) ||
            item[button.prefix.size()] != '_') {
            continue;
        }
        const std::string_view action = item.substr(button.prefix.size() + 1);
        if (action == "down") {
            return {StepOfMouseRow(button.row, delay)};
        }
        if (action == "up") {
            return {StepOfMouseRow(button.row + 1, delay)};
        }
        if (action == "click") {
            // Both steps carry the full delay: a click with delay 50 holds 50 twice.
            return {StepOfMouseRow(button.row, delay), StepOfMouseRow(button.row + 1, delay)};
        }
    }
    return {};
}

}  // namespace halvex::macro
