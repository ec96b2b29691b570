// The profile, lighting and apply commands of halvexctl over whatever Halvex serves them:
// the running program on the session bus, or the program's window run in this process.
// The choice of devices and what is printed are the same either way.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "ctl/ctl_options.h"

namespace halvex::ctl {

class DeviceService {
public:
    struct Device {
        std::string name;     // the kind name
        std::string profile;  // the current profile's name; "" without profiles
    };

    virtual ~DeviceService() = default;
    // Each returns an exit status; on failure the reason has been written to the error
    // stream the service was given.
    virtual int listDevices(std::vector<Device>& devices) = 0;
    virtual int listProfiles(const std::string& device, std::vector<std::string>& names,
                             int& current) = 0;
    virtual int switchProfile(const std::string& device, const std::string& profile) = 0;
    virtual int setLighting(const std::string& device, const LightingRequest& request) = 0;
    virtual int apply(const std::string& device) = 0;
};

// Runs options.command (profile, lighting or apply) on the device --device names, or on
// every connected device with profiles. The last failure's status wins.
int runDeviceCommand(DeviceService& service, const CtlOptions& options, std::ostream& out,
                     std::ostream& err);

}  // namespace halvex::ctl
