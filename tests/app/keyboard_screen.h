// The keyboard in its screen mode, as the screen tests drive it: the mode set in the
// profile and applied, the colour its live frames give a key, and the two-colour picture
// the test video source shows with what the sampling makes of it.
#pragma once

#include <cstdint>
#include <vector>

#include "devices/tervalin_keyboard_device.h"
#include "emulator/emulated_peripheral.h"
#include "emulator/emulator.h"

namespace halvex::test {

// 320 x 180, columns 0-199 (200, 30, 50), the rest (20, 100, 180). Walking the bitmap as the
// sampling does (worked out with a short script) gives 144 samples with means 124, 38, 66.
inline constexpr int kPictureWidth = 320;
inline constexpr int kPictureHeight = 180;
inline constexpr int kPictureSplit = 200;
inline constexpr uint32_t kPictureLeft = 0xC81E32;
inline constexpr uint32_t kPictureRight = 0x1464B4;
inline const std::vector<uint8_t> kPictureMeansAtFullBrightness{(124 * 255) >> 8, (38 * 255) >> 8,
                                                                (66 * 255) >> 8};

// Sets the profile's lighting mode at `brightness` (0-4) and applies the profile; false
// when the profile could not be saved.
inline bool applyKeyboardLighting(devices::CTervalinKeyboardDevice& keyboard, int mode,
                                  int brightness) {
    auto light = keyboard.profileData().ReadLightInfo();
    light.selectItem = static_cast<uint8_t>(mode);
    light.light = static_cast<uint8_t>(brightness);
    keyboard.profileData().WriteLightInfo(light);
    if (!keyboard.profileData().SaveProfile()) {
        return false;
    }
    keyboard.applyProfile();
    return true;
}

// Red, green and blue of key `key` in the last live frame the emulated keyboard got.
inline std::vector<uint8_t> liveFrameAt(emulator::Emulator& emu,
                                        const devices::CTervalinKeyboardDevice& keyboard, int key) {
    const auto frame = emu.keyboard().region(emulator::Region::Frame);
    const auto at = static_cast<size_t>(3 * keyboard.keyMaps().led[static_cast<size_t>(key)]);
    return {frame[at], frame[at + 1], frame[at + 2]};
}

}  // namespace halvex::test
