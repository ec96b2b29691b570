/*
 * Converts between the lighting bytes of a settings block and BlockLighting, translating mode
 * codes and inverted speeds on the way. ReadBlockLighting does both translations itself, whereas
 * WriteBlockLighting expects a mode code already looked up, as ListCode provides.
 */
#include "devices/block_lighting.h"

#include <algorithm>

namespace halvex::devices {

uint8_t InvertSpeed(uint8_t value) {
    // Within 0-4 the function undoes itself: 1 becomes 3 and 3 becomes 1.
    return value <= 4 ? static_cast<uint8_t>(4 - value) : 0;
}

uint8_t ListCode(int mode, std::span<const int> codes) {
    if (mode >= 0 && static_cast<size_t>(mode) < codes.size()) {
        return static_cast<uint8_t>(codes[static_cast<size_t>(mode)]);
    }
    return static_cast<uint8_t>(mode);
}

uint8_t CodeToMode(uint8_t code, std::span<const int> codes, uint8_t current) {
    // Tested before the search, so the host-driven code keeps the current mode even if the list
    // contains it.
    if (code == kHostDrivenCode) {
        return current;
    }
    const auto it = std::find(codes.begin(), codes.end(), int{code});
    // With codes {3, 7, 9}, code 7 gives mode 1, and the unlisted 4 stays 4.
    return it == codes.end() ? code : static_cast<uint8_t>(it - codes.begin());
}

BlockLighting ReadBlockLighting(std::span<const uint8_t> b, std::span<const int> codes,
                                uint8_t currentMode) {
    using namespace blocklight;
    BlockLighting v;
    if (b.size() <= kBlue) {
        return v;
    }
    v.mode = CodeToMode(b[kMode], codes, currentMode);
    v.brightness = b[kBrightness];
    v.speed = InvertSpeed(b[kSpeed]);
    v.direction = b[kDirection];
    v.multiColour = b[kMultiColour];
    v.red = b[kRed];
    v.green = b[kGreen];
    v.blue = b[kBlue];
    return v;
}

void WriteBlockLighting(std::span<uint8_t> b, const BlockLighting& v, uint8_t modeCode) {
    using namespace blocklight;
    // kBlue is the highest index used, so nine bytes are needed; a shorter block is left
    // untouched.
    if (b.size() <= kBlue) {
        return;
    }
    b[kMode] = modeCode;
    b[kBrightness] = v.brightness;
    b[kSpeed] = InvertSpeed(v.speed);
    b[kDirection] = v.direction;
    b[kMultiColour] = v.multiColour;
    b[kRed] = v.red;
    b[kGreen] = v.green;
    b[kBlue] = v.blue;
}

}  // namespace halvex::devices
