/*
 * Passes calls from the session bus on to the main window as registered window messages. Each slot
 * only hands its own member name to deliver(), which finds the table row, checks the caller and
 * posts the row's message with both parameters unchanged. Broadcasting goes the other way, by
 * emitting the signal. A new method needs a slot, a table row and an introspection entry under the
 * same name.
 */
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

void ProgramBus::deliver(const char* member, qlonglong wParam, qlonglong lParam) {
    // The member names the row of the message table; the window gets the message it
    // registers.
    const RegisteredMessage* row = FindBusMember(member);
    // An unknown member, or one that the program only broadcasts, is dropped silently.
    if (!row || row->bus != BusRole::Method) {
        return;
    }
    // A copy, because a string_view need not end in a null character and the C string is needed
    // below.
    const std::string name(row->name);
    if (!admitCaller(*this, name.c_str())) {
        return;
    }
    trace::line(trace::Category::Ui,
                "bus: " + name + " " + std::to_string(wParam) + " " + std::to_string(lParam));
    ui::PostMessage(target_, platform::registerWindowMessage(row->name), wParam, lParam);
}

void ProgramBus::UWM_ACTIVATE_MSG(qlonglong wParam, qlonglong lParam) {
    deliver("UWM_ACTIVATE_MSG", wParam, lParam);
}

void ProgramBus::UWM_UPDATE_PROGRESS_MSG(qlonglong wParam, qlonglong lParam) {
    deliver("UWM_UPDATE_PROGRESS_MSG", wParam, lParam);
}

void ProgramBus::UWM_LIGHT_CONTROL_MSG(qlonglong wParam, qlonglong lParam) {
    deliver("UWM_LIGHT_CONTROL_MSG", wParam, lParam);
}

void ProgramBus::UWM_WORKTOOL_MSG(qlonglong wParam, qlonglong lParam) {
    deliver("UWM_WORKTOOL_MSG", wParam, lParam);
}

void ProgramBus::Game_Start(qlonglong wParam, qlonglong lParam) {
    deliver("Game_Start", wParam, lParam);
}

void ProgramBus::Game_End(qlonglong wParam, qlonglong lParam) {
    deliver("Game_End", wParam, lParam);
}

void ProgramBus::Game_Kill(qlonglong wParam, qlonglong lParam) {
    deliver("Game_Kill", wParam, lParam);
}

void ProgramBus::Game_Death(qlonglong wParam, qlonglong lParam) {
    deliver("Game_Death", wParam, lParam);
}

}  // namespace halvex::app
