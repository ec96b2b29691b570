/*
 * Answers a device connection's callbacks by reading the information block after a delay and the
 * status on request, with a generation counter that cancels a delayed read once the link closes or
 * a newer one is scheduled.
 */
#include "app/stand_in_device.h"

#include <QTimer>

#include "platform/trace.h"

namespace halvex::app {

StandInDevice::StandInDevice(int kindRow, QObject* parent)
    : QObject(parent), connection_(kindRow, *this) {}

StandInDevice::~StandInDevice() {
    // The reader threads call into this object.
    connection_.stopNotificationThreads();
}

void StandInDevice::linkClosed() {
    ++syncGeneration_;
    emit synchronisedChanged();
}

// The timer keeps the number it was started with and acts only if that is still current. Example:
// a start takes 1, linkClosed() raises the counter to 2, and the timer holding 1 does nothing.
void StandInDevice::startFirstSyncTimer(std::chrono::milliseconds delay) {
    const int generation = ++syncGeneration_;
    QTimer::singleShot(static_cast<int>(delay.count()), this, [this, generation] {
        if (generation == syncGeneration_) {
            firstSync();
        }
    });
}

void StandInDevice::firstSync() {
    auto& link = connection_.commandLink();
    if (!link.isOpen()) {
        return;
    }
    const int result = link.ReadDeviceInfo(info_);
    trace::line(trace::Category::Device, "first synchronisation of kind " +
                                             std::to_string(connection_.kindRow()) + ": " +
                                             std::to_string(result));
    connection_.setSynchronised(true);
    emit synchronisedChanged();
    if (connection_.receiverMode()) {
        emit reachableChanged(result == link::kLinkOk);
    }
}

void StandInDevice::readStatus() {
    auto& link = connection_.commandLink();
    if (link.isOpen()) {
        link.ReadStatus(0, status_);
    }
}

}  // namespace halvex::app
