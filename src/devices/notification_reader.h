// The thread that listens on a device's notification interface: it reads one input
// report after another and hands the first usage of each to the device.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "link/hid_device.h"

namespace halvex::devices {

class NotificationReader {
public:
    // Called on the reader's thread with the code of each report.
    using Handler = std::function<void(uint16_t code)>;

    NotificationReader() = default;
    ~NotificationReader() { stop(); }
    NotificationReader(const NotificationReader&) = delete;
    NotificationReader& operator=(const NotificationReader&) = delete;

    // `exitLine` is traced when the thread ends.
    void start(link::CHidDevice& transport, Handler handler, std::string exitLine);
    // Asks the thread to end and waits for it; a read in progress is cancelled.
    void stop();
    bool running() const { return thread_.joinable(); }

private:
    void run(std::stop_token stop);

    link::CHidDevice* transport_ = nullptr;
    Handler handler_;
    std::string exitLine_;
    std::atomic<bool> finished_{false};
    std::jthread thread_;
};

// The code of the last unpacked report, whose id is `reportId`: the first usage of its
// first data item (or its value, on the consumer page). None for a report of vendor
// data, such as the protocol's replies on the headset, whose one collection carries both.
std::optional<uint16_t> NotificationCode(const link::CHidDevice& transport, uint8_t reportId);

}  // namespace halvex::devices
