// HID interfaces of the running Linux system, through hidraw nodes.
#pragma once

#include <string>

#include "platform/hid_backend.h"

namespace halvex::platform {

struct HidrawConfig {
    // Folder with one entry per hidraw node ("hidraw0", ...), each with device/uevent and
    // device/report_descriptor; tests point it at a fake tree.
    std::string sysClassDir = "/sys/class/hidraw";
    // Folder holding the device nodes.
    std::string devDir = "/dev";
    // Arrivals and removals from udev where it runs; only for the system's own folders.
    bool udev = true;
};

class HidrawBackend final : public HidBackend {
public:
    explicit HidrawBackend(HidrawConfig config = {});

    bool enumerate(std::vector<std::string>& paths) override;
    std::shared_ptr<HidFile> open(const std::string& path, const HidOpenMode& mode,
                                  HidOpenError* error) override;
    bool isPresent(const std::string& path) override;
    std::unique_ptr<HidMonitor> monitor() override;

private:
    HidrawConfig config_;
};

}  // namespace halvex::platform
