/*
 * A fixed table maps a hook mode and the kind of input to a message and its receiver, and
 * HookMessageFor searches it from the top.
 */
#include "app/hook_messages.h"

#include <array>

namespace halvex::app {

namespace {

using enum HookReceiver;

// Modes 4 to 32 appear twice, once for keys and once for mouse buttons. A non-zero mode and its
// keyboard flag must stay unique together, since the search returns the first match.
constexpr std::array<HookMessage, 19> kMessages{{
    {"WM_HOOK_KEY_SINGLEKEY_MSG", 1, true, KeyCapture},
    {"WM_HOOK_KEY_HITKEY_MSG", 2, true, None},
    {"WM_HOOK_KEY_KBMACRO_MSG", 4, true, MacroAppend},
    {"WM_HOOK_KEY_KBMACROPREVIOUS_MSG", 8, true, MacroInsertBefore},
    {"WM_HOOK_KEY_KBMACROLATER_MSG", 16, true, MacroInsertAfter},
    {"WM_HOOK_KEY_KBMACROSINGLE_MSG", 32, true, MacroReplace},
    {"WM_HOOK_KEY_MSMACRO_MSG", 4, false, MacroAppend},
    {"WM_HOOK_KEY_MSMACROPREVIOUS_MSG", 8, false, MacroInsertBefore},
    {"WM_HOOK_KEY_MSMACROLATER_MSG", 16, false, MacroInsertAfter},
    {"WM_HOOK_KEY_MSMACROSINGLE_MSG", 32, false, MacroReplace},
    {"WM_HOOK_MOU_SINGLEKEY_MSG", 256, true, None},
    {"WM_HOOK_MOU_HITKEY_MSG", 512, true, None},
    {"WM_HOOK_MOU_KBMACRO_MSG", 1024, true, None},
    {"WM_HOOK_MOU_MSMACRO_MSG", 0, false, None},
    {"UWM_MOUSELBUTTONDOWN_USER_MSG", 0, false, None},
    {"UWM_MOUSELBUTTONUP_USER_MSG", 0, false, None},
    {"UWM_MOUSERBUTTONDOWN_USER_MSG", 0, false, None},
    {"UWM_MOUSERBUTTONUP_USER_MSG", 0, false, None},
    {"UWM_MOUSEMOVE_USER_MSG", 0, false, None},
}};

}  // namespace

std::span<const HookMessage> HookMessageTable() {
    return kMessages;
}

std::optional<HookMessage> HookMessageFor(int mode, bool keyboard) {
    for (const HookMessage& m : kMessages) {
        // Without the test for 0, mouse input in mode 0 would match the first row that no hook
        // sends.
        if (m.mode == mode && mode != 0 && m.keyboard == keyboard) {
            return m;
        }
    }
    return std::nullopt;
}

}  // namespace halvex::app
