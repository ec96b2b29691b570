// A device object reduced to its links, until the device pages exist: it opens and
// closes the links it is handed and reads the information block on its first
// synchronisation, so discovery, switching and the overlay work end to end.
#pragma once

#include <QObject>
#include <array>
#include <atomic>

#include "link/device_link.h"
#include "link/link_coordinator.h"

namespace halvex::app {

class StandInDevice final : public QObject, public link::LinkedDevice {
    Q_OBJECT
public:
    StandInDevice(int kindRow, QObject* parent);
    ~StandInDevice() override;

    link::CDeviceLink& commandLink() override { return link_; }
    link::CDeviceLink& notificationLink() { return notification_; }
    int kindRow() const override { return kindRow_; }
    bool showsBattery() const override;
    bool hasOptionButton() const override { return true; }
    void setSlotRecord(const link::InterfaceSlot& slot) override { record_ = slot; }
    const link::InterfaceSlot& slotRecord() const { return record_; }

    void openNotification(const std::string& path, int type) override;
    void closeNotification(int type) override;
    void linkClosed() override;

    void startFirstSyncTimer(std::chrono::milliseconds delay) override;
    void startPresenceCheck(std::chrono::milliseconds) override {}
    void firstSync() override;
    void readStatus() override;

    // The information block was read since the link last opened.
    bool synchronised() const override { return synchronised_; }
    const std::array<uint8_t, link::kDeviceInfoSize>& info() const { return info_; }

signals:
    void synchronisedChanged();

private:
    int kindRow_;
    link::CDeviceLink link_;
    link::CDeviceLink notification_;
    link::InterfaceSlot record_;
    std::array<uint8_t, link::kDeviceInfoSize> info_{};
    std::array<uint8_t, 6> status_{};
    bool synchronised_ = false;
    int syncGeneration_ = 0;
};

}  // namespace halvex::app
