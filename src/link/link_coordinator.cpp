#include "link/link_coordinator.h"

#include <mutex>
#include <thread>

#include "platform/trace.h"

namespace halvex::link {

LinkCoordinator::LinkCoordinator(SlotList& slots, LinkHost& host)
    : slots_(slots), host_(host), sleep_([](auto d) { std::this_thread::sleep_for(d); }) {}

// The pairing must hold in both directions. If slot 3 names 5 but slot 5 names 7, the result is -1
// and slot 3 is treated as standing alone.
int LinkCoordinator::servingPartner(const InterfaceSlot& record, int slot) const {
    if (!record.hasPartner) {
        return -1;
    }
    const InterfaceSlot partner = slots_.slot(record.partner);
    if (partner.connected && !partner.path.empty() && partner.partner == slot) {
        return record.partner;
    }
    return -1;
}

void LinkCoordinator::interfaceArrived(int slot) {
    if (slot < 0 || static_cast<size_t>(slot) >= slots_.size()) {
        return;
    }
    const InterfaceSlot record = slots_.slot(slot);
    if (record.role == kRoleNotification) {
        if (LinkedDevice* device = host_.deviceForSlot(slot, true)) {
            device->openNotification(record.path, record.type);
        }
        return;
    }
    LinkedDevice* device = host_.deviceForSlot(slot, true);
    if (!device) {
        return;
    }
    if (servingPartner(record, slot) >= 0) {
        // Already served through its other path: a cable takes over, a receiver waits.
        if (isCableType(record.type)) {
            switchTo(*device, record, false);
            host_.closeSettingsWindow();
        }
        return;
    }
    // A link that is already open is kept, yet the host is still told and the timer still started.
    if (!device->commandLink().isOpen() && !openCommandLink(*device, record)) {
        return;
    }
    host_.commandLinkOpened(*device, slot, isReceiverType(record.type));
    device->startFirstSyncTimer(std::chrono::milliseconds(500));
}

bool LinkCoordinator::openCommandLink(LinkedDevice& device, const InterfaceSlot& record) {
    const bool receiver = isReceiverType(record.type);
    if (!device.commandLink().openOn(record.path, receiver)) {
        return false;
    }
    // Over a receiver the device answers to its partner's record, even while that partner is not
    // connected.
    if (receiver && record.hasPartner) {
        device.setSlotRecord(slots_.slot(record.partner));
    } else {
        device.setSlotRecord(record);
    }
    return true;
}

void LinkCoordinator::interfaceRemoved(int slot) {
    if (slot < 0 || static_cast<size_t>(slot) >= slots_.size()) {
        return;
    }
    const InterfaceSlot record = slots_.slot(slot);
    // Unlike an arrival, a removal must not build a device object just to close it.
    LinkedDevice* device = host_.deviceForSlot(slot, false);
    if (!device) {
        return;
    }
    if (record.role == kRoleNotification) {
        device->closeNotification(record.type);
        return;
    }
    if (const int partner = servingPartner(record, slot); partner >= 0) {
        // Still reachable the other way: a pulled cable hands over to the receiver.
        if (isCableType(record.type)) {
            switchTo(*device, slots_.slot(partner), true);
            host_.closeSettingsWindow();
        }
        return;
    }
    device->commandLink().closeAll();
    device->linkClosed();
    host_.commandLinkLost(*device);
}

void LinkCoordinator::switchTo(LinkedDevice& device, const InterfaceSlot& target, bool receiver) {
    if (!device.commandLink().openOn(target.path, receiver)) {
        return;
    }
    if (receiver) {
        // The receiver needs a moment before it reaches the peripheral; the asking runs
        // where the device's traffic runs, and the rest follows it there in order.
        const bool battery = device.showsBattery();
        device.runOnLink(
            [battery, sleep = sleep_](CDeviceLink& l, std::stop_token stop) {
                if (!battery) {
                    return;
                }
                for (int attempt = 0; attempt < kReceiverQueryTries && !stop.stop_requested();
                     ++attempt) {
                    if (l.QueryReceiverLink()) {
                        break;
                    }
                    sleep(kReceiverQueryPause);
                    if (attempt + 1 < kReceiverQueryTries) {
                        trace::line(trace::Category::Discovery, "获取2.4G模式失败");
                    }
                }
                trace::line(trace::Category::Discovery, "获取2");
            },
            [this, &device, battery] {
                if (battery) {
                    device.readStatus();
                }
                if (device.hasOptionButton()) {
                    device.runOnLink([](CDeviceLink& l, std::stop_token) { l.ConfigBegin(); }, {});
                    device.startPresenceCheck(std::chrono::milliseconds(2000));
                    device.firstSync();
                    host_.closeSettingsWindow();
                }
            });
        return;
    }
    if (device.hasOptionButton()) {
        device.startFirstSyncTimer(std::chrono::milliseconds(500));
        host_.deviceReachable(device);
        host_.closeSettingsWindow();
    }
    if (device.showsBattery()) {
        device.readStatus();
    }
}

}  // namespace halvex::link
