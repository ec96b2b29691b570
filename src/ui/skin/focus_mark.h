// Marks the control the keyboard moved the focus to: while it has the focus it carries the
// property "keyfocus" (true), which the style sheet draws, so a click or the window's own
// first focus shows no mark.
#pragma once

namespace halvex::ui {

inline constexpr char kKeyFocus[] = "keyfocus";

// Once per program; later calls do nothing.
void installFocusMark();

}  // namespace halvex::ui
