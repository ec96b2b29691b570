/*
 * Holds one simulated device's interfaces and passes reports both ways between its handler and the
 * backend it is plugged into. The interface list is filled in the constructor, and handles keep
 * pointers into it, so entries must not be added or removed later. The handler and the backend
 * pointer have separate locks, which lets a handler answer while it is still running.
 */
#include "emulator/emulated_device.h"

#include "emulator/emulated_backend.h"

namespace halvex::emulator {

EmulatedDevice::EmulatedDevice(std::string name, platform::HidAttributes attributes,
                               std::vector<std::pair<int, std::vector<uint8_t>>> interfaces)
    : name_(std::move(name)), attributes_(attributes) {
    for (auto& [number, bytes] : interfaces) {
        EmulatedInterface iface;
        iface.number = number;
        iface.descriptorBytes = std::move(bytes);
        if (platform::parseReportDescriptor(iface.descriptorBytes, iface.descriptor) &&
            !iface.descriptor.collections.empty()) {
            interfaces_.push_back(std::move(iface));
        }
    }
}

const EmulatedInterface* EmulatedDevice::findInterface(int number) const {
    for (const auto& iface : interfaces_) {
        if (iface.number == number) {
            return &iface;
        }
    }
    return nullptr;
}

// Takes no lock, although writing handles read this value.
void EmulatedDevice::acceptUndeclaredOutput(int interfaceNumber, UndeclaredReport report) {
    for (auto& iface : interfaces_) {
        if (iface.number == interfaceNumber) {
            iface.undeclaredOutput = report;
        }
    }
}

void EmulatedDevice::setOutputHandler(OutputHandler handler) {
    std::lock_guard lock(handlerMutex_);
    handler_ = std::move(handler);
}

// The lock is held while the handler runs, so replacing the handler waits for the current report,
// and a handler that replaced itself would deadlock.
void EmulatedDevice::deliverOutput(const OutputReport& report) {
    // One report at a time, as a device's firmware handles them.
    std::lock_guard lock(handlerMutex_);
    if (handler_) {
        handler_(*this, report);
    }
}

bool EmulatedDevice::sendInputReport(int interfaceNumber, std::span<const uint8_t> report) {
    // Held for the whole delivery: unplug needs this lock to clear the pointer, so the backend
    // cannot go away midway.
    std::lock_guard lock(backendMutex_);
    return backend_ && backend_->deliverInput(*this, interfaceNumber, report);
}

bool EmulatedDevice::plugged() const {
    std::lock_guard lock(backendMutex_);
    return backend_ != nullptr;
}

}  // namespace halvex::emulator
