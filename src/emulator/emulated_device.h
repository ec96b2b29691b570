// One simulated USB peripheral as the host sees it: its HID interfaces with their
// report descriptors, reports the host sends and reports the device sends.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "emulator/report_descriptors.h"
#include "platform/hid_descriptor.h"
#include "platform/hid_types.h"

namespace halvex::emulator {

class EmulatedBackend;

struct EmulatedInterface {
    int number = 0;
    std::vector<uint8_t> descriptorBytes;
    platform::HidReportDescriptor descriptor;
    UndeclaredReport undeclaredOutput;  // id 0: none
};

class EmulatedDevice {
public:
    // A report the host sent: through the interrupt pipe (write) or the control pipe.
    struct OutputReport {
        int interfaceNumber = 0;
        int collection = 0;  // 1-based index of the collection that owns the report id
        std::span<const uint8_t> bytes;
        bool controlPipe = false;
    };
    // Runs on the host's writing thread; the device answers with sendInputReport.
    using OutputHandler = std::function<void(EmulatedDevice&, const OutputReport&)>;

    // Descriptors that fail to parse are a programming error of the emulator; such an
    // interface is left out.
    EmulatedDevice(std::string name, platform::HidAttributes attributes,
                   std::vector<std::pair<int, std::vector<uint8_t>>> interfaces);

    const std::string& name() const { return name_; }
    const platform::HidAttributes& attributes() const { return attributes_; }
    const std::vector<EmulatedInterface>& interfaces() const { return interfaces_; }
    const EmulatedInterface* findInterface(int number) const;
    // The interface's endpoint also takes `report`, which its descriptor leaves out.
    // Before the device is first plugged in.
    void acceptUndeclaredOutput(int interfaceNumber, UndeclaredReport report);

    void setOutputHandler(OutputHandler handler);
    // Delivers an input report (first byte = report id) to every open handle of the
    // collection that owns it. False when the device is not plugged in or no
    // collection of the interface owns the id.
    bool sendInputReport(int interfaceNumber, std::span<const uint8_t> report);

    bool plugged() const;

private:
    friend class EmulatedBackend;
    friend class EmulatedFile;
    void deliverOutput(const OutputReport& report);

    std::string name_;
    platform::HidAttributes attributes_;
    std::vector<EmulatedInterface> interfaces_;

    mutable std::mutex handlerMutex_;
    OutputHandler handler_;

    // Set while plugged into a backend.
    mutable std::mutex backendMutex_;
    EmulatedBackend* backend_ = nullptr;
};

}  // namespace halvex::emulator
