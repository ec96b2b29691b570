/*
 * Parses, checks and applies a partial change to a lighting record. Fields left unset in the
 * change keep their present value. CheckLightingChange has to pass before WithLightingChange is
 * called, because the latter narrows the numbers to bytes without looking at their range.
 */
#include "devices/lighting_change.h"

#include <cstdio>

namespace halvex::devices {

namespace {

// Gives -1 for a character that is not a hex digit, which ParseColour turns into a failure.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string levelError(const char* what, int value) {
    return std::string(what) + " " + std::to_string(value) + " is not within 0-" +
           std::to_string(kMaxLightLevel);
}

}  // namespace

std::optional<std::array<uint8_t, 3>> ParseColour(std::string_view text) {
    // Only one '#' is dropped; a second one counts as a character and fails as a digit.
    if (!text.empty() && text.front() == '#') {
        text.remove_prefix(1);
    }
    if (text.size() != 6) {
        return std::nullopt;
    }
    std::array<uint8_t, 3> colour{};
    for (size_t i = 0; i < colour.size(); ++i) {
        const int high = hexDigit(text[2 * i]);
        const int low = hexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // "#1A2b3C" gives 26, 43, 60; for the first pair that is 1 * 16 + 10.
        colour[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return colour;
}

std::string ColourText(const std::array<uint8_t, 3>& colour) {
    // Six digits and the terminating zero need seven bytes.
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", colour[0], colour[1], colour[2]);
    return text;
}

// Reports the first problem found, in the order effect, brightness, speed. Colour needs no check,
// as any three bytes form one, and an empty change passes.
std::string CheckLightingChange(const LightingChange& change, const DeviceLists& lists) {
    if (change.mode) {
        const int mode = *change.mode;
        if (mode < 0 || static_cast<size_t>(mode) >= lists.modes.size()) {
            return "effect " + std::to_string(mode) + " is not in the device's list of " +
                   std::to_string(lists.modes.size()) + " effects";
        }
        if (!lists.modes[static_cast<size_t>(mode)].visible) {
            return "effect " + std::to_string(mode) + " is not offered for this device";
        }
    }
    if (change.brightness && (*change.brightness < 0 || *change.brightness > kMaxLightLevel)) {
        return levelError("brightness", *change.brightness);
    }
    if (change.speed && (*change.speed < 0 || *change.speed > kMaxLightLevel)) {
        return levelError("speed", *change.speed);
    }
    return {};
}

profile::LightInfoRecord WithLightingChange(profile::LightInfoRecord light,
                                            const LightingChange& change) {
    // Unchecked values would wrap in these casts: a brightness of 260 would be stored as 4.
    if (change.mode) {
        light.selectItem = static_cast<uint8_t>(*change.mode);
    }
    if (change.brightness) {
        light.light = static_cast<uint8_t>(*change.brightness);
    }
    if (change.speed) {
        light.speed = static_cast<uint8_t>(*change.speed);
    }
    if (change.colour) {
        light.red = (*change.colour)[0];
        light.green = (*change.colour)[1];
        light.blue = (*change.colour)[2];
    }
    return light;
}

}  // namespace halvex::devices
