// Fixed-layout records that the device classes pack into reports, as converted from the
// sections of a profile entry.
#pragma once

#include <cstdint>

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
    uint8_t sevenColorFlags = 0;  // "7ColorFlags", 0 or 1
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
    int32_t cycle = 0;  // stored under the key "Cyle"

    bool operator==(const EffectStep&) const = default;
};

}  // namespace halvex::profile
