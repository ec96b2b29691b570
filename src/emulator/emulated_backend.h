// A HID backend that serves simulated peripherals instead of the system's devices.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "emulator/emulated_device.h"
#include "platform/hid_backend.h"

namespace halvex::emulator {

class EmulatedFileState;

class EmulatedBackend final : public platform::HidBackend,
                              public std::enable_shared_from_this<EmulatedBackend> {
public:
    // Node names look like "/emulated/hidraw3"; paths carry the usual identity markers.
    static constexpr const char* kNodePrefix = "/emulated/hidraw";
    // Input reports kept per open handle before the oldest is dropped, as hidraw does.
    static constexpr size_t kInputQueueDepth = 64;

    EmulatedBackend() = default;
    ~EmulatedBackend() override;

    // Plugging gives each interface the lowest free node number, as the kernel does.
    void plug(const std::shared_ptr<EmulatedDevice>& device);
    // Open handles of an unplugged device fail from then on.
    void unplug(const std::shared_ptr<EmulatedDevice>& device);
    void unplugAll();
    std::vector<std::shared_ptr<EmulatedDevice>> pluggedDevices() const;
    // Paths of one plugged device, in enumeration order.
    std::vector<std::string> pathsOf(const EmulatedDevice& device) const;

    // Nodes of the device with these ids refuse to be opened, as nodes do that no udev rule
    // gives the user (they are still listed and present).
    void setAccessDenied(uint16_t vendorId, uint16_t productId, bool denied);

    // How often a path was opened (with any access), for tests.
    int openCount(const std::string& path) const;
    void resetOpenCounts();

    // Sees every report a host writes ('>') and every report a device sends ('<'), with
    // the path of the collection that carries it. Called on the thread that moves the
    // report.
    using ReportSink =
        std::function<void(char direction, const std::string& path, std::span<const uint8_t>)>;
    void setReportSink(ReportSink sink);

    bool enumerate(std::vector<std::string>& paths) override;
    std::shared_ptr<platform::HidFile> open(const std::string& path,
                                            const platform::HidOpenMode& mode,
                                            platform::HidOpenError* error) override;
    bool isPresent(const std::string& path) override;

private:
    friend class EmulatedDevice;
    friend class EmulatedFile;

    struct PluggedInterface {
        int node = 0;
        std::shared_ptr<EmulatedDevice> device;
        size_t interfaceIndex = 0;
        // Open handles; expired ones are pruned when seen.
        std::vector<std::weak_ptr<EmulatedFileState>> files;
        int writers = 0;
        bool exclusive = false;
    };

    bool deliverInput(const EmulatedDevice& device, int interfaceNumber,
                      std::span<const uint8_t> report);
    PluggedInterface* findNode(int node);
    std::vector<std::string> pathsLocked(const PluggedInterface& entry) const;
    void releaseShare(int node, const EmulatedDevice* device, bool writer, bool exclusive);
    std::shared_ptr<const ReportSink> reportSink() const;

    mutable std::mutex mutex_;
    std::vector<PluggedInterface> nodes_;  // sorted by node number
    std::map<std::string, int> openCounts_;
    std::set<std::pair<uint16_t, uint16_t>> denied_;

    mutable std::mutex sinkMutex_;
    std::shared_ptr<const ReportSink> sink_;
};

}  // namespace halvex::emulator
