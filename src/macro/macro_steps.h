// How macro steps are made and named: keyboard steps from the rows of the key code table,
// mouse steps from the mouse step table (Windows mouse messages, button bits, packed codes
// and the language keys of their captions).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "macro/macro_model.h"

namespace halvex::macro {

// The Windows mouse messages the input hook reports.
namespace mouse_message {
inline constexpr uint16_t kLButtonDown = 0x0201;
inline constexpr uint16_t kLButtonUp = 0x0202;
inline constexpr uint16_t kRButtonDown = 0x0204;
inline constexpr uint16_t kRButtonUp = 0x0205;
inline constexpr uint16_t kMButtonDown = 0x0207;
inline constexpr uint16_t kMButtonUp = 0x0208;
inline constexpr uint16_t kWheel = 0x020A;
inline constexpr uint16_t kXButtonDown = 0x020B;
inline constexpr uint16_t kXButtonUp = 0x020C;
}  // namespace mouse_message

// A row of the mouse step table. Rows 0-9 are buttons (press and release), 10-13 pointer
// moves, row 14 closes the table and no step refers to it.
struct MouseStepRow {
    uint16_t message = 0;   // 0 for the moves, which no message reports
    uint8_t buttonBit = 0;  // 0x01 left, 0x02 right, 0x04 middle, 0x08 back, 0x10 forward
    uint8_t packed = 0;     // bit 7 "down", bits 0-6 the step's Type
    uint8_t xButton = 0;    // for X-button messages: 1 back, 2 forward
    std::string_view name;  // language key of the caption
};
inline constexpr int kMouseStepRows = 15;
inline constexpr int kFirstMoveRow = 10;
std::span<const MouseStepRow> MouseStepTable();

// The button row (0-9) of a reported mouse message; -1 for other messages and for X-button
// messages with another button number.
int MouseStepRowOf(uint16_t message, int xButton);
// The step of mouse step table row 0-13.
MacroEvent StepOfMouseRow(int row, uint16_t delay = 0);
// The step of a capturable key (key code table rows 0-112): Type 10 with the key's usage, or
// Type 9 with the modifier bit for rows 0-7. None for other rows.
std::optional<MacroEvent> StepOfKeyRow(int row, bool down, uint16_t delay = 0);

enum class MoveDirection { Left, Right, Up, Down };
// A pointer move keeps the low 8 bits of the distance.
MacroEvent MoveStep(MoveDirection direction, int distance, uint16_t delay = 0);

bool IsMouseStep(const MacroEvent& step);  // types 1-5
bool IsMoveStep(const MacroEvent& step);   // types 4 and 5

// The language key of a step's caption: the key table row of a key or modifier step, the
// mouse step table row of a button or move step; empty for types 2 and 3 and anything
// that matches no row.
std::string_view StepNameKey(const MacroEvent& step);

// The steps of a context-menu item that inserts a mouse button ("left_down", "back_up",
// "right_click", ...): one step, or press then release for "_click"; none for other names.
std::vector<MacroEvent> MenuButtonSteps(std::string_view item, uint16_t delay);

}  // namespace halvex::macro
