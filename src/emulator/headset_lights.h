// The emulated headset's 13 LEDs as its colour output reports (report id 0xFF, 17 bytes)
// set them: byte 1 the group (0x22 or 0x44, each carrying the whole frame), byte 2 the
// channel and half (0xAA/0xAB/0xAC red/green/blue of LEDs 0-6 in bytes 4-10, 0xAD/0xAE/
// 0xAF of LEDs 7-12 in bytes 4-9). A frame is complete with group 0x44's last blue half.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <span>

namespace halvex::emulator {

class HeadsetLights {
public:
    static constexpr int kLeds = 13;
    struct Colour {
        uint8_t red = 0;
        uint8_t green = 0;
        uint8_t blue = 0;
        bool operator==(const Colour&) const = default;
    };
    using Leds = std::array<Colour, kLeds>;

    // Takes one output report; false for one that is no colour report.
    bool take(std::span<const uint8_t> report);
    // What the LEDs show (group 0x22's values).
    Leds leds() const;
    // Whether both groups carry the same colours, as the headset expects.
    bool groupsAgree() const;
    uint64_t frames() const;
    uint64_t refused() const;

private:
    mutable std::mutex mutex_;
    std::array<std::array<std::array<uint8_t, kLeds>, 3>, 2> values_{};  // group, channel, LED
    uint64_t frames_ = 0;
    uint64_t refused_ = 0;
};

}  // namespace halvex::emulator
