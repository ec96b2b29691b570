// The connection of a device kind whose page does not exist yet, without a page: it
// reads the information block on its first synchronisation and the status when asked,
// so discovery, switching and the overlay work end to end.
#pragma once

#include <QObject>
#include <array>

#include "devices/device_connection.h"
#include "ui/skin/ui_handover.h"

namespace halvex::app {

class StandInDevice final : public QObject, public devices::ConnectionClient {
    Q_OBJECT
public:
    StandInDevice(int kindRow, QObject* parent);
    ~StandInDevice() override;

    devices::DeviceConnection& connection() { return connection_; }
    const std::array<uint8_t, link::kDeviceInfoSize>& info() const { return info_; }

    // ConnectionClient.
    void firstSync() override;
    void readStatus() override;
    void linkClosed() override;
    void startFirstSyncTimer(std::chrono::milliseconds delay) override;
    void startPresenceCheck(std::chrono::milliseconds) override {}
    void deliver(std::function<void()> task) override;

signals:
    void synchronisedChanged();
    // Through the receiver: the peripheral answered (or stopped answering).
    void reachableChanged(bool reachable);

private:
    devices::DeviceConnection connection_;
    std::array<uint8_t, link::kDeviceInfoSize> info_{};
    std::array<uint8_t, 6> status_{};
    int syncGeneration_ = 0;
    ui::UiMailbox mailbox_{this};
};

}  // namespace halvex::app
