#include "app/stand_in_device.h"

#include <QTimer>
#include <mutex>

#include "link/catalogue.h"
#include "platform/trace.h"

namespace halvex::app {

StandInDevice::StandInDevice(int kindRow, QObject* parent) : QObject(parent), kindRow_(kindRow) {}

StandInDevice::~StandInDevice() {
    closeNotification(0);
    std::lock_guard lock(link_.transferLock());
    link_.setOpen(false);
    link_.directTransport().close();
    link_.receiverTransport().close();
}

bool StandInDevice::showsBattery() const {
    return kindRow_ >= 0 && static_cast<size_t>(kindRow_) < link::kDeviceKindCount &&
           link::devicePageTable()[static_cast<size_t>(kindRow_)].batteryFlag != 0;
}

void StandInDevice::openNotification(const std::string& path, int type) {
    std::lock_guard lock(notification_.transferLock());
    const bool receiver = link::isReceiverType(type);
    auto& transport =
        receiver ? notification_.receiverTransport() : notification_.directTransport();
    if (transport.open(path, true, true, true, false)) {
        notification_.setOpen(true);
        notification_.setMode(receiver ? 2 : 1);
    }
}

void StandInDevice::closeNotification(int) {
    std::lock_guard lock(notification_.transferLock());
    notification_.setOpen(false);
    notification_.directTransport().close();
    notification_.receiverTransport().close();
}

void StandInDevice::linkClosed() {
    ++syncGeneration_;
    synchronised_ = false;
    emit synchronisedChanged();
}

void StandInDevice::startFirstSyncTimer(std::chrono::milliseconds delay) {
    const int generation = ++syncGeneration_;
    QTimer::singleShot(static_cast<int>(delay.count()), this, [this, generation] {
        if (generation == syncGeneration_) {
            firstSync();
        }
    });
}

void StandInDevice::firstSync() {
    if (!link_.isOpen()) {
        return;
    }
    const int result = link_.ReadDeviceInfo(info_);
    trace::line(trace::Category::Device, "first synchronisation of kind " +
                                             std::to_string(kindRow_) + ": " +
                                             std::to_string(result));
    synchronised_ = true;
    emit synchronisedChanged();
}

void StandInDevice::readStatus() {
    if (link_.isOpen()) {
        link_.ReadStatus(0, status_);
    }
}

}  // namespace halvex::app
