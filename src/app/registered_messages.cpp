#include "app/registered_messages.h"

#include "platform/registered_message.h"

namespace halvex::app {

uint32_t UWM_ACTIVATE_MSG = 0;
uint32_t UWM_UPDATE_PROGRESS_MSG = 0;
uint32_t UWM_LIGHT_OWNER_MSG = 0;
uint32_t UWM_LIGHT_CONTROL_MSG = 0;
uint32_t UWM_WORKTOOL_MSG = 0;

int gameMessageIndex(uint32_t message) {
    for (int i = 0; i < 4; ++i) {
        if (message != 0 && message == platform::registerWindowMessage(kGameMessageNames[i])) {
            return i;
        }
    }
    return -1;
}

uint32_t registerActivateMessage() {
    UWM_ACTIVATE_MSG = platform::registerWindowMessage(kActivateMessageName);
    return UWM_ACTIVATE_MSG;
}

void registerProgramMessages() {
    UWM_UPDATE_PROGRESS_MSG = platform::registerWindowMessage(kUpdateProgressMessageName);
    UWM_LIGHT_OWNER_MSG = platform::registerWindowMessage(kLightOwnerMessageName);
    UWM_LIGHT_CONTROL_MSG = platform::registerWindowMessage(kLightControlMessageName);
    UWM_WORKTOOL_MSG = platform::registerWindowMessage(kWorkToolMessageName);
}

}  // namespace halvex::app
