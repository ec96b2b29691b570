#include "emulator/emulated_peripheral.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "emulator/firmware_state.h"
#include "emulator/peripherals.h"
#include "emulator/report_descriptors.h"
#include "platform/file_system.h"
#include "platform/hid_path.h"

namespace halvex::emulator {

namespace {

constexpr uint8_t kQueryReceiverLink = 0xAA;
constexpr uint8_t kReadStatus = 0x1A;
constexpr uint8_t kStreamKeyColours = 0x12;

}  // namespace

EmulatedPeripheral::EmulatedPeripheral(PeripheralKind kind,
                                       std::shared_ptr<EmulatedBackend> backend, Options options)
    : kind_(kind),
      backend_(std::move(backend)),
      options_(std::move(options)),
      cable_(makePeripheral(definitionOf(kind).name)),
      firmware_(kind),
      clock_([] { return Clock::now(); }) {
    if (definitionOf(kind).wireless()) {
        receiver_ = makePeripheral(definitionOf(kind).receiverName);
    }
    if (definitionOf(kind).config.colourReportId != 0) {
        lights_ = std::make_unique<HeadsetLights>();
    }
    batteryTime_ = clock_();
    if (!options_.stateDir.empty()) {
        // A state file holds a few hundred kilobytes of emulated memories at most.
        const auto content = platform::readWholeFile(stateFile(), size_t{16} << 20);
        if (content.status == platform::FileReadStatus::Unreadable) {
            stateWarning_ = "ignoring " + stateFile() + ": " + std::strerror(content.error);
        }
        if (content.status == platform::FileReadStatus::Ok) {
            std::string error;
            if (!loadFirmwareState(firmware_, content.bytes, error)) {
                stateWarning_ = "ignoring " + stateFile() + ": " + error;
            }
        }
    }
    cable_->setOutputHandler([this](EmulatedDevice&, const EmulatedDevice::OutputReport& r) {
        onReport(PeripheralPath::Cable, r);
    });
    if (receiver_) {
        receiver_->setOutputHandler([this](EmulatedDevice&, const EmulatedDevice::OutputReport& r) {
            onReport(PeripheralPath::Receiver, r);
        });
    }
}

EmulatedPeripheral::~EmulatedPeripheral() {
    // Waits for a report being handled, then no more arrive.
    cable_->setOutputHandler(nullptr);
    if (receiver_) {
        receiver_->setOutputHandler(nullptr);
    }
    // Stopped only after the handlers are gone, since a late request could otherwise queue a reply
    // and start the thread again. Replies still waiting are dropped.
    if (delayThread_.joinable()) {
        delayThread_.request_stop();
        delayWake_.notify_all();
        delayThread_.join();
    }
    unplugCable();
    unplugReceiver();
}

void EmulatedPeripheral::plugCable() {
    {
        std::lock_guard lock(mutex_);
        // Books the time so far at the drain rate before the cable changes the direction;
        // unplugCable does the same for the charge rate.
        updateBatteryLocked();
    }
    backend_->plug(cable_);
}

void EmulatedPeripheral::unplugCable() {
    {
        std::lock_guard lock(mutex_);
        updateBatteryLocked();
    }
    backend_->unplug(cable_);
}

bool EmulatedPeripheral::cablePlugged() const {
    return cable_->plugged();
}

void EmulatedPeripheral::plugReceiver() {
    if (receiver_) {
        backend_->plug(receiver_);
    }
}

void EmulatedPeripheral::unplugReceiver() {
    if (receiver_) {
        backend_->unplug(receiver_);
    }
}

bool EmulatedPeripheral::receiverPlugged() const {
    return receiver_ && receiver_->plugged();
}

const std::shared_ptr<EmulatedDevice>& EmulatedPeripheral::device(PeripheralPath path) const {
    return path == PeripheralPath::Receiver ? receiver_ : cable_;
}

// Returns an empty string when the device does not exist for this kind, is not plugged in, or has
// no such collection on its configuration interface.
std::string EmulatedPeripheral::path(PeripheralPath which, int collection) const {
    const auto& dev = device(which);
    if (!dev) {
        return {};
    }
    for (const auto& p : backend_->pathsOf(*dev)) {
        const auto parts = platform::parseHidPath(p);
        // Collection 0: the interface has only the one.
        if (parts.interfaceNumber == definitionOf(kind_).config.number &&
            (parts.collection == collection || parts.collection == 0)) {
            return p;
        }
    }
    return {};
}

void EmulatedPeripheral::setSwitchedOn(bool on) {
    std::lock_guard lock(mutex_);
    switchedOn_ = on;
}

void EmulatedPeripheral::setInReach(bool inReach) {
    std::lock_guard lock(mutex_);
    inReach_ = inReach;
}

bool EmulatedPeripheral::reachable() const {
    std::lock_guard lock(mutex_);
    return reachableLocked();
}

bool EmulatedPeripheral::reachableLocked() const {
    // The limit of 1.0 agrees with battery(), which rounds down: at 0.9 it reports 0 and the
    // wireless link is dead.
    return switchedOn_ && inReach_ && battery_ >= 1.0;
}

void EmulatedPeripheral::setBattery(int percent) {
    std::lock_guard lock(mutex_);
    // Moves the time mark to now, so earlier time is not charged against the new level.
    updateBatteryLocked();
    battery_ = std::clamp(percent, 0, 100);
}

int EmulatedPeripheral::battery() const {
    std::lock_guard lock(mutex_);
    updateBatteryLocked();
    return static_cast<int>(std::floor(battery_));
}

void EmulatedPeripheral::setBatteryRates(std::chrono::milliseconds drainPerPercent,
                                         std::chrono::milliseconds chargePerPercent) {
    std::lock_guard lock(mutex_);
    updateBatteryLocked();
    // At least 1 ms, because the battery update divides by these values.
    drainPerPercent_ = std::max(drainPerPercent, std::chrono::milliseconds(1));
    chargePerPercent_ = std::max(chargePerPercent, std::chrono::milliseconds(1));
}

void EmulatedPeripheral::setClock(std::function<Clock::time_point()> clock) {
    std::lock_guard lock(mutex_);
    clock_ = clock ? std::move(clock) : [] { return Clock::now(); };
    // Time points of two clocks cannot be compared, so the interval starts afresh on the new one.
    batteryTime_ = clock_();
}

// Battery level is computed on demand from the time since the last call; the caller must hold
// mutex_. With 60000 ms per percent, 90000 ms on the cable add 1.5. Call it before anything that
// changes the rate or the direction, or the past interval is booked wrongly.
void EmulatedPeripheral::updateBatteryLocked() const {
    const auto now = clock_();
    const auto elapsed = std::chrono::duration<double, std::milli>(now - batteryTime_).count();
    // Advanced even when nothing is booked, so the same interval is never counted twice.
    batteryTime_ = now;
    if (!firmware_.wireless() || elapsed <= 0) {
        return;
    }
    if (cable_->plugged()) {
        battery_ =
            std::min(100.0, battery_ + elapsed / static_cast<double>(chargePerPercent_.count()));
    } else {
        battery_ =
            std::max(0.0, battery_ - elapsed / static_cast<double>(drainPerPercent_.count()));
    }
}

// Sends the code low byte first: 0x1003 goes out as 03 10 after the report id. The cable wins when
// both paths are plugged in, and false means that no path could carry the code.
bool EmulatedPeripheral::notify(uint16_t code) {
    const ConfigInterface& config = definitionOf(kind_).config;
    const uint8_t report[] = {config.codeReportId, static_cast<uint8_t>(code & 0xFF),
                              static_cast<uint8_t>(code >> 8)};
    if (cable_->plugged()) {
        return cable_->sendInputReport(config.number, report);
    }
    if (receiverPlugged() && reachable()) {
        return receiver_->sendInputReport(config.number, report);
    }
    return false;
}

bool EmulatedPeripheral::switchProfile(int profile) {
    {
        std::lock_guard lock(mutex_);
        if (!firmware_.selectProfile(profile)) {
            return false;
        }
    }
    saveState();
    // Profile 3 is announced as 0x1003. The lock scope has ended by now because saveState and
    // notify lock mutex_ themselves.
    return notify(static_cast<uint16_t>(0x1000 + profile));
}

bool EmulatedPeripheral::switchProfile(int profile, int nibble) {
    {
        std::lock_guard lock(mutex_);
        if (!firmware_.selectProfileWithNibble(profile, nibble)) {
            return false;
        }
    }
    saveState();
    // The nibble sits in bits 4 to 7: nibble 2 with profile 3 gives 0x1100 + 0x20 + 3 = 0x1123.
    return notify(static_cast<uint16_t>(0x1100 + (nibble << 4) + profile));
}

void EmulatedPeripheral::injectFault(const FaultPlan& plan) {
    std::lock_guard lock(mutex_);
    faults_.push_back(plan);
}

void EmulatedPeripheral::clearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

std::vector<uint8_t> EmulatedPeripheral::region(Region which) const {
    std::lock_guard lock(mutex_);
    const auto bytes = firmware_.region(which);
    return {bytes.begin(), bytes.end()};
}

std::vector<uint8_t> EmulatedPeripheral::settingsBlock(int profile) const {
    std::lock_guard lock(mutex_);
    return firmware_.settingsBlock(profile);
}

bool EmulatedPeripheral::hostLighting() const {
    std::lock_guard lock(mutex_);
    return firmware_.hostLighting();
}

uint64_t EmulatedPeripheral::framesShown() const {
    std::lock_guard lock(mutex_);
    return firmware_.framesShown();
}

uint64_t EmulatedPeripheral::requestCount(uint8_t command) const {
    std::lock_guard lock(mutex_);
    return firmware_.requestCount(command);
}

// Picks the first plan that matches the command, where command 0 matches any. The plan is copied
// to the caller, because the original may be erased here or by clearFaults while the copy is still
// in use.
const FaultPlan* EmulatedPeripheral::takeFault(uint8_t command, FaultPlan& taken) {
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->command != 0 && it->command != command) {
            continue;
        }
        // A plan that is still skipping uses up the request, and later plans are not consulted.
        // With skip 2 and times 1, the third matching request gets the fault.
        if (it->skip > 0) {
            --it->skip;
            return nullptr;
        }
        taken = *it;
        if (--it->times <= 0) {
            faults_.erase(it);
        }
        return &taken;
    }
    return nullptr;
}

// Must run under mutex_. The receiver's own cases come first, so a request to an unreachable
// peripheral never gets to the firmware, and a Status fault then has no effect except on the link
// query.
Report EmulatedPeripheral::answer(PeripheralPath path, const Report& request,
                                  const FaultPlan* fault, bool& changed) {
    changed = false;
    using Kind = FaultPlan::Kind;
    if (path == PeripheralPath::Receiver) {
        if (request[3] == kQueryReceiverLink) {
            // The receiver answers this itself.
            const uint8_t state[] = {static_cast<uint8_t>(reachableLocked() ? 0xFF : 0x00)};
            return replyTo(request, fault && fault->kind == Kind::Status ? fault->status : 0,
                           state);
        }
        if (!reachableLocked()) {
            // Tells the host that the peripheral is out of reach by answering with the link
            // query's command in byte 3, sealed after that change.
            Report reply = replyTo(request, 0);
            reply[3] = kQueryReceiverLink;
            sealReport(reply);
            return reply;
        }
    }
    if (fault && fault->kind == Kind::Status) {
        return Firmware::refuse(request, fault->status);
    }
    if (request[3] == kReadStatus) {
        updateBatteryLocked();
        const bool wireless = firmware_.wireless();
        // Rounded down, so 99.6 counts as 99 and still shows as charging on the cable.
        const auto level = static_cast<uint8_t>(std::floor(battery_));
        uint8_t charge = 2;  // full, or powered by the bus only
        if (wireless && !cable_->plugged()) {
            charge = 0;
        } else if (wireless && level < 100) {
            charge = 1;
        }
        // The firmware has no view of the battery or cable, so the values are set just before it
        // handles the read.
        firmware_.setStatus(level, charge);
    }
    Report incoming = request;
    if (fault && fault->kind == Kind::BadChecksum) {
        // Flipping bits in byte 1 of a copy makes the firmware see a damaged request, and the
        // reply is whatever it gives to that.
        incoming[1] ^= 0x5A;
    }
    const auto result = firmware_.handle(incoming);
    changed = result.changed;
    return result.reply;
}

// Runs on the host's writing thread inside the device's handler lock, so requests on one path are
// handled one by one, while cable and receiver can overlap and meet at mutex_. Reports that fit
// neither the lights nor the protocol are dropped without a reply.
void EmulatedPeripheral::onReport(PeripheralPath path, const EmulatedDevice::OutputReport& report) {
    const ConfigInterface& config = definitionOf(kind_).config;
    if (report.interfaceNumber != config.number || report.bytes.empty()) {
        return;
    }
    if (lights_ && report.bytes[0] == config.colourReportId) {
        lights_->take(report.bytes);
        return;
    }
    // Only the vendor reports of the configuration interface speak the protocol.
    if (report.bytes.size() != kReportBytes || report.bytes[0] != kVendorReportId) {
        return;
    }
    Report request;
    std::copy(report.bytes.begin(), report.bytes.end(), request.begin());

    using Kind = FaultPlan::Kind;
    FaultPlan fault;
    bool faulted = false;
    bool changed = false;
    Report reply{};
    {
        std::lock_guard lock(mutex_);
        const FaultPlan* f = takeFault(request[3], fault);
        faulted = f != nullptr;
        if (faulted && (fault.kind == Kind::NoReply || fault.kind == Kind::Unplug)) {
            // Lost on the way: nothing acts on it.
        } else {
            reply = answer(path, request, f, changed);
        }
    }
    // Done after mutex_ is released, because unplugCable locks it to settle the battery.
    if (faulted && fault.kind == Kind::Unplug) {
        if (path == PeripheralPath::Cable) {
            unplugCable();
        } else {
            unplugReceiver();
        }
        return;
    }
    if (faulted && fault.kind == Kind::NoReply) {
        return;
    }
    // Streamed key colours never cause a file write, even when they change the state.
    if (changed && request[3] != kStreamKeyColours) {
        saveState();
    }
    if (faulted && fault.kind == Kind::WrongEcho) {
        for (int i = 0; i < fault.strays; ++i) {
            Report stray = reply;
            // Flipping the top bit makes the echo differ from the request: 0x1A comes back as
            // 0x9A. The strays go out ahead of the real reply, so a host has to skip them to find
            // it.
            stray[3] = static_cast<uint8_t>(request[3] ^ 0x80);
            sealReport(stray);
            send(path, stray);
        }
    }
    if (faulted && fault.kind == Kind::SlowReply) {
        sendLater(path, reply, fault.delay);
        return;
    }
    send(path, reply);
}

void EmulatedPeripheral::send(PeripheralPath path, const Report& report) {
    if (const auto& dev = device(path)) {
        dev->sendInputReport(definitionOf(kind_).config.number, report);
    }
}

void EmulatedPeripheral::sendLater(PeripheralPath path, const Report& report,
                                   std::chrono::milliseconds delay) {
    std::lock_guard lock(delayMutex_);
    const auto due = Clock::now() + delay;
    // Inserts before the first entry due later, so the queue stays sorted and equal times keep
    // their order: a reply due at 15 goes between 10 and 20.
    const auto at = std::find_if(delayed_.begin(), delayed_.end(),
                                 [due](const Pending& p) { return p.due > due; });
    delayed_.insert(at, Pending{due, path, report});
    if (!delayThread_.joinable()) {
        delayThread_ = std::jthread([this](std::stop_token stop) { delayLoop(stop); });
    }
    delayWake_.notify_all();
}

// Holds the queue lock except while sending. Every wait is followed by a fresh look at the queue
// and the stop request, so the cause of a wake-up does not matter.
void EmulatedPeripheral::delayLoop(std::stop_token stop) {
    std::unique_lock lock(delayMutex_);
    while (!stop.stop_requested()) {
        if (delayed_.empty()) {
            delayWake_.wait(lock, stop, [this] { return !delayed_.empty(); });
            continue;
        }
        const auto due = delayed_.front().due;
        if (Clock::now() < due) {
            // Wakes early only when a newly queued reply is due sooner than the one being waited
            // for; due is a copy because the front may change meanwhile.
            delayWake_.wait_until(lock, stop, due, [this, due] {
                return !delayed_.empty() && delayed_.front().due < due;
            });
            continue;
        }
        const Pending next = delayed_.front();
        delayed_.pop_front();
        // Released so that handlers can queue further replies while this one is delivered.
        lock.unlock();
        send(next.path, next.report);
        lock.lock();
    }
}

std::string EmulatedPeripheral::stateFile() const {
    // Named by kind alone, so two peripherals of one kind need different directories to keep
    // separate states.
    return options_.stateDir + "/" + std::string(kindName(kind_)) + ".state";
}

void EmulatedPeripheral::saveState() {
    if (options_.stateDir.empty()) {
        return;
    }
    // Held across both snapshot and write, so an older snapshot cannot overwrite a newer one.
    // mutex_ covers only the snapshot, which keeps requests from waiting on the disk.
    std::lock_guard saving(saveMutex_);
    std::string text;
    {
        std::lock_guard lock(mutex_);
        text = saveFirmwareState(firmware_);
    }
    // A failed write is only printed; the state in memory stays valid and the next save tries
    // again.
    if (const int error = platform::replaceFile(stateFile(), text); error != 0) {
        std::fprintf(stderr, "halvex emulator: cannot write %s: %s\n", stateFile().c_str(),
                     std::strerror(error));
    }
}

}  // namespace halvex::emulator
