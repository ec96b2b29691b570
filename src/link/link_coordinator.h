// What happens to a device's links when one of its interfaces arrives or is lost:
// opening the command link by cable or through the receiver, handing notification
// interfaces to the device, and following a wireless peripheral between its two paths.
// Runs on the thread that owns the device objects.
#pragma once

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>

#include "link/catalogue.h"
#include "link/device_link.h"
#include "link/slot_list.h"

namespace halvex::link {

// The link side of a device object.
class LinkedDevice {
public:
    virtual ~LinkedDevice() = default;

    virtual CDeviceLink& commandLink() = 0;
    // Row of the device kind table this device serves.
    virtual int kindRow() const = 0;
    // The page shows a battery (wireless devices).
    virtual bool showsBattery() const = 0;
    // The device has its item in the device list.
    virtual bool hasOptionButton() const = 0;
    // The interface record the device answers to (the cable's for a receiver path).
    virtual void setSlotRecord(const InterfaceSlot& slot) = 0;

    virtual void openNotification(const std::string& path, int type) = 0;
    // `type` is the interface's type code: cable or receiver path.
    virtual void closeNotification(int type) = 0;
    // The command link was closed for good: the page shows the device as gone.
    virtual void linkClosed() = 0;

    virtual void startFirstSyncTimer(std::chrono::milliseconds delay) = 0;
    virtual void startPresenceCheck(std::chrono::milliseconds delay) = 0;
    virtual void firstSync() = 0;
    // The first synchronisation since the command link opened has run.
    virtual bool synchronised() const = 0;
    virtual void readStatus() = 0;
    // Runs `work` with the command link where the device's other traffic runs (off the
    // thread that owns the devices), then `then` back on that thread.
    using LinkWork = std::function<void(CDeviceLink& link, std::stop_token stop)>;
    virtual void runOnLink(LinkWork work, std::function<void()> then) = 0;
};

// The owner of the device objects (the main window).
class LinkHost {
public:
    virtual ~LinkHost() = default;
    // The device object serving a slot, built on first use when `create` is set; null
    // when the slot's kind has no page.
    virtual LinkedDevice* deviceForSlot(int slot, bool create) = 0;
    // The command link of a device opened on arrival; `receiver` when through the
    // receiver (its item is shown once the peripheral answers).
    virtual void commandLinkOpened(LinkedDevice& device, int slot, bool receiver) = 0;
    // The device's command link is gone: remove its item.
    virtual void commandLinkLost(LinkedDevice& device) = 0;
    // The peripheral answers again through the device's item (after a switch to cable).
    virtual void deviceReachable(LinkedDevice& device) = 0;
    virtual void closeSettingsWindow() = 0;
};

class LinkCoordinator {
public:
    static constexpr int kReceiverQueryTries = 26;
    static constexpr std::chrono::milliseconds kReceiverQueryPause{50};

    LinkCoordinator(SlotList& slots, LinkHost& host);

    void interfaceArrived(int slot);
    void interfaceRemoved(int slot);

    // Test seam for the pauses between receiver queries.
    void setSleep(std::function<void(std::chrono::milliseconds)> sleep) {
        sleep_ = std::move(sleep);
    }

private:
    // The partner slot when it is connected, has a path and names `slot` back; else -1.
    int servingPartner(const InterfaceSlot& record, int slot) const;
    bool openCommandLink(LinkedDevice& device, const InterfaceSlot& record);
    void switchTo(LinkedDevice& device, const InterfaceSlot& target, bool receiver);

    SlotList& slots_;
    LinkHost& host_;
    std::function<void(std::chrono::milliseconds)> sleep_;
};

}  // namespace halvex::link
