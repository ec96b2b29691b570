/*
 * Converts between the keyboard's settings block and the program's values. Reading takes the
 * lighting part through ReadBlockLighting, copies single-byte settings and turns the stored
 * seconds into a sleep option. Building starts from the last block read, so bytes it does not set
 * go back unchanged.
 */
#include "devices/keyboard_block.h"

#include <algorithm>

namespace halvex::devices {

namespace {

constexpr uint16_t kSleepTimes[] = {60, 180, 300, 1800, kSleepNeverSeconds};

}  // namespace

uint8_t ModeToCode(int mode, std::span<const int> codes) {
    const uint8_t code = ListCode(mode, codes);
    return code == 29 || code == 30 ? kHostDrivenCode : code;
}

// Only the four finite times are compared, so 600 gives option 4 just as 0xFFFF does.
int SleepOption(uint16_t seconds) {
    for (int option = 0; option < kSleepNever; ++option) {
        if (kSleepTimes[option] == seconds) {
            return option;
        }
    }
    return kSleepNever;
}

bool SleepSeconds(int option, uint16_t& seconds) {
    if (option < 0 || option > kSleepNever) {
        return false;
    }
    seconds = kSleepTimes[option];
    return true;
}

// The low byte comes first: 0x08, 0x07 reads as 0x0708, which is 1800 seconds.
uint16_t blockSleepSeconds(std::span<const uint8_t> b) {
    if (b.size() <= block::kSleep + 1) {
        return 0;
    }
    return static_cast<uint16_t>(b[block::kSleep] | b[block::kSleep + 1] << 8);
}

KeyboardBlockValues ReadKeyboardBlock(const KeyboardBlock& b, std::span<const int> codes,
                                      uint8_t currentMode) {
    KeyboardBlockValues v;
    // Assigns the BlockLighting base alone; the fields added by KeyboardBlockValues are filled one
    // by one below.
    static_cast<BlockLighting&>(v) = ReadBlockLighting(b, codes, currentMode);
    v.lampMode = b[block::kLampMode];
    v.customPage = b[block::kCustomPage];
    v.winLock = b[block::kWinLock];
    v.sixKeyRollover = b[block::kSixKeyRollover];
    v.pollingRate = b[block::kPollingRate];
    v.pollingRate24G = b[block::kPollingRate24G];
    v.wFlag = b[block::kWFlag];
    v.sleep = SleepOption(blockSleepSeconds(b));
    return v;
}

KeyboardBlock BuildKeyboardBlock(const KeyboardBlock& last, const KeyboardBlockValues& v,
                                 std::span<const int> codes, uint8_t profile) {
    KeyboardBlock b = last;
    b[block::kActiveProfile] = profile;
    WriteBlockLighting(b, v, ModeToCode(v.mode, codes));
    b[block::kCleared] = 0;
    b[block::kLampMode] = v.lampMode;
    b[block::kCustomPage] = v.customPage;
    b[block::kWinLock] = v.winLock;
    uint16_t seconds = 0;
    // An option outside 0-4 leaves both sleep bytes as they were in `last`.
    if (SleepSeconds(v.sleep, seconds)) {
        b[block::kSleep] = static_cast<uint8_t>(seconds & 0xFF);
        b[block::kSleep + 1] = static_cast<uint8_t>(seconds >> 8);
    }
    b[block::kSixKeyRollover] = v.sixKeyRollover;
    b[block::kPollingRate] = v.pollingRate;
    b[block::kPollingRate24G] = v.pollingRate24G;
    b[block::kWFlag] = v.wFlag;
    return b;
}

}  // namespace halvex::devices
