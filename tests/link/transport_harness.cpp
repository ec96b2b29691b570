/*
 * Lets one set of transport tests play the keyboard's side of a link, with either an in-memory
 * emulated device or a fake sysfs tree behind the HID layer. Each constructor builds its device
 * side first and installs its backend with setHidBackend last. A test then opens path(), feeds
 * reports in with inject() and reads back what the host wrote with take().
 */
#include "link/transport_harness.h"

#include <chrono>

#include "emulator/peripherals.h"
#include "emulator/report_descriptors.h"
#include "platform/hid_path.h"

namespace halvex::testing {

EmulatedHarness::EmulatedHarness()
    : backend(std::make_shared<emulator::EmulatedBackend>()),
      device(emulator::makePeripheral("keyboard")) {
    // Set before plug(), so that even the first report the host writes reaches the queue.
    device->setOutputHandler(
        [this](emulator::EmulatedDevice&, const emulator::EmulatedDevice::OutputReport& report) {
            // take() waits on this same mutex, so a report written from another thread is queued
            // before the waiter looks.
            std::lock_guard lock(mutex_);
            written_.emplace_back(report.bytes.begin(), report.bytes.end());
            arrived_.notify_all();
        });
    backend->plug(device);
    platform::setHidBackend(backend);
}

std::string EmulatedHarness::path(int collection) const {
    // Interface 0 is node 0, interface 1 node 1.
    return platform::formatHidPath("/emulated/hidraw1", 0x320F, 0x5055, 1, collection);
}

void EmulatedHarness::inject(const std::vector<uint8_t>& report) {
    device->sendInputReport(1, report);
}

bool EmulatedHarness::take(std::vector<uint8_t>& report, size_t, int timeoutMs) {
    std::unique_lock lock(mutex_);
    // The predicate makes a report queued earlier return at once and a spurious wakeup wait on. On
    // a timeout the caller's vector is left untouched.
    if (!arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return !written_.empty(); })) {
        return false;
    }
    report = std::move(written_.front());
    written_.pop_front();
    return true;
}

void EmulatedHarness::unplug() {
    backend->unplug(device);
}

HidrawHarness::HidrawHarness() {
    sysfs.addNode(0, 3, 0x320F, 0x5055, emulator::bootKeyboardDescriptor(),
                  "usb-0000:00:14.0-1/input0", 0, false);
    sysfs.addNode(1, 3, 0x320F, 0x5055, emulator::gamingInterfaceDescriptor(),
                  "usb-0000:00:14.0-1/input1", 1);
    platform::setHidBackend(std::make_shared<platform::HidrawBackend>(sysfs.config()));
}

std::string HidrawHarness::path(int collection) const {
    return platform::formatHidPath(sysfs.config().devDir + "/hidraw1", 0x320F, 0x5055, 1,
                                   collection);
}

void HidrawHarness::inject(const std::vector<uint8_t>& report) {
    sysfs.inject(1, report);
    // A terminal is a byte stream: let the reader take this report before the next.
    sysfs.waitDrained(1, 2000);
}

// The expected length matters here because the bytes arrive as a stream, whereas the emulated
// queue holds whole reports.
bool HidrawHarness::take(std::vector<uint8_t>& report, size_t expected, int timeoutMs) {
    return sysfs.take(1, report, expected, timeoutMs);
}

void HidrawHarness::unplug() {
    sysfs.hangUp(1);
}

std::unique_ptr<TransportHarness> makeHarness(const std::string& kind) {
    if (kind == "hidraw") {
        return std::make_unique<HidrawHarness>();
    }
    // Any kind other than "hidraw", a misspelt one included, gets the emulated device.
    return std::make_unique<EmulatedHarness>();
}

}  // namespace halvex::testing
