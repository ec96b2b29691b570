// The hook messages: which hook mode sends which message for keyboard and mouse events and
// who receives it. One table, shared by the hook and the main window's dispatch.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace halvex::app {

enum class HookReceiver {
    None,         // sent, and ignored
    KeyCapture,   // the key-assignment panel of the selected device
    MacroAppend,  // the macro editor of the selected device, by recording mode
    MacroInsertBefore,
    MacroInsertAfter,
    MacroReplace,
};

struct HookMessage {
    std::string_view name;
    int mode = 0;          // the hook mode that sends it; 0 for messages no hook sends
    bool keyboard = true;  // keyboard events (else mouse events)
    HookReceiver receiver = HookReceiver::None;
};

std::span<const HookMessage> HookMessageTable();
// The message the hook sends in `mode` for a keyboard or mouse event; none when that mode
// sends nothing for it.
std::optional<HookMessage> HookMessageFor(int mode, bool keyboard);

}  // namespace halvex::app
