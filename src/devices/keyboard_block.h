// The keyboard's 64-byte settings block of one on-board profile and how its bytes map to
// the program's lighting state and system settings.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "devices/block_lighting.h"

namespace halvex::devices {

inline constexpr size_t kKeyboardBlockSize = 64;
using KeyboardBlock = std::array<uint8_t, kKeyboardBlockSize>;

// Byte positions in the block.
namespace block {
inline constexpr size_t kActiveProfile = 0;
using namespace blocklight;                   // bytes 1-8
inline constexpr size_t kCleared = 16;        // always written as 0
inline constexpr size_t kProfileNibble = 17;  // set by the keyboard's profile switch
inline constexpr size_t kLampMode = 18;
inline constexpr size_t kWinLock = 22;
inline constexpr size_t kSleep = 34;  // 16-bit seconds
inline constexpr size_t kCustomPage = 47;
inline constexpr size_t kSixKeyRollover = 54;
inline constexpr size_t kPollingRate = 56;
inline constexpr size_t kPollingRate24G = 57;
inline constexpr size_t kWFlag = 58;
}  // namespace block

inline constexpr int kSleepNever = 4;
// The sleep time the block holds for "never".
inline constexpr uint16_t kSleepNeverSeconds = 0xFFFF;

// What the block carries, in the program's terms.
struct KeyboardBlockValues : BlockLighting {
    uint8_t lampMode = 0;
    uint8_t customPage = 0;
    uint8_t winLock = 0;
    uint8_t sixKeyRollover = 0;
    uint8_t pollingRate = 0;
    uint8_t pollingRate24G = 0;
    uint8_t wFlag = 0;
    int sleep = 0;  // option 0-4

    bool operator==(const KeyboardBlockValues&) const = default;
};

// Mode list position -> device code (ListCode); codes 29 and 30 become the host-driven
// code.
uint8_t ModeToCode(int mode, std::span<const int> codes);

// Seconds -> option: 60, 180, 300, 1800; anything else means never.
int SleepOption(uint16_t seconds);
// Option -> seconds; false for an option that has none.
bool SleepSeconds(int option, uint16_t& seconds);
// The block's sleep time in seconds, as stored; 0 when the span is too short.
uint16_t blockSleepSeconds(std::span<const uint8_t> block);

KeyboardBlockValues ReadKeyboardBlock(const KeyboardBlock& block, std::span<const int> codes,
                                      uint8_t currentMode);
// The block to send: `last` as read, with the values laid over it and byte 0 = `profile`.
KeyboardBlock BuildKeyboardBlock(const KeyboardBlock& last, const KeyboardBlockValues& values,
                                 std::span<const int> codes, uint8_t profile);

}  // namespace halvex::devices
