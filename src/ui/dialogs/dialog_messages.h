// Messages the main window exchanges with its auxiliary windows.
#pragma once

#include <cstdint>

namespace halvex::ui {

// To the main window: apply language wParam. From it: the language changed (wParam 0),
// so the window resolves the texts it builds itself again.
inline constexpr uint32_t kMsgLanguageChanged = 3089;

}  // namespace halvex::ui
