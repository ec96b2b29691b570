// A device's connection to its peripheral: the command link (by cable or through the
// receiver), the notification link with one reader thread per notification interface,
// and the record of the interface it answers to. What the connection's events mean for
// the device is its client's business (the page, or a stand-in for a kind without one).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "devices/notification_reader.h"
#include "devices/transfer_queue.h"
#include "link/catalogue.h"
#include "link/device_link.h"
#include "link/link_coordinator.h"

namespace halvex::devices {

// What a device does when its connection changes. Every call comes on the thread that
// owns the devices, except onNotification, which comes on a reader thread.
class ConnectionClient {
public:
    virtual ~ConnectionClient() = default;

    virtual void firstSync() = 0;
    virtual void readStatus() = 0;
    // The command link was closed for good: the page shows the device as gone.
    virtual void linkClosed() = 0;
    virtual void startFirstSyncTimer(std::chrono::milliseconds delay) = 0;
    virtual void startPresenceCheck(std::chrono::milliseconds delay) = 0;
    // A report's code from a notification interface, on its reader thread; `receiver`
    // tells the receiver's interface from the cable's.
    virtual void onNotification(uint16_t /*code*/, bool /*receiver*/) {}
    // Traced when a notification thread ends.
    virtual std::string notificationExitLine() const { return "MS 设备同步线程设定退出"; }
    // Runs `task` on the thread that owns the devices; from the device's worker. A task
    // that cannot be delivered any more (the client is going) is dropped.
    virtual void deliver(std::function<void()> task) = 0;
};

class DeviceConnection final : public link::LinkedDevice {
public:
    // `client` must outlive the connection's reader threads: its owner stops them
    // (stopNotificationThreads) before the client goes.
    DeviceConnection(int kindRow, ConnectionClient& client);
    ~DeviceConnection() override;
    DeviceConnection(const DeviceConnection&) = delete;
    DeviceConnection& operator=(const DeviceConnection&) = delete;

    // LinkedDevice.
    link::CDeviceLink& commandLink() override { return command_; }
    int kindRow() const override { return kindRow_; }
    bool showsBattery() const override;
    bool hasOptionButton() const override { return true; }
    void setSlotRecord(const link::InterfaceSlot& slot) override;
    // Notification interfaces: `type` tells the cable path from the receiver's.
    void openNotification(const std::string& path, int type) override;
    void closeNotification(int type) override;
    void linkClosed() override;
    void startFirstSyncTimer(std::chrono::milliseconds delay) override;
    void startPresenceCheck(std::chrono::milliseconds delay) override;
    void firstSync() override { client_.firstSync(); }
    bool synchronised() const override { return synchronised_.load(); }
    void readStatus() override { client_.readStatus(); }
    void runOnLink(LinkWork work, std::function<void()> then) override;

    link::CDeviceLink& notificationLink() { return notification_; }
    const link::CDeviceLink& commandLink() const { return command_; }
    void reopenNotification(const std::string& path, int type);
    bool notificationOpen(int type) const;
    // Stops both reader threads; the client's owner calls it before the client goes.
    void stopNotificationThreads();

    // Runs `work` on the device's worker, behind what is already queued (see
    // TransferQueue for `merge`); `then` gets the result on the client's thread. When the
    // device's queue is full `then` gets kTransferRefused, and the result is false.
    bool transfer(std::string merge, TransferQueue::Work work, std::function<void(int)> then);
    // No work is queued, running, or has a result on its way to the client.
    bool transfersIdle() const { return outstanding_.load() == 0; }
    // Aborts what the command link is doing, closes it and ends the worker: the client's
    // owner calls it before the client goes, as the results would go to it.
    void stopTransfers();

    // The device is connected: its command link is open.
    bool isOpen() const { return command_.isOpen(); }
    bool receiverMode() const { return command_.mode() == link::DeviceLinkMode::Receiver; }
    // The first synchronisation since the command link opened has run.
    void setSynchronised(bool on) { synchronised_.store(on); }

    void setKindRow(int row) { kindRow_ = row; }
    const link::InterfaceSlot& slotRecord() const { return slot_; }
    int typeCode() const { return slot_.type; }
    int role() const { return slot_.role; }

private:
    int kindRow_;
    ConnectionClient& client_;
    link::CDeviceLink command_;
    link::CDeviceLink notification_;
    TransferQueue transfers_{command_};
    std::atomic<int> outstanding_{0};
    link::InterfaceSlot slot_;
    NotificationReader directReader_;
    NotificationReader receiverReader_;
    std::atomic<bool> directOpen_{false};
    std::atomic<bool> receiverOpen_{false};
    std::atomic<bool> synchronised_{false};
};

}  // namespace halvex::devices
