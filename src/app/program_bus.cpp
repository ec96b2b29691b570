#include "app/program_bus.h"

#include "app/bus_caller.h"
#include "app/registered_messages.h"
#include "platform/registered_message.h"
#include "platform/trace.h"
#include "ui/skin/window_message.h"

namespace halvex::app {

ProgramBus::ProgramBus(QObject* parent) : QObject(parent) {}

void ProgramBus::broadcastLightOwner(qlonglong wParam, qlonglong lParam) {
    emit UWM_LIGHT_OWNER_MSG(wParam, lParam);
}

void ProgramBus::deliver(const char* messageName, qlonglong wParam, qlonglong lParam) {
    if (!admitCaller(*this, messageName)) {
        return;
    }
    trace::line(trace::Category::Ui, std::string("bus: ") + messageName + " " +
                                         std::to_string(wParam) + " " + std::to_string(lParam));
    ui::PostMessage(target_, platform::registerWindowMessage(messageName), wParam, lParam);
}

void ProgramBus::UWM_ACTIVATE_MSG(qlonglong wParam, qlonglong lParam) {
    deliver(kActivateMessageName, wParam, lParam);
}

void ProgramBus::UWM_UPDATE_PROGRESS_MSG(qlonglong wParam, qlonglong lParam) {
    deliver(kUpdateProgressMessageName, wParam, lParam);
}

void ProgramBus::UWM_LIGHT_CONTROL_MSG(qlonglong wParam, qlonglong lParam) {
    deliver(kLightControlMessageName, wParam, lParam);
}

void ProgramBus::UWM_WORKTOOL_MSG(qlonglong wParam, qlonglong lParam) {
    deliver(kWorkToolMessageName, wParam, lParam);
}

void ProgramBus::Game_Start(qlonglong wParam, qlonglong lParam) {
    deliver(kGameMessageNames[0], wParam, lParam);
}

void ProgramBus::Game_End(qlonglong wParam, qlonglong lParam) {
    deliver(kGameMessageNames[1], wParam, lParam);
}

void ProgramBus::Game_Kill(qlonglong wParam, qlonglong lParam) {
    deliver(kGameMessageNames[2], wParam, lParam);
}

void ProgramBus::Game_Death(qlonglong wParam, qlonglong lParam) {
    deliver(kGameMessageNames[3], wParam, lParam);
}

}  // namespace halvex::app
