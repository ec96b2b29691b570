// The controllers of Halvex's own devices: which LEDs and zones each kind shows to
// clients, which modes it offers (its direct mode first, then the effects of its effect
// list with what each lets a client set), and how a client's mode values become the
// device's lighting record. Plain data in, plain data out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "profile/profile_records.h"
#include "sdk/controller.h"
#include "sdk/session.h"

namespace halvex::sdk {

inline constexpr size_t kKeyboardKeyIds = 170;
inline constexpr uint8_t kNoKeyLed = 0xFF;
inline constexpr char kDirectModeName[] = "Direct";

struct EffectFact {
    std::string name;  // as shown to clients
    bool visible = false;
    int code = 0;  // the device's number of the effect
};

// What the program knows of one device.
struct DeviceFacts {
    int deviceType = 0;  // 1 keyboard, 2 mouse, 3 mouse pad, 7 headset (cable types)
    std::string name;
    std::string vendor;
    std::string description;
    std::string version;              // of the firmware
    std::string location;             // the device path
    std::vector<EffectFact> effects;  // in the device's list order
    profile::LightInfoRecord light;   // what the profile holds now
    int ledCount = 0;                 // LEDs of the device's colour list
    // The keyboard: each key id's LED (kNoKeyLed: none) and the key's name.
    std::array<uint8_t, kKeyboardKeyIds> keyLeds{};
    std::vector<std::string> keyNames;
};

struct DeviceController {
    Controller controller;  // colours all dark
    // Per LED of the controller, the entry of the device's colour list it lights.
    std::vector<uint16_t> ledTargets;
    // Per mode, the effect list position it stands for; -1 for the direct mode.
    std::vector<int> modePositions;
    ControllerShape shape;
};

// The controller as the device is now; `direct` when a client drives its LEDs.
DeviceController DescribeDevice(const DeviceFacts& facts, bool direct);

// The lighting record that shows effect `position` with the values a client sent for it
// (held to their ranges; those the effect does not take stay as in `current`).
// `version` is the protocol version the values came in (brightness from 3 on).
profile::LightInfoRecord LightingOfMode(int deviceType, int position, const Mode& values,
                                        uint32_t version, const profile::LightInfoRecord& current);

}  // namespace halvex::sdk
