// The registered window messages: one table of every message name the program registers,
// the bus member other programs know it by, and, for the input hook's messages, which hook
// mode sends it and who receives it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace halvex::app {

inline constexpr char kProductTitle[] = "Ulvaro Control X";

inline constexpr char kActivateMessageName[] = "Ulvaro Control X";
inline constexpr char kUpdateProgressMessageName[] = "{4695579F-999A-41d4-9FAF-EFFCE93EBF15}";
inline constexpr char kLightOwnerMessageName[] = "{4695579F-999A-41d4-9FAF-EFFCE93EBF16}";
inline constexpr char kLightControlMessageName[] = "{4695579F-999A-41d4-9FAF-EFFCE93EBF17}";
inline constexpr char kWorkToolMessageName[] = "{4695579F-999A-41d4-9FAF-EFFCE93EBF18}";
inline constexpr char kGameMessageNames[4][12] = {"Game_Start", "Game_End", "Game_Kill",
                                                  "Game_Death"};

// Set once on the user-interface thread during start-up, before any worker starts.
extern uint32_t UWM_ACTIVATE_MSG;
extern uint32_t UWM_UPDATE_PROGRESS_MSG;
extern uint32_t UWM_LIGHT_OWNER_MSG;
extern uint32_t UWM_LIGHT_CONTROL_MSG;
extern uint32_t UWM_WORKTOOL_MSG;

enum class MessageGroup {
    Program,  // exchanged with the program's other instances and tools
    Game,     // notices of the outside game-integration program
    Hook,     // what the input hook sees
};

// How other programs reach a message on the session bus.
enum class BusRole {
    None,    // not on the bus
    Method,  // they call it; it arrives as the message
    Signal,  // the program broadcasts it
};

enum class HookReceiver {
    None,         // sent, and ignored
    KeyCapture,   // the key-assignment panel of the selected device
    MacroAppend,  // the macro editor of the selected device, by recording mode
    MacroInsertBefore,
    MacroInsertAfter,
    MacroReplace,
};

struct RegisteredMessage {
    std::string_view name;  // the registered name
    MessageGroup group = MessageGroup::Program;
    std::string_view busMember;  // empty when not on the bus
    BusRole bus = BusRole::None;
    uint32_t* number = nullptr;  // where start-up keeps its number, when the program does
    // Hook messages only:
    int mode = 0;          // the hook mode that sends it; 0 for messages no hook sends
    bool keyboard = true;  // keyboard events (else mouse events)
    HookReceiver receiver = HookReceiver::None;
};
using HookMessage = RegisteredMessage;

std::span<const RegisteredMessage> RegisteredMessageTable();
// The rows of one group, in table order.
std::span<const RegisteredMessage> MessagesOf(MessageGroup group);
// The row a bus member stands for; none for members not on the bus.
const RegisteredMessage* FindBusMember(std::string_view member);

// The message the hook sends in `mode` for a keyboard or mouse event; none when that mode
// sends nothing for it.
std::optional<HookMessage> HookMessageFor(int mode, bool keyboard);

// Which of the four Game messages `message` is (0-3); -1 for any other message.
int gameMessageIndex(uint32_t message);

// Registers the activation message and returns its number.
uint32_t registerActivateMessage();
// Registers the other messages of the table: the four GUID-named ones first, in the order
// of their names above.
void registerProgramMessages();

}  // namespace halvex::app
