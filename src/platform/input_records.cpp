#include <algorithm>
#include <array>
#include <chrono>

#include "platform/input_hook.h"

namespace halvex::platform {

namespace {

// XKB key code (Linux input code + 8), Windows virtual key, set-1 scan code, extended flag;
// in the order of the program's key table.
constexpr std::array<KeyMapping, 113> kKeys{{
    {37, 0xA2, 0x1D, false},   // LCtrl
    {50, 0xA0, 0x2A, false},   // LShift
    {64, 0xA4, 0x38, false},   // LAlt
    {133, 0x5B, 0x5B, true},   // LWin
    {105, 0xA3, 0x1D, true},   // RCtrl
    {62, 0xA1, 0x36, true},    // RShift
    {108, 0xA5, 0x38, true},   // RAlt
    {134, 0x5C, 0x5C, true},   // RWin
    {38, 0x41, 0x1E, false},   // A
    {56, 0x42, 0x30, false},   // B
    {54, 0x43, 0x2E, false},   // C
    {40, 0x44, 0x20, false},   // D
    {26, 0x45, 0x12, false},   // E
    {41, 0x46, 0x21, false},   // F
    {42, 0x47, 0x22, false},   // G
    {43, 0x48, 0x23, false},   // H
    {31, 0x49, 0x17, false},   // I
    {44, 0x4A, 0x24, false},   // J
    {45, 0x4B, 0x25, false},   // K
    {46, 0x4C, 0x26, false},   // L
    {58, 0x4D, 0x32, false},   // M
    {57, 0x4E, 0x31, false},   // N
    {32, 0x4F, 0x18, false},   // O
    {33, 0x50, 0x19, false},   // P
    {24, 0x51, 0x10, false},   // Q
    {27, 0x52, 0x13, false},   // R
    {39, 0x53, 0x1F, false},   // S
    {28, 0x54, 0x14, false},   // T
    {30, 0x55, 0x16, false},   // U
    {55, 0x56, 0x2F, false},   // V
    {25, 0x57, 0x11, false},   // W
    {53, 0x58, 0x2D, false},   // X
    {29, 0x59, 0x15, false},   // Y
    {52, 0x5A, 0x2C, false},   // Z
    {10, 0x31, 0x02, false},   // 1
    {11, 0x32, 0x03, false},   // 2
    {12, 0x33, 0x04, false},   // 3
    {13, 0x34, 0x05, false},   // 4
    {14, 0x35, 0x06, false},   // 5
    {15, 0x36, 0x07, false},   // 6
    {16, 0x37, 0x08, false},   // 7
    {17, 0x38, 0x09, false},   // 8
    {18, 0x39, 0x0A, false},   // 9
    {19, 0x30, 0x0B, false},   // 0
    {36, 0x0D, 0x1C, false},   // Enter
    {9, 0x1B, 0x01, false},    // Esc
    {22, 0x08, 0x0E, false},   // BackSpace
    {23, 0x09, 0x0F, false},   // Tab
    {65, 0x20, 0x39, false},   // Space
    {20, 0xBD, 0x0C, false},   // -
    {21, 0xBB, 0x0D, false},   // =
    {34, 0xDB, 0x1A, false},   // [
    {35, 0xDD, 0x1B, false},   // ]
    {51, 0xDC, 0x2B, false},   // backslash
    {47, 0xBA, 0x27, false},   // ;
    {48, 0xDE, 0x28, false},   // '
    {49, 0xC0, 0x29, false},   // `
    {59, 0xBC, 0x33, false},   // ,
    {60, 0xBE, 0x34, false},   // .
    {61, 0xBF, 0x35, false},   // /
    {66, 0x14, 0x3A, false},   // CapsLock
    {67, 0x70, 0x3B, false},   // F1
    {68, 0x71, 0x3C, false},   // F2
    {69, 0x72, 0x3D, false},   // F3
    {70, 0x73, 0x3E, false},   // F4
    {71, 0x74, 0x3F, false},   // F5
    {72, 0x75, 0x40, false},   // F6
    {73, 0x76, 0x41, false},   // F7
    {74, 0x77, 0x42, false},   // F8
    {75, 0x78, 0x43, false},   // F9
    {76, 0x79, 0x44, false},   // F10
    {95, 0x7A, 0x57, false},   // F11
    {96, 0x7B, 0x58, false},   // F12
    {107, 0x2C, 0x37, true},   // PrintScreen
    {78, 0x91, 0x46, false},   // ScrollLock
    {127, 0x13, 0x45, false},  // Pause
    {118, 0x2D, 0x52, true},   // Insert
    {110, 0x24, 0x47, true},   // Home
    {112, 0x21, 0x49, true},   // PageUp
    {119, 0x2E, 0x53, true},   // Delete
    {115, 0x23, 0x4F, true},   // End
    {117, 0x22, 0x51, true},   // PageDown
    {114, 0x27, 0x4D, true},   // Right
    {113, 0x25, 0x4B, true},   // Left
    {116, 0x28, 0x50, true},   // Down
    {111, 0x26, 0x48, true},   // Up
    {77, 0x90, 0x45, true},    // NumLock
    {106, 0x6F, 0x35, true},   // KP/
    {63, 0x6A, 0x37, false},   // KP*
    {82, 0x6D, 0x4A, false},   // KP-
    {86, 0x6B, 0x4E, false},   // KP+
    {104, 0x0D, 0x1C, true},   // KPEnter
    {87, 0x61, 0x4F, false},   // KP1
    {88, 0x62, 0x50, false},   // KP2
    {89, 0x63, 0x51, false},   // KP3
    {83, 0x64, 0x4B, false},   // KP4
    {84, 0x65, 0x4C, false},   // KP5
    {85, 0x66, 0x4D, false},   // KP6
    {79, 0x67, 0x47, false},   // KP7
    {80, 0x68, 0x48, false},   // KP8
    {81, 0x69, 0x49, false},   // KP9
    {90, 0x60, 0x52, false},   // KP0
    {91, 0x6E, 0x53, false},   // KP.
    {135, 0x5D, 0x5D, true},   // Menu
    {94, 0xE2, 0x56, false},   // 102nd
    {97, 0xC1, 0x73, false},   // Ro
    {132, 0xFF, 0x7D, false},  // Yen
    {129, 0xC2, 0x7E, false},  // KPComma
    {102, 0xEB, 0x7B, false},  // Muhenkan
    {100, 0xFF, 0x79, false},  // Henkan
    {101, 0xFF, 0x70, false},  // KatakanaHiragana
    {131, 0xE9, 0x71, false},  // Hanja
    {130, 0xFF, 0x72, false},  // Hangeul
}};

// Key codes of the keys that decide the system-key messages.
constexpr unsigned kLeftAlt = 64;
constexpr unsigned kRightAlt = 108;
constexpr unsigned kLeftCtrl = 37;
constexpr unsigned kRightCtrl = 105;

constexpr int32_t kWheelDelta = 120;

}  // namespace

std::span<const KeyMapping> KeyMappingTable() {
    return kKeys;
}

std::optional<KeyMapping> MapKeycode(unsigned keycode) {
    for (const KeyMapping& key : kKeys) {
        if (key.keycode == keycode) {
            return key;
        }
    }
    return std::nullopt;
}

InputRecord InputRecordMapper::key(unsigned keycode, bool press, uint32_t time) {
    switch (keycode) {
        case kLeftAlt:
            leftAlt_ = press;
            break;
        case kRightAlt:
            rightAlt_ = press;
            break;
        case kLeftCtrl:
            leftCtrl_ = press;
            break;
        case kRightCtrl:
            rightCtrl_ = press;
            break;
        default:
            break;
    }
    InputRecord record;
    record.keyboard = true;
    // As on Windows: with Alt down and Ctrl up a key is a system key, and so is the press of
    // Alt itself; the release of the last Alt is not.
    const bool system = altDown() && !ctrlDown();
    using namespace input_message;
    record.message = press ? (system ? kSysKeyDown : kKeyDown) : (system ? kSysKeyUp : kKeyUp);
    record.key.time = time;
    record.key.flags = (press ? 0 : kKeyReleased) | (altDown() ? kKeyAltDown : 0);
    if (const auto mapped = MapKeycode(keycode)) {
        record.key.vkCode = mapped->virtualKey;
        record.key.scanCode = mapped->scanCode;
        record.key.flags |= mapped->extended ? kKeyExtended : 0;
    }
    return record;
}

std::optional<InputRecord> InputRecordMapper::button(unsigned button, bool press, int x, int y,
                                                     uint32_t time) {
    using namespace input_message;
    InputRecord record;
    record.keyboard = false;
    record.mouse.x = x;
    record.mouse.y = y;
    record.key.time = time;
    switch (button) {
        case 1:
            record.message = press ? kLButtonDown : kLButtonUp;
            break;
        case 2:
            record.message = press ? kMButtonDown : kMButtonUp;
            break;
        case 3:
            record.message = press ? kRButtonDown : kRButtonUp;
            break;
        case 8:
        case 9:
            record.message = press ? kXButtonDown : kXButtonUp;
            record.mouse.mouseData = (button == 8 ? 1u : 2u) << 16;
            break;
        case 4:
        case 5:
        case 6:
        case 7: {
            // A wheel step is one press; its release carries nothing.
            if (!press) {
                return std::nullopt;
            }
            record.message = button <= 5 ? kMouseWheel : kMouseHWheel;
            const int32_t delta = (button == 4 || button == 7) ? kWheelDelta : -kWheelDelta;
            record.mouse.mouseData = static_cast<uint32_t>(static_cast<uint16_t>(delta)) << 16;
            break;
        }
        default:
            return std::nullopt;
    }
    return record;
}

int64_t EventClock::toTick(uint32_t eventTime, int64_t arrivalTick) {
    // Lags are compared modulo 2^32: the event clock wraps after 49 days.
    const uint32_t lag = static_cast<uint32_t>(arrivalTick) - eventTime;
    const auto excess = static_cast<int32_t>(lag - anchorLag_);
    if (!known_ || excess > kMaxQueueing || excess < -kMaxQueueing) {
        // The first event, or the display's clock was set anew: its arrival anchors the rest.
        anchorLag_ = lag;
        known_ = true;
        return arrivalTick;
    }
    return arrivalTick - excess;
}

int64_t steadyTickMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace halvex::platform
