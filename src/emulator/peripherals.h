// The catalogue of simulated peripherals and how a run selects them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/emulated_backend.h"
#include "emulator/emulated_device.h"
#include "emulator/emulator.h"  // installEmulator

namespace halvex::emulator {

// Names accepted in an emulation list, in catalogue order: "keyboard",
// "keyboard-receiver", "mouse", "mouse-receiver", "mousepad", "headset". A "-receiver"
// entry is the peripheral reached through its 2.4 GHz receiver.
const std::vector<std::string_view>& peripheralNames();
// What a bare --emulate serves: every peripheral by cable.
const std::vector<std::string_view>& defaultPeripherals();

// The peripheral, and the side of it, that a name of the emulation list stands for;
// none for unknown names.
struct PeripheralSide {
    PeripheralKind kind;
    PeripheralPath path;
};
std::optional<PeripheralSide> peripheralSide(std::string_view name);

// The USB side of one peripheral, without firmware; null for an unknown name.
std::shared_ptr<EmulatedDevice> makePeripheral(std::string_view name);

// Splits a comma-separated list; an empty list means the default set. False with a
// message naming the offending entry for an unknown name.
bool parseEmulationList(std::string_view list, std::vector<std::string>& names, std::string& error);

// What a command line asks to emulate: HALVEX_EMULATE, then --emulate[=LIST].
struct EmulationChoice {
    bool emulate = false;
    std::vector<std::string> peripherals;
};
// Takes HALVEX_EMULATE when it is set; false with a message for a bad list.
bool emulationFromEnvironment(EmulationChoice& choice, std::string& error);
// True when `arg` is --emulate or --emulate=LIST; `error` is set for a bad list.
bool takeEmulateOption(std::string_view arg, EmulationChoice& choice, std::string& error);

}  // namespace halvex::emulator
