// One emulated keyboard, mouse, mouse pad or headset: its firmware, reachable through its
// cable device and, for the wireless ones, through its 2.4 GHz receiver at the same time.
// The headset's firmware also lights its LEDs from its own colour reports.
// The control side lets tests and demos plug, unplug, switch off, move out of reach,
// press keys, switch on-board profiles, inject faults and look inside.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "emulator/emulated_backend.h"
#include "emulator/emulated_device.h"
#include "emulator/firmware.h"
#include "emulator/headset_lights.h"

namespace halvex::emulator {

enum class PeripheralPath { Cable, Receiver };

// A fault the peripheral plays on the requests it receives.
struct FaultPlan {
    enum class Kind {
        NoReply,      // the request is lost: not acted on, not answered
        WrongEcho,    // `strays` reports with another command byte arrive before the reply
        Status,       // refused with `status` (0xFF or 0xFE), not acted on
        SlowReply,    // acted on, answered after `delay`
        Unplug,       // the path it arrived on is unplugged; not acted on, not answered
        BadChecksum,  // arrives corrupted: the firmware answers status 0xFF, does nothing
    };
    Kind kind = Kind::NoReply;
    uint8_t command = 0;  // 0: any command
    int skip = 0;         // matching requests that pass untouched first
    int times = 1;        // matching requests it strikes after that
    uint8_t status = 0xFF;
    std::chrono::milliseconds delay{0};
    int strays = 1;
};

class EmulatedPeripheral {
public:
    using Clock = std::chrono::steady_clock;

    struct Options {
        // Folder of the state file ("<kind>.state"); empty: nothing is kept.
        std::string stateDir;
    };

    EmulatedPeripheral(PeripheralKind kind, std::shared_ptr<EmulatedBackend> backend,
                       Options options = {});
    ~EmulatedPeripheral();
    EmulatedPeripheral(const EmulatedPeripheral&) = delete;
    EmulatedPeripheral& operator=(const EmulatedPeripheral&) = delete;

    PeripheralKind kind() const { return kind_; }
    bool hasReceiver() const { return receiver_ != nullptr; }
    // Problems met while loading the state file, for the user.
    const std::string& stateWarning() const { return stateWarning_; }

    // USB side. Plugging twice does nothing.
    void plugCable();
    void unplugCable();
    bool cablePlugged() const;
    void plugReceiver();
    void unplugReceiver();
    bool receiverPlugged() const;
    const std::shared_ptr<EmulatedDevice>& device(PeripheralPath path) const;
    // Path of collection `collection` of the configuration interface (4: vendor
    // commands, 3: notifications); the headset's single collection carries both. Empty
    // while that side is unplugged.
    std::string path(PeripheralPath path, int collection = 4) const;

    // Radio. A switched-off peripheral is still served by its cable (the bus powers
    // it); the receiver reaches it only when it is on, in reach and not flat.
    void setSwitchedOn(bool on);
    void setInReach(bool inReach);
    bool reachable() const;

    // Battery of the wireless peripherals: drains off the cable, charges on it.
    void setBattery(int percent);
    int battery() const;
    void setBatteryRates(std::chrono::milliseconds drainPerPercent,
                         std::chrono::milliseconds chargePerPercent);
    void setClock(std::function<Clock::time_point()> clock);

    // Sends a notification code on the consumer-control collection: by cable when it is
    // plugged, otherwise through a receiver that reaches the peripheral. False when
    // no path carries it.
    bool notify(uint16_t code);
    bool notifySettingsChanged() { return notify(0x0401); }
    bool notifyProfilesChanged() { return notify(0x0402); }
    bool notifyKeyPressed(uint8_t position) { return notify(0x0500 + position); }
    bool notifyKeyReleased(uint8_t position) { return notify(0x0600 + position); }
    // The on-board profile button: selects the profile, then says so with 0x10p.
    bool switchProfile(int profile);
    // The same with a nibble the firmware also stores (keyboard: settings byte 17,
    // mouse: current DPI stage), said with 0x11np.
    bool switchProfile(int profile, int nibble);

    void injectFault(const FaultPlan& plan);
    void clearFaults();

    // Inspection and set-up of the firmware under its lock.
    template <typename F>
    auto withFirmware(F&& f) {
        std::lock_guard lock(mutex_);
        return f(firmware_);
    }
    std::vector<uint8_t> region(Region region) const;
    std::vector<uint8_t> settingsBlock(int profile) const;
    bool hostLighting() const;
    uint64_t framesShown() const;
    // What the headset's LEDs show from its colour reports; null for the other kinds.
    const HeadsetLights* lights() const { return lights_.get(); }
    uint64_t requestCount(uint8_t command) const;

private:
    struct Pending {
        Clock::time_point due;
        PeripheralPath path;
        Report report;
    };

    void onReport(PeripheralPath path, const EmulatedDevice::OutputReport& report);
    const FaultPlan* takeFault(uint8_t command, FaultPlan& taken);
    Report answer(PeripheralPath path, const Report& request, const FaultPlan* fault,
                  bool& changed);
    void updateBatteryLocked() const;
    bool reachableLocked() const;
    void send(PeripheralPath path, const Report& report);
    void sendLater(PeripheralPath path, const Report& report, std::chrono::milliseconds delay);
    void delayLoop(std::stop_token stop);
    void saveState();
    std::string stateFile() const;

    const PeripheralKind kind_;
    const std::shared_ptr<EmulatedBackend> backend_;
    const Options options_;
    std::shared_ptr<EmulatedDevice> cable_;
    std::shared_ptr<EmulatedDevice> receiver_;
    std::unique_ptr<HeadsetLights> lights_;  // has its own lock
    std::string stateWarning_;

    mutable std::mutex mutex_;  // everything below
    Firmware firmware_;
    std::vector<FaultPlan> faults_;
    bool switchedOn_ = true;
    bool inReach_ = true;
    mutable double battery_ = 100.0;  // brought up to date when read
    mutable Clock::time_point batteryTime_;
    std::chrono::milliseconds drainPerPercent_{300000};  // a full battery lasts over 8 h
    std::chrono::milliseconds chargePerPercent_{30000};
    std::function<Clock::time_point()> clock_;

    std::mutex saveMutex_;  // taken before mutex_, never while holding it

    std::mutex delayMutex_;
    std::condition_variable_any delayWake_;
    std::deque<Pending> delayed_;
    std::jthread delayThread_;  // started with the first slow reply
};

}  // namespace halvex::emulator
