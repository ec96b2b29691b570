// Window style bits as the program's windows are described, mapped onto Qt's flags.
#pragma once

#include <Qt>
#include <cstdint>

namespace halvex::ui {

namespace style {
inline constexpr uint32_t kPopup = 0x80000000;
inline constexpr uint32_t kVisible = 0x10000000;
inline constexpr uint32_t kClipSiblings = 0x04000000;
inline constexpr uint32_t kClipChildren = 0x02000000;
inline constexpr uint32_t kCaption = 0x00C00000;
inline constexpr uint32_t kSysMenu = 0x00080000;
inline constexpr uint32_t kMinimizeBox = 0x00020000;
inline constexpr uint32_t kMaximizeBox = 0x00010000;
}  // namespace style

namespace exstyle {
inline constexpr uint32_t kTopmost = 0x00000008;
inline constexpr uint32_t kToolWindow = 0x00000080;
inline constexpr uint32_t kNoActivate = 0x08000000;
}  // namespace exstyle

// Skinned windows draw their own caption, so a popup is a frameless top-level window;
// the caption, system-menu and box bits become the matching hints for the window
// manager; a tool window stays off the task bar; clipping bits have no Qt meaning.
Qt::WindowFlags windowFlagsFor(uint32_t style, uint32_t exStyle);
// Shown by Create itself.
inline bool visibleOnCreate(uint32_t style) {
    return (style & style::kVisible) != 0;
}
// Shown without taking the focus.
inline bool noActivate(uint32_t exStyle) {
    return (exStyle & exstyle::kNoActivate) != 0;
}

}  // namespace halvex::ui
