// The program-wide registered window messages and the names other programs know them by.
#pragma once

#include <cstdint>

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

// Which of the four Game messages `message` is (0-3); -1 for any other message.
int gameMessageIndex(uint32_t message);

// Registers the activation message and returns its number.
uint32_t registerActivateMessage();
// Registers the four GUID-named messages, in the order of their names above.
void registerProgramMessages();

}  // namespace halvex::app
