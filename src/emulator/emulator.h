// The set of emulated peripherals of one run, with the backend that serves them.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/emulated_backend.h"
#include "emulator/emulated_peripheral.h"
#include "emulator/headset_lights.h"

namespace halvex::platform {
class AppendFile;
}

namespace halvex::emulator {

class Emulator {
public:
    struct Options {
        // HALVEX_EMULATOR_STATE: folder that keeps each peripheral's memories across runs.
        std::string stateDir;
        // HALVEX_EMULATOR_TRACE: file that gets one line per report in or out.
        std::string traceFile;
    };
    static Options optionsFromEnvironment();

    explicit Emulator(Options options = {});
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    const std::shared_ptr<EmulatedBackend>& backend() const { return backend_; }

    // Plugs what a name of the emulation list stands for: "keyboard" is the keyboard's
    // cable, "keyboard-receiver" its receiver (the same keyboard), "headset" the headset.
    // False for an unknown name.
    bool plug(std::string_view name);
    bool unplug(std::string_view name);

    // The peripheral of a kind; created unplugged on first use.
    EmulatedPeripheral& peripheral(PeripheralKind kind);
    EmulatedPeripheral& keyboard() { return peripheral(PeripheralKind::Keyboard); }
    EmulatedPeripheral& mouse() { return peripheral(PeripheralKind::Mouse); }
    EmulatedPeripheral& mousePad() { return peripheral(PeripheralKind::MousePad); }
    EmulatedPeripheral& headset() { return peripheral(PeripheralKind::Headset); }
    // What the headset's LEDs show, from the colour reports it was sent.
    const HeadsetLights& headsetLights() { return *headset().lights(); }

    // What the user should hear about: unusable state files, an unwritable trace file.
    std::vector<std::string> warnings() const;

private:
    Options options_;
    std::shared_ptr<EmulatedBackend> backend_;
    std::shared_ptr<platform::AppendFile> trace_;
    mutable std::mutex mutex_;  // peripherals_ and warnings_
    std::array<std::unique_ptr<EmulatedPeripheral>, kPeripheralKinds> peripherals_;
    std::vector<std::string> warnings_;
};

// One trace line: '>' or '<', the path, then every byte as two lower-case hex digits,
// separated by single spaces; no line end.
std::string formatTraceLine(char direction, std::string_view path, std::span<const uint8_t> bytes);

// An emulator with the named peripherals plugged in, its options taken from the
// environment, installed as the process's HID backend. Warnings go to stderr.
std::shared_ptr<Emulator> installEmulator(const std::vector<std::string>& names);

}  // namespace halvex::emulator
