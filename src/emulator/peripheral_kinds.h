// The emulated peripherals that run the vendor firmware, one row per kind: the name the
// emulation list gives it, how it shows on USB by cable and through its receiver, the HID
// interface its firmware answers on, and the shape of its firmware's memories. A new kind
// is an enumerator and a row here, plus what it holds when it leaves the factory
// (factory_data.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "emulator/report_descriptors.h"
#include "platform/hid_types.h"

namespace halvex::emulator {

// In the order of the rows of kPeripheralDefinitions.
enum class PeripheralKind { Keyboard, Mouse, MousePad, Headset };

inline constexpr int kOnboardProfiles = 5;

struct FirmwareLayout {
    uint8_t keyPositions;  // N
    uint8_t macroUnits;
    int ledCount;        // LEDs a live frame covers
    size_t blockSize;    // settings block of one on-board profile
    size_t blockStride;  // distance between blocks
    int nibbleByte;      // block byte that keeps the nibble of a 0x11np profile switch; -1: none
    bool hasKeyTable;
    bool hasRecoil;

    constexpr size_t settingsAreaSize() const { return blockStride * kOnboardProfiles; }
    constexpr size_t macroCapacity() const { return size_t{macroUnits} * 128; }
    constexpr size_t frameLength() const { return static_cast<size_t>(ledCount) * 3; }
};

// The HID interface that carries the vendor protocol, the notification codes and, on the
// headset, the colour reports.
struct ConfigInterface {
    int number;
    std::vector<uint8_t> (*descriptor)();
    uint8_t codeReportId;  // input report of the notification codes
    // An output report the interface's endpoint takes although its descriptor does not
    // list it (0: none); hidraw hands such a report to the device as written.
    UndeclaredReport undeclaredOutput;
    uint8_t colourReportId;  // the headset's own colour reports; 0: none
};

inline constexpr ConfigInterface kGamingInterface{
    .number = 1,
    .descriptor = gamingInterfaceDescriptor,
    .codeReportId = kConsumerReportId,
    .undeclaredOutput = {},
    .colourReportId = 0,
};
// Interfaces 0-2 are audio; the one HID interface shows a single consumer-control
// collection, and its descriptor lists the vendor protocol's replies but not its requests.
inline constexpr ConfigInterface kHeadsetInterface{
    .number = 3,
    .descriptor = headsetInterfaceDescriptor,
    .codeReportId = kHeadsetCodeReportId,
    .undeclaredOutput = {kVendorReportId, 64},
    .colourReportId = kHeadsetColourReportId,
};

struct PeripheralDefinition {
    PeripheralKind kind;
    std::string_view name;  // its cable in the emulation list; names its state file
    platform::HidAttributes cable;
    std::string_view receiverName;  // empty: no receiver, so no radio and no battery
    platform::HidAttributes receiver;
    // Interface 0; null when the peripheral has no HID interface before its
    // configuration interface.
    std::vector<uint8_t> (*bootDescriptor)();
    ConfigInterface config;
    FirmwareLayout layout;

    constexpr bool wireless() const { return !receiverName.empty(); }
};

inline constexpr uint16_t kPeripheralVendorId = 0x320F;

inline constexpr PeripheralDefinition kPeripheralDefinitions[] = {
    {.kind = PeripheralKind::Keyboard,
     .name = "keyboard",
     .cable = {kPeripheralVendorId, 0x5055, 0x0102},
     .receiverName = "keyboard-receiver",
     .receiver = {kPeripheralVendorId, 0x5088, 0x0101},
     .bootDescriptor = bootKeyboardDescriptor,
     .config = kGamingInterface,
     .layout = {.keyPositions = 132,
                .macroUnits = 0x20,
                .ledCount = 132,
                .blockSize = 64,
                .blockStride = 64,
                .nibbleByte = 17,
                .hasKeyTable = true,
                .hasRecoil = false}},
    {.kind = PeripheralKind::Mouse,
     .name = "mouse",
     .cable = {kPeripheralVendorId, 0x50EF, 0x0103},
     .receiverName = "mouse-receiver",
     .receiver = {kPeripheralVendorId, 0x221D, 0x0101},
     .bootDescriptor = bootMouseDescriptor,
     .config = kGamingInterface,
     .layout = {.keyPositions = 16,
                .macroUnits = 0x10,
                .ledCount = 15,
                .blockSize = 71,
                .blockStride = 128,
                .nibbleByte = 12,  // the current DPI stage
                .hasKeyTable = true,
                .hasRecoil = true}},
    {.kind = PeripheralKind::MousePad,
     .name = "mousepad",
     .cable = {kPeripheralVendorId, 0x1004, 0x0100},
     .receiverName = {},
     .receiver = {},
     .bootDescriptor = bootKeyboardDescriptor,
     .config = kGamingInterface,
     .layout = {.keyPositions = 0,
                .macroUnits = 0,
                .ledCount = 15,
                .blockSize = 64,
                .blockStride = 64,
                .nibbleByte = -1,
                .hasKeyTable = false,
                .hasRecoil = false}},
    {.kind = PeripheralKind::Headset,
     .name = "headset",
     .cable = {0x0C76, 0x1630, 0x0100},
     .receiverName = {},
     .receiver = {},
     .bootDescriptor = nullptr,
     .config = kHeadsetInterface,
     .layout = {.keyPositions = 0,
                .macroUnits = 0,
                .ledCount = 13,
                .blockSize = 64,
                .blockStride = 64,
                .nibbleByte = -1,
                .hasKeyTable = false,
                .hasRecoil = false}},
};

inline constexpr size_t kPeripheralKinds = std::size(kPeripheralDefinitions);

static_assert(
    [] {
        for (size_t i = 0; i < kPeripheralKinds; ++i) {
            if (static_cast<size_t>(kPeripheralDefinitions[i].kind) != i) {
                return false;
            }
        }
        return true;
    }(),
    "the rows of kPeripheralDefinitions follow PeripheralKind");

constexpr const PeripheralDefinition& definitionOf(PeripheralKind kind) {
    return kPeripheralDefinitions[static_cast<size_t>(kind)];
}
// "keyboard", "mouse", "mousepad", "headset".
constexpr std::string_view kindName(PeripheralKind kind) {
    return definitionOf(kind).name;
}
constexpr const FirmwareLayout& layoutOf(PeripheralKind kind) {
    return definitionOf(kind).layout;
}

}  // namespace halvex::emulator
