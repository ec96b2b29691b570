/*
 * Translates the two style words into Qt window flags: the extended style picks the window type,
 * then each recognised bit adds its hints and other bits have no effect.
 */
#include "ui/skin/window_style.h"

namespace halvex::ui {

Qt::WindowFlags windowFlagsFor(uint32_t style, uint32_t exStyle) {
    Qt::WindowFlags flags = (exStyle & exstyle::kToolWindow) ? Qt::Tool : Qt::Window;
    if (style & style::kPopup) {
        flags |= Qt::FramelessWindowHint;
    }
    // This style is two bits and both must be set: 0x00400000 alone adds no title hint.
    if ((style & style::kCaption) == style::kCaption) {
        flags |= Qt::WindowTitleHint;
    }
    if (style & style::kSysMenu) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    if (style & style::kMinimizeBox) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    if (style & style::kMaximizeBox) {
        flags |= Qt::WindowMaximizeButtonHint;
    }
    if (exStyle & exstyle::kTopmost) {
        flags |= Qt::WindowStaysOnTopHint;
    }
    if (exStyle & exstyle::kNoActivate) {
        flags |= Qt::WindowDoesNotAcceptFocus;
    }
    return flags;
}

}  // namespace halvex::ui
