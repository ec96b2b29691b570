/*
 * Holds the constant table of registered messages and the lookups on it: by group, bus member,
 * hook mode and message number. The table keeps names only; the numbers come from the platform at
 * run time and, for the program's own messages, are written through the row's pointer into the
 * global variables. MessagesOf() cuts a group out as one span, and the hook and game lookups are
 * built on it, so a group's rows must stay together.
 */
#include "app/registered_messages.h"

#include <algorithm>
#include <array>

#include "platform/registered_message.h"

namespace halvex::app {

uint32_t UWM_ACTIVATE_MSG = 0;
uint32_t UWM_UPDATE_PROGRESS_MSG = 0;
uint32_t UWM_LIGHT_OWNER_MSG = 0;
uint32_t UWM_LIGHT_CONTROL_MSG = 0;
uint32_t UWM_WORKTOOL_MSG = 0;

namespace {

using enum HookReceiver;
using enum MessageGroup;

constexpr RegisteredMessage ProgramRow(std::string_view name, std::string_view member, BusRole bus,
                                       uint32_t* number) {
    return {name, MessageGroup::Program, member, bus, number};
}
// The registered name doubles as the bus member. No number pointer is set, so gameMessageIndex()
// asks the platform for the number by name.
constexpr RegisteredMessage GameRow(std::string_view name) {
    return {name, Game, name, BusRole::Method};
}
constexpr RegisteredMessage HookRow(std::string_view name, int mode, bool keyboard,
                                    HookReceiver receiver) {
    return {name, Hook, {}, BusRole::None, nullptr, mode, keyboard, receiver};
}

// Grouped: each group's rows follow one another.
constexpr std::array<RegisteredMessage, 28> kMessages{{
    ProgramRow(kActivateMessageName, "UWM_ACTIVATE_MSG", BusRole::Method, &UWM_ACTIVATE_MSG),
    ProgramRow(kUpdateProgressMessageName, "UWM_UPDATE_PROGRESS_MSG", BusRole::Method,
               &UWM_UPDATE_PROGRESS_MSG),
    ProgramRow(kLightOwnerMessageName, "UWM_LIGHT_OWNER_MSG", BusRole::Signal,
               &UWM_LIGHT_OWNER_MSG),
    ProgramRow(kLightControlMessageName, "UWM_LIGHT_CONTROL_MSG", BusRole::Method,
               &UWM_LIGHT_CONTROL_MSG),
    ProgramRow(kWorkToolMessageName, "UWM_WORKTOOL_MSG", BusRole::Method, &UWM_WORKTOOL_MSG),
    GameRow(kGameMessageNames[0]),
    GameRow(kGameMessageNames[1]),
    GameRow(kGameMessageNames[2]),
    GameRow(kGameMessageNames[3]),
    HookRow("WM_HOOK_KEY_SINGLEKEY_MSG", 1, true, KeyCapture),
    HookRow("WM_HOOK_KEY_HITKEY_MSG", 2, true, None),
    HookRow("WM_HOOK_KEY_KBMACRO_MSG", 4, true, MacroAppend),
    HookRow("WM_HOOK_KEY_KBMACROPREVIOUS_MSG", 8, true, MacroInsertBefore),
    HookRow("WM_HOOK_KEY_KBMACROLATER_MSG", 16, true, MacroInsertAfter),
    HookRow("WM_HOOK_KEY_KBMACROSINGLE_MSG", 32, true, MacroReplace),
    HookRow("WM_HOOK_KEY_MSMACRO_MSG", 4, false, MacroAppend),
    HookRow("WM_HOOK_KEY_MSMACROPREVIOUS_MSG", 8, false, MacroInsertBefore),
    HookRow("WM_HOOK_KEY_MSMACROLATER_MSG", 16, false, MacroInsertAfter),
    HookRow("WM_HOOK_KEY_MSMACROSINGLE_MSG", 32, false, MacroReplace),
    HookRow("WM_HOOK_MOU_SINGLEKEY_MSG", 256, true, None),
    HookRow("WM_HOOK_MOU_HITKEY_MSG", 512, true, None),
    HookRow("WM_HOOK_MOU_KBMACRO_MSG", 1024, true, None),
    HookRow("WM_HOOK_MOU_MSMACRO_MSG", 0, false, None),
    HookRow("UWM_MOUSELBUTTONDOWN_USER_MSG", 0, false, None),
    HookRow("UWM_MOUSELBUTTONUP_USER_MSG", 0, false, None),
    HookRow("UWM_MOUSERBUTTONDOWN_USER_MSG", 0, false, None),
    HookRow("UWM_MOUSERBUTTONUP_USER_MSG", 0, false, None),
    HookRow("UWM_MOUSEMOVE_USER_MSG", 0, false, None),
}};

// A group is split when some row before the direct predecessor shares row i's group but the
// predecessor does not: in Program, Game, Program, row 2 matches row 0 but not row 1.
constexpr bool groupsFollowOneAnother() {
    for (size_t i = 1; i < kMessages.size(); ++i) {
        for (size_t j = 0; j + 1 < i; ++j) {
            if (kMessages[j].group == kMessages[i].group &&
                kMessages[i - 1].group != kMessages[i].group) {
                return false;
            }
        }
    }
    return true;
}
static_assert(groupsFollowOneAnother(), "a group's rows must follow one another");

}  // namespace

std::span<const RegisteredMessage> RegisteredMessageTable() {
    return kMessages;
}

// Runs from the first matching row to the next one that differs; for Game that is rows 5 to 8,
// counted from 0. A group without rows gives an empty span.
std::span<const RegisteredMessage> MessagesOf(MessageGroup group) {
    const auto same = [group](const RegisteredMessage& m) { return m.group == group; };
    const auto first = std::find_if(kMessages.begin(), kMessages.end(), same);
    const auto end = std::find_if_not(first, kMessages.end(), same);
    return {first, end};
}

// Hook rows have an empty member, so without the empty check an empty name would find the first of
// them. Signal rows are found too, so the caller must look at the role.
const RegisteredMessage* FindBusMember(std::string_view member) {
    for (const RegisteredMessage& m : kMessages) {
        if (!member.empty() && m.busMember == member) {
            return &m;
        }
    }
    return nullptr;
}

// The mode must match exactly: 4 gives the keyboard macro row or, for mouse events, the mouse one,
// while 12 gives nothing. Mode 0 finds nothing, although several rows carry it.
std::optional<HookMessage> HookMessageFor(int mode, bool keyboard) {
    for (const HookMessage& m : MessagesOf(Hook)) {
        if (m.mode == mode && mode != 0 && m.keyboard == keyboard) {
            return m;
        }
    }
    return std::nullopt;
}

// The index follows table order, so Game_Kill gives 2. Zero never matches, whatever numbers the
// names have.
int gameMessageIndex(uint32_t message) {
    const auto games = MessagesOf(Game);
    for (size_t i = 0; i < games.size(); ++i) {
        if (message != 0 && message == platform::registerWindowMessage(games[i].name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

uint32_t registerActivateMessage() {
    UWM_ACTIVATE_MSG = platform::registerWindowMessage(kActivateMessageName);
    return UWM_ACTIVATE_MSG;
}

void registerProgramMessages() {
    for (const RegisteredMessage& m : kMessages) {
        // Every row is registered, also those without a variable; the activation message goes
        // through again, and its variable is rewritten.
        const uint32_t number = platform::registerWindowMessage(m.name);
        if (m.number) {
            *m.number = number;
        }
    }
}

}  // namespace halvex::app
