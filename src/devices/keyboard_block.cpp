#include "devices/keyboard_block.h"

#include <algorithm>

namespace halvex::devices {

namespace {

constexpr uint16_t kSleepTimes[] = {60, 180, 300, 1800, kSleepNeverSeconds};

uint8_t invertSpeed(uint8_t value) {
    // The keyboard stores 4 - speed; a value outside 0-4 from either side reads as 0.
    return value <= 4 ? static_cast<uint8_t>(4 - value) : 0;
}

}  // namespace

uint8_t ModeToCode(int mode, std::span<const int> codes) {
    int code = mode;
    if (mode >= 0 && static_cast<size_t>(mode) < codes.size()) {
        code = codes[static_cast<size_t>(mode)];
    }
    if (code == 29 || code == 30) {
        return kHostDrivenCode;
    }
    return static_cast<uint8_t>(code);
}

uint8_t CodeToMode(uint8_t code, std::span<const int> codes, uint8_t current) {
    if (code == kHostDrivenCode) {
        return current;
    }
    const auto it = std::find(codes.begin(), codes.end(), int{code});
    return it == codes.end() ? code : static_cast<uint8_t>(it - codes.begin());
}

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

uint16_t blockSleepSeconds(std::span<const uint8_t> b) {
    if (b.size() <= block::kSleep + 1) {
        return 0;
    }
    return static_cast<uint16_t>(b[block::kSleep] | b[block::kSleep + 1] << 8);
}

KeyboardBlockValues ReadKeyboardBlock(const KeyboardBlock& b, std::span<const int> codes,
                                      uint8_t currentMode) {
    KeyboardBlockValues v;
    v.mode = CodeToMode(b[block::kMode], codes, currentMode);
    v.brightness = b[block::kBrightness];
    v.speed = invertSpeed(b[block::kSpeed]);
    v.direction = b[block::kDirection];
    v.multiColour = b[block::kMultiColour];
    v.red = b[block::kRed];
    v.green = b[block::kGreen];
    v.blue = b[block::kBlue];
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
    b[block::kMode] = ModeToCode(v.mode, codes);
    b[block::kBrightness] = v.brightness;
    b[block::kSpeed] = invertSpeed(v.speed);
    b[block::kDirection] = v.direction;
    b[block::kMultiColour] = v.multiColour;
    b[block::kRed] = v.red;
    b[block::kGreen] = v.green;
    b[block::kBlue] = v.blue;
    b[block::kCleared] = 0;
    b[block::kLampMode] = v.lampMode;
    b[block::kCustomPage] = v.customPage;
    b[block::kWinLock] = v.winLock;
    uint16_t seconds = 0;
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
