#include "app/stand_in_device.h"

#include <QTimer>
#include <memory>

#include "platform/trace.h"

namespace halvex::app {

StandInDevice::StandInDevice(int kindRow, QObject* parent)
    : QObject(parent), connection_(kindRow, *this) {}

StandInDevice::~StandInDevice() {
    // The reader threads and the worker call into this object.
    connection_.stopNotificationThreads();
    connection_.stopTransfers();
}

void StandInDevice::deliver(std::function<void()> task) {
    mailbox_.post(std::move(task));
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
    if (!connection_.isOpen()) {
        return;
    }
    const int generation = syncGeneration_;
    auto info = std::make_shared<std::array<uint8_t, link::kDeviceInfoSize>>(info_);
    connection_.transfer(
        {}, [info](link::CDeviceLink& l, std::stop_token) { return l.ReadDeviceInfo(*info); },
        [this, info, generation](int result) {
            if (generation != syncGeneration_ || !connection_.isOpen()) {
                return;
            }
            info_ = *info;
            trace::line(trace::Category::Device, "first synchronisation of kind " +
                                                     std::to_string(connection_.kindRow()) + ": " +
                                                     std::to_string(result));
            connection_.setSynchronised(true);
            emit synchronisedChanged();
            if (connection_.receiverMode()) {
                emit reachableChanged(result == link::kLinkOk);
            }
        });
}

void StandInDevice::readStatus() {
    if (!connection_.isOpen()) {
        return;
    }
    auto status = std::make_shared<std::array<uint8_t, 6>>(status_);
    connection_.transfer(
        {}, [status](link::CDeviceLink& l, std::stop_token) { return l.ReadStatus(0, *status); },
        [this, status](int) { status_ = *status; });
}

}  // namespace halvex::app
