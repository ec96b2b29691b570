// What the emulated keyboard shows when a client gives every key one colour, for the SDK
// server's tests.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "emulator/emulated_peripheral.h"
#include "emulator/firmware.h"

namespace halvex::app::sdk_testing {

// The LED of each of the keyboard's key positions (0xFF: none), as its map holds it.
inline std::vector<uint8_t> KeyboardLeds(emulator::EmulatedPeripheral& keyboard) {
    std::vector<uint8_t> map = keyboard.region(emulator::Region::LedMap);
    map.resize(keyboard.region(emulator::Region::Frame).size() / 3);
    return map;
}

// The frame with every key's light in `colour`, the LEDs of no key dark.
inline std::vector<uint8_t> KeyboardFrameOf(emulator::EmulatedPeripheral& keyboard,
                                            std::array<uint8_t, 3> colour) {
    std::vector<uint8_t> frame(keyboard.region(emulator::Region::Frame).size(), 0);
    for (const uint8_t led : KeyboardLeds(keyboard)) {
        if (led != 0xFF && 3u * led + 2 < frame.size()) {
            std::copy(colour.begin(), colour.end(), frame.begin() + 3 * led);
        }
    }
    return frame;
}

}  // namespace halvex::app::sdk_testing
