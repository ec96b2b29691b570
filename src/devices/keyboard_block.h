// The keyboard's 64-byte settings block of one on-board profile and how its bytes map to
// the program's lighting state and system settings.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace halvex::devices {

inline constexpr size_t kKeyboardBlockSize = 64;
using KeyboardBlock = std::array<uint8_t, kKeyboardBlockSize>;

// Byte positions in the block.
namespace block {
inline constexpr size_t kActiveProfile = 0;
inline constexpr size_t kMode = 1;
inline constexpr size_t kBrightness = 2;
inline constexpr size_t kSpeed = 3;  // stored as 4 - speed
inline constexpr size_t kDirection = 4;
inline constexpr size_t kMultiColour = 5;
inline constexpr size_t kRed = 6;
inline constexpr size_t kGreen = 7;
inline constexpr size_t kBlue = 8;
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

// The mode byte when the host drives the lighting frame by frame.
inline constexpr uint8_t kHostDrivenCode = 0xFE;
inline constexpr int kSleepNever = 4;
// The sleep time the block holds for "never".
inline constexpr uint16_t kSleepNeverSeconds = 0xFFFF;

// What the block carries, in the program's terms.
struct KeyboardBlockValues {
    uint8_t mode = 0;  // index into the keyboard's mode list
    uint8_t brightness = 0;
    uint8_t speed = 0;  // 0-4, 4 the fastest
    uint8_t direction = 0;
    uint8_t multiColour = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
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

// Mode list position -> device code (the "value" of each entry of the mode list); a
// position past the list is sent as it is. Codes 29 and 30 become the host-driven code.
uint8_t ModeToCode(int mode, std::span<const int> codes);
// Device code -> the first position with that code; an unknown code is kept as the
// mode, and the host-driven code keeps `current`.
uint8_t CodeToMode(uint8_t code, std::span<const int> codes, uint8_t current);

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
