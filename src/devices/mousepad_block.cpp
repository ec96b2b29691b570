/*
 * Converts the pad's block between the codes it stores and the mode position and speed the program
 * uses: PadBlockFromWire makes the kept copy, TakeBlockLighting lays changes over it and
 * PadBlockToWire prepares it for sending.
 */
#include "devices/mousepad_block.h"

#include <algorithm>

namespace halvex::devices {

MousePadBlock PadBlockFromWire(std::span<const uint8_t> read, std::span<const int> codes,
                               uint8_t currentMode) {
    MousePadBlock kept{};
    // Without this check copy_n would read past the end of a short span.
    if (read.size() < kMousePadBlockSize) {
        return kept;
    }
    std::copy_n(read.begin(), kMousePadBlockSize, kept.begin());
    kept[padblock::kMode] = CodeToMode(kept[padblock::kMode], codes, currentMode);
    kept[padblock::kSpeed] = InvertSpeed(kept[padblock::kSpeed]);
    return kept;
}

MousePadBlock PadBlockToWire(const MousePadBlock& kept, std::span<const int> codes) {
    MousePadBlock out = kept;
    out[padblock::kMode] = ListCode(kept[padblock::kMode], codes);
    // On a copy, so kept stays in the program's terms.
    out[padblock::kSpeed] = InvertSpeed(kept[padblock::kSpeed]);
    return out;
}

void TakeBlockLighting(MousePadBlock& kept, const BlockLighting& v) {
    using namespace padblock;
    kept[kMode] = v.mode;
    kept[kBrightness] = v.brightness;
    kept[kSpeed] = v.speed;
    kept[kMultiColour] = v.multiColour;
    kept[kRed] = v.red;
    kept[kGreen] = v.green;
    kept[kBlue] = v.blue;
}

}  // namespace halvex::devices
