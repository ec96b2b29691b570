/*
 * Keeps one process-wide list of receivers and passes each broadcast to them in the order they
 * registered.
 */
#include "ui/skin/skin_change.h"

#include <algorithm>

namespace halvex::ui {

CSkinChangedBroadcaster& CSkinChangedBroadcaster::Instance() {
    static CSkinChangedBroadcaster broadcaster;
    return broadcaster;
}

void CSkinChangedBroadcaster::AddReceiver(ISkinChangedReceiver* receiver) {
    // A second registration is ignored, so a receiver gets each broadcast once.
    if (receiver && std::find(receivers_.begin(), receivers_.end(), receiver) == receivers_.end()) {
        receivers_.push_back(receiver);
    }
}

void CSkinChangedBroadcaster::RemoveReceiver(ISkinChangedReceiver* receiver) {
    // Removing a receiver that is not registered does nothing.
    std::erase(receivers_, receiver);
}

void CSkinChangedBroadcaster::Broadcast(const SkinChangedParam& param) {
    // A receiver may remove itself or others while it is called.
    const std::vector<ISkinChangedReceiver*> receivers = receivers_;
    for (ISkinChangedReceiver* receiver : receivers) {
        // Skips anyone removed by an earlier receiver in this round, whose pointer may no longer
        // be valid. Receivers added meanwhile wait for the next broadcast.
        if (std::find(receivers_.begin(), receivers_.end(), receiver) != receivers_.end()) {
            SkinChangedParam copy = param;
            receiver->Receive(copy);
        }
    }
}

}  // namespace halvex::ui
