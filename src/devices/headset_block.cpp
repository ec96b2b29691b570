#include "devices/headset_block.h"

#include <algorithm>

namespace halvex::devices {

HeadsetBlock HeadsetBlockFromWire(std::span<const uint8_t> read, const HeadsetBlock& previous,
                                  std::span<const int> codes) {
    if (read.size() < kHeadsetBlockSize) {
        return previous;
    }
    HeadsetBlock kept{};
    std::copy_n(read.begin(), kHeadsetBlockSize, kept.begin());
    // The previous mode is passed along for codes that name no place in the list.
    kept[blocklight::kMode] =
        CodeToMode(kept[blocklight::kMode], codes, previous[blocklight::kMode]);
    // Subtracting from 4 is its own inverse: wire 1 is kept as 3, and HeadsetBlockToWire sends 3
    // as 1 again.
    kept[blocklight::kSpeed] = static_cast<uint8_t>(4 - kept[blocklight::kSpeed]);
    return kept;
}

HeadsetBlock HeadsetBlockToWire(const HeadsetBlock& kept, std::span<const int> codes) {
    HeadsetBlock wire = kept;
    wire[blocklight::kMode] = ListCode(kept[blocklight::kMode], codes);
    wire[blocklight::kSpeed] = static_cast<uint8_t>(4 - kept[blocklight::kSpeed]);
    return wire;
}

uint8_t HeadsetChannel(uint8_t channel, uint8_t factor) {
    // For example, 200 x 128 gives 100, while 255 x 255 gives 254 and is capped to 247.
    const int value = (int{channel} * int{factor}) >> 8;
    return static_cast<uint8_t>(std::min(value, int{kHeadsetChannelCap}));
}

HeadsetFrame HeadsetColourFrame(std::span<const lighting::KeyColour> leds, bool scaled) {
    constexpr int kFirstHalf = 7;
    // Byte 2 of each report: the channel (red, green, blue) and the half.
    constexpr uint8_t kFirstHalfCode[] = {0xAA, 0xAB, 0xAC};
    constexpr uint8_t kSecondHalfCode[] = {0xAD, 0xAE, 0xAF};
    constexpr uint8_t kGroups[] = {0x22, 0x44};

    std::array<std::array<uint8_t, kHeadsetLeds>, 3> values{};
    for (int i = 0; i < kHeadsetLeds && static_cast<size_t>(i) < leds.size(); ++i) {
        const lighting::KeyColour& led = leds[static_cast<size_t>(i)];
        const auto channel = [&](uint8_t v) {
            return scaled ? HeadsetChannel(v, led.factor)
                          : std::min(v, uint8_t{kHeadsetChannelCap});
        };
        values[0][static_cast<size_t>(i)] = channel(led.red);
        values[1][static_cast<size_t>(i)] = channel(led.green);
        values[2][static_cast<size_t>(i)] = channel(led.blue);
    }

    HeadsetFrame frame{};
    size_t next = 0;
    for (size_t channel = 0; channel < 3; ++channel) {
        const auto& v = values[channel];
        for (const uint8_t group : kGroups) {
            HeadsetReport& first = frame[next++];
            first[0] = kHeadsetColourReportId;
            first[1] = group;
            first[2] = kFirstHalfCode[channel];
            std::copy_n(v.begin(), kFirstHalf, first.begin() + 4);
            // The second half is the first's report with six values written over it.
            HeadsetReport& second = frame[next++];
            second = first;
            second[2] = kSecondHalfCode[channel];
            std::copy(v.begin() + kFirstHalf, v.end(), second.begin() + 4);
        }
    }
    return frame;
}

}  // namespace halvex::devices
