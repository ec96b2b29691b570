// At most one running program per user: the first one owns the bus name (or, without a
// session bus, a lock file in the runtime folder); a later one asks it to come to the
// front and leaves.
#pragma once

#include <QString>
#include <memory>

#include "app/device_bus.h"
#include "app/program_bus.h"
#include "platform/instance_lock.h"

namespace halvex::app {

class SingleInstance {
public:
    enum class Role { First, Second };

    SingleInstance();
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // For a second instance this has already sent the activation (wParam 0, lParam 1),
    // unless `activateFirst` is false (a run that only acts on the devices).
    Role acquire(bool activateFirst = true);

    // The exported object while this instance owns the bus name, else null.
    ProgramBus* bus() const { return bus_.get(); }
    // The device control interface, exported with the program's object.
    DeviceBus* deviceBus() const { return devices_.get(); }
    bool usesLockFile() const { return lock_.held(); }

    // Time a second instance waits for the first one to take its activation.
    static constexpr int kActivateTimeoutMs = 500;

private:
    Role acquireLockFile();

    std::unique_ptr<ProgramBus> bus_;
    std::unique_ptr<DeviceBus> devices_;
    bool serviceRegistered_ = false;
    platform::InstanceLock lock_;
};

}  // namespace halvex::app
