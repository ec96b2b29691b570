#include "devices/device_connection.h"

#include <mutex>

namespace halvex::devices {

DeviceConnection::DeviceConnection(int kindRow, ConnectionClient& client)
    : kindRow_(kindRow), client_(client) {}

DeviceConnection::~DeviceConnection() {
    closeNotification(link::devtype::kKeyboard);
    closeNotification(link::devtype::kKeyboardReceiver);
    stopTransfers();
}

bool DeviceConnection::transfer(std::string merge, TransferQueue::Work work,
                                std::function<void(int)> then) {
    outstanding_.fetch_add(1);
    const bool queued =
        transfers_.submit(std::move(merge), std::move(work), [this, then](int result) {
            client_.deliver([this, then, result] {
                if (then) {
                    then(result);
                }
                outstanding_.fetch_sub(1);
            });
        });
    if (!queued) {
        client_.deliver([this, then] {
            if (then) {
                then(kTransferRefused);
            }
            outstanding_.fetch_sub(1);
        });
    }
    return queued;
}

void DeviceConnection::runOnLink(LinkWork work, std::function<void()> then) {
    transfer(
        {},
        [work = std::move(work)](link::CDeviceLink& link, std::stop_token stop) {
            work(link, stop);
            return link::kLinkOk;
        },
        [then = std::move(then)](int) {
            if (then) {
                then();
            }
        });
}

void DeviceConnection::stopTransfers() {
    command_.closeAll();
    transfers_.stop();
}

// A row outside the table, such as -1, gives false before the table is indexed.
bool DeviceConnection::showsBattery() const {
    return kindRow_ >= 0 && static_cast<size_t>(kindRow_) < link::kDeviceKindCount &&
           link::devicePageTable()[static_cast<size_t>(kindRow_)].batteryFlag != 0;
}

void DeviceConnection::setSlotRecord(const link::InterfaceSlot& slot) {
    slot_ = slot;
}

// When the open fails, the method returns before the flag is set and before a reader starts.
void DeviceConnection::openNotification(const std::string& path, int type) {
    const bool receiver = link::isReceiverType(type);
    auto& transport =
        receiver ? notification_.receiverTransport() : notification_.directTransport();
    {
        // Both paths may listen at once, each under its own lock: the cable's transfer
        // lock, the receiver's notification lock.
        std::lock_guard lock(receiver ? notification_.notificationLock()
                                      : notification_.transferLock());
        transport.close();
        if (!transport.open(path, true, true, true, false)) {
            return;
        }
        (receiver ? receiverOpen_ : directOpen_).store(true);
    }
    (receiver ? receiverReader_ : directReader_)
        .start(
            transport, [this, receiver](uint16_t code) { client_.onNotification(code, receiver); },
            client_.notificationExitLine());
}

// The close clears the flag first, so a path that then fails to open is reported as closed.
void DeviceConnection::reopenNotification(const std::string& path, int type) {
    closeNotification(type);
    openNotification(path, type);
}

void DeviceConnection::closeNotification(int type) {
    const bool receiver = link::isReceiverType(type);
    // The thread first: it must not be reading from the transport as it closes.
    (receiver ? receiverReader_ : directReader_).stop();
    std::lock_guard lock(receiver ? notification_.notificationLock()
                                  : notification_.transferLock());
    (receiver ? receiverOpen_ : directOpen_).store(false);
    (receiver ? notification_.receiverTransport() : notification_.directTransport()).close();
}

bool DeviceConnection::notificationOpen(int type) const {
    return (link::isReceiverType(type) ? receiverOpen_ : directOpen_).load();
}

// Leaves transports and open flags as they are; closeNotification still has to release them.
void DeviceConnection::stopNotificationThreads() {
    directReader_.stop();
    receiverReader_.stop();
}

void DeviceConnection::linkClosed() {
    // Cleared before the call, so a client that asks synchronised() from its callback gets false.
    synchronised_.store(false);
    client_.linkClosed();
}

void DeviceConnection::startFirstSyncTimer(std::chrono::milliseconds delay) {
    // Stays false until setSynchronised(true) is called.
    synchronised_.store(false);
    client_.startFirstSyncTimer(delay);
}

void DeviceConnection::startPresenceCheck(std::chrono::milliseconds delay) {
    client_.startPresenceCheck(delay);
}

}  // namespace halvex::devices
