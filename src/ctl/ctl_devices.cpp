/*
 * Runs the profile, lighting and apply commands against any DeviceService. runDeviceCommand() asks
 * the service for its devices, narrows them to the wanted names, then has runOn() turn the command
 * into one service call per device. Failures of the service come back as exit statuses, and only
 * an empty selection is reported from here.
 */
#include "ctl/ctl_devices.h"

#include <algorithm>
#include <cctype>

namespace halvex::ctl {

namespace {

bool sameName(const std::string& a, const std::string& b) {
    // Passing both ends makes names of different length unequal. The casts matter because
    // tolower() is undefined for negative char values.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

int runOn(DeviceService& service, const CtlOptions& options, const std::string& device,
          std::ostream& out) {
    switch (options.command) {
        case Command::ProfileList: {
            std::vector<std::string> names;
            // Stays -1 if the service sets no current profile, and then no row is marked.
            int current = -1;
            const int status = service.listProfiles(device, names, current);
            if (status == kExitOk) {
                for (size_t i = 0; i < names.size(); ++i) {
                    out << device << '\t' << names[i] << '\t'
                        << (static_cast<int>(i) == current ? "current" : "-") << '\n';
                }
            }
            return status;
        }
        case Command::ProfileSwitch:
            return service.switchProfile(device, options.profile);
        case Command::LightingSet:
            return service.setLighting(device, options.lighting);
        case Command::Apply:
            return service.apply(device);
        default:
            return kExitUsage;
    }
}

}  // namespace

int runDeviceCommand(DeviceService& service, const CtlOptions& options, std::ostream& out,
                     std::ostream& err) {
    std::vector<DeviceService::Device> list;
    if (const int status = service.listDevices(list); status != kExitOk) {
        return status;
    }
    std::vector<std::string> devices;
    for (const auto& device : list) {
        // Without --device, devices lacking a current profile are skipped; a device asked for by
        // name is taken even so, leaving the service to answer.
        if (options.device.empty() ? !device.profile.empty()
                                   : sameName(device.name, options.device)) {
            devices.push_back(device.name);
        }
    }
    if (devices.empty()) {
        err << "halvexctl: "
            << (options.device.empty() ? std::string("Halvex has no device with profiles connected")
                                       : "no connected device is called \"" + options.device + "\"")
            << '\n';
        return kExitNoDevice;
    }
    int status = kExitOk;
    for (const std::string& device : devices) {
        // Later devices are still handled after one fails.
        if (const int result = runOn(service, options, device, out); result != kExitOk) {
            status = result;
        }
    }
    return status;
}

}  // namespace halvex::ctl
