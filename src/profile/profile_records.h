// Fixed-layout records that the device classes pack into reports, as converted from the
// sections of a profile entry. The JSON key of each field is in profile_fields.h, some of
// them misspelt as the files have them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace halvex::profile {

// The lighting of a device or of one lighting area. Other code refers to the fields by
// position 0..13, hence the fixed layout.
struct LightInfoRecord {
    uint8_t selectItem = 0;   // 0: position of the effect in the device's effect list
    uint8_t light = 0;        // 1: brightness
    uint8_t speed = 0;        // 2
    uint8_t fx = 0;           // 3: direction
    uint8_t multiColor = 0;   // 4: seven-colour cycle, 0 or 1
    uint8_t red = 0;          // 5
    uint8_t green = 0;        // 6
    uint8_t blue = 0;         // 7
    uint8_t spare8 = 0;       // 8
    uint8_t spare9 = 0;       // 9
    uint8_t present = 0;      // 10: in a light-list record, 1 when the area's entry exists
    uint8_t zzccLedMode = 0;  // 11: sub-effect of the keyboard's combined effect
    uint8_t customGroup = 0;  // 12: per-key colour group of the custom effect
    uint8_t oldLedmode = 0;   // 13: stored and passed through

    bool operator==(const LightInfoRecord&) const = default;
};
static_assert(sizeof(LightInfoRecord) == 14);

// Colours and mode of the music-driven lighting.
struct AudioLightRecord {
    uint8_t audioMode = 0;
    uint8_t bkColorR = 0;
    uint8_t bkColorG = 0;
    uint8_t bkColorB = 0;
    uint8_t fgColorR = 0;
    uint8_t fgColorG = 0;
    uint8_t fgColorB = 0;
    uint8_t sevenColorFlags = 0;  // 0 or 1; its key starts with the digit 7
    uint8_t colorTypeFlags = 0;   // 0 or 1

    bool operator==(const AudioLightRecord&) const = default;
};
static_assert(sizeof(AudioLightRecord) == 9);

// What a key or button does: type and two parameters.
struct KeyAssignment {
    uint8_t type = 0;
    uint8_t param1 = 0;
    uint8_t param2 = 0;

    // The form stored in a profile: type << 16 | param1 << 8 | param2.
    static constexpr KeyAssignment FromInt(int64_t code) {
        return {static_cast<uint8_t>(code >> 16), static_cast<uint8_t>(code >> 8),
                static_cast<uint8_t>(code)};
    }
    constexpr int32_t ToInt() const { return type << 16 | param1 << 8 | param2; }

    bool operator==(const KeyAssignment&) const = default;
};
static_assert(sizeof(KeyAssignment) == 3);

// One half of a key record: a key tag and its code (bytes 0-1 and 2-4, one spare byte).
struct KeyHalf {
    uint16_t key = 0;
    KeyAssignment code;

    bool operator==(const KeyHalf&) const = default;
};
static_assert(sizeof(KeyHalf) == 6);

// A key's current assignment and the default it is reset to.
struct KeyRecord {
    KeyHalf current;
    KeyHalf defaults;

    bool operator==(const KeyRecord&) const = default;
};
static_assert(sizeof(KeyRecord) == 12);

// One step of a user-made lighting effect.
struct EffectStep {
    uint8_t ledRegMode = 0;
    uint8_t ledBrightness = 0;
    uint8_t ledSpeed = 0;
    uint8_t ledDirection = 0;
    uint8_t ledMultiColor = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    int32_t time = 0;
    int32_t cycle = 0;  // repetitions; the key is misspelt

    bool operator==(const EffectStep&) const = default;
};

// The keyboard's system settings. They travel to and from the device object as five
// 32-bit words: word n holds value 2n in its low half and value 2n + 1 in its high half;
// the fifth word holds CloseApp alone.
using KeyboardSettingWords = std::array<uint32_t, 5>;

struct KeyboardSettings {
    uint16_t repeat = 0;
    uint16_t repeatDelay = 0;
    uint16_t key6Flag = 0;
    uint16_t pollingRate = 0;
    uint16_t pollingRate24G = 0;
    uint16_t wFlag = 0;
    uint16_t winFlag = 0;
    uint16_t sleep = 0;
    uint16_t closeApp = 0;

    constexpr KeyboardSettingWords ToWords() const {
        return {Pair(repeat, repeatDelay), Pair(key6Flag, pollingRate), Pair(pollingRate24G, wFlag),
                Pair(winFlag, sleep), closeApp};
    }
    // The high half of the fifth word carries nothing and is ignored.
    static constexpr KeyboardSettings FromWords(const KeyboardSettingWords& w) {
        return {Low(w[0]),  High(w[0]), Low(w[1]),  High(w[1]), Low(w[2]),
                High(w[2]), Low(w[3]),  High(w[3]), Low(w[4])};
    }

    bool operator==(const KeyboardSettings&) const = default;

private:
    static constexpr uint32_t Pair(uint16_t low, uint16_t high) {
        return static_cast<uint32_t>(high) << 16 | low;
    }
    static constexpr uint16_t Low(uint32_t word) { return static_cast<uint16_t>(word); }
    static constexpr uint16_t High(uint32_t word) { return static_cast<uint16_t>(word >> 16); }
};

// The mouse's system settings and report stage, carried as three 32-bit words, two values
// per word in field order, the first of each pair in the low half.
using MouseSettingWords = std::array<uint32_t, 3>;

struct MouseSettings {
    uint16_t doubleClickTime = 0;
    uint16_t mouseSpeed = 0;
    uint16_t pointerPrecision = 0;
    uint16_t scrollPage = 0;        // key misspelt
    uint16_t wheelScrollLines = 0;  // key misspelt
    uint16_t reportStage = 0;       // from a section of its own

    constexpr MouseSettingWords ToWords() const {
        return {static_cast<uint32_t>(mouseSpeed) << 16 | doubleClickTime,
                static_cast<uint32_t>(scrollPage) << 16 | pointerPrecision,
                static_cast<uint32_t>(reportStage) << 16 | wheelScrollLines};
    }
    static constexpr MouseSettings FromWords(const MouseSettingWords& w) {
        return {static_cast<uint16_t>(w[0]), static_cast<uint16_t>(w[0] >> 16),
                static_cast<uint16_t>(w[1]), static_cast<uint16_t>(w[1] >> 16),
                static_cast<uint16_t>(w[2]), static_cast<uint16_t>(w[2] >> 16)};
    }

    bool operator==(const MouseSettings&) const = default;
};

// One resolution stage of the mouse, in the layout the device takes (nine bytes, no
// gaps). The resolutions are stored in host order; Bytes() gives the little-endian image
// the device expects on any host.
struct [[gnu::packed]] DpiStage {
    uint8_t stageActive = 0;  // the stage is switched on
    uint8_t stageXY = 0;      // separate X and Y resolutions
    uint16_t stageDpiX = 0;
    uint16_t stageDpiY = 0;
    uint8_t stageColorR = 0;
    uint8_t stageColorG = 0;
    uint8_t stageColorB = 0;

    constexpr std::array<uint8_t, 9> Bytes() const {
        return {stageActive,
                stageXY,
                static_cast<uint8_t>(stageDpiX),
                static_cast<uint8_t>(stageDpiX >> 8),
                static_cast<uint8_t>(stageDpiY),
                static_cast<uint8_t>(stageDpiY >> 8),
                stageColorR,
                stageColorG,
                stageColorB};
    }

    bool operator==(const DpiStage&) const = default;
};
static_assert(sizeof(DpiStage) == 9);

// One sensor tuning for a kind of surface.
struct SurfaceTuning {
    uint8_t correctPixThresh = 0;
    uint8_t correctMinSq = 0;
    uint8_t correctSelect = 0;
    std::string correctName;  // UTF-8

    bool operator==(const SurfaceTuning&) const = default;
};

// The headset's settings.
struct HeadsetSettings {
    int32_t magicEnable = 0;
    int32_t magicType = 0;
    int32_t eqType = 0;
    int32_t customEqSelectIndex = 0;  // key misspelt
    int32_t micInSelect = 0;
    int32_t micInValue = 0;
    int32_t micMonitorSelect = 0;  // key misspelt
    int32_t micMonitorValue = 0;   // key misspelt

    bool operator==(const HeadsetSettings&) const = default;
};

// The colour of one key in a custom per-key colour group.
struct CustomKeyColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 0;

    bool operator==(const CustomKeyColor&) const = default;
};
static_assert(sizeof(CustomKeyColor) == 4);

}  // namespace halvex::profile
