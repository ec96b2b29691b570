#include "sdk/device_controllers.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "lighting/keyboard_geometry.h"
#include "profile/light_capabilities.h"

namespace halvex::sdk {

namespace {

using profile::EffectCapabilities;
using namespace profile::light_control;

constexpr uint32_t kTopLevel = 4;  // brightness and speed run 0-4 on every kind
constexpr int32_t kHostDrivenValue = 0xFE;

int32_t controllerType(int deviceType) {
    switch (deviceType) {
        case profile::light_kind::kKeyboard:
            return device_type::kKeyboard;
        case profile::light_kind::kMouse:
            return device_type::kMouse;
        case profile::light_kind::kMousePad:
            return device_type::kMousemat;
        default:
            return device_type::kHeadset;
    }
}

// The LED groups of the kinds without keys, as their pictures show them.
struct ZoneRow {
    std::string_view name;
    uint32_t first;
    uint32_t count;
};
// Two strips down the mouse's sides (the right one from the back) and its logo.
constexpr ZoneRow kMouseZones[] = {{"Left side", 0, 7}, {"Right side", 7, 7}, {"Logo", 14, 1}};
// Round the pad's edge from the middle of its top edge.
constexpr ZoneRow kPadZones[] = {{"Top edge, left", 0, 4},
                                 {"Left edge", 4, 1},
                                 {"Bottom edge", 5, 6},
                                 {"Right edge", 11, 1},
                                 {"Top edge, right", 12, 3}};
constexpr ZoneRow kHeadsetZones[] = {{"Headset", 0, 13}};

std::span<const ZoneRow> zoneRowsOf(int deviceType) {
    switch (deviceType) {
        case profile::light_kind::kMouse:
            return kMouseZones;
        case profile::light_kind::kMousePad:
            return kPadZones;
        default:
            return kHeadsetZones;
    }
}

// A direction pair of the lighting panel as the protocol's directions: moving sideways
// and turning are left and right, moving up and down and growing rings up and down.
struct DirectionPair {
    uint32_t flag = mode_flag::kHasDirectionLR;
    uint32_t first = direction::kLeft;  // the panel's first choice (Fx 1)
    uint32_t second = direction::kRight;
};

// The protocol's direction of a panel label, with the flag that offers it; false for a
// label not in the table (the skin's own, right to left and left to right).
bool directionOfLabel(std::string_view label, uint32_t& flag, uint32_t& value) {
    struct Row {
        std::string_view label;
        uint32_t flag;
        uint32_t direction;
    };
    static constexpr Row kRows[] = {
        {"light_set_right_to_left_text", mode_flag::kHasDirectionLR, direction::kLeft},
        {"light_set_left_to_right_text", mode_flag::kHasDirectionLR, direction::kRight},
        {"light_set_anticlockwise_text", mode_flag::kHasDirectionLR, direction::kLeft},
        {"light_set_clockwise_text", mode_flag::kHasDirectionLR, direction::kRight},
        {"light_set_down_to_up_text", mode_flag::kHasDirectionUD, direction::kUp},
        {"light_set_up_to_down_text", mode_flag::kHasDirectionUD, direction::kDown},
        {"light_set_inside_to_outside_text", mode_flag::kHasDirectionUD, direction::kUp},
        {"light_set_outside_to_inside_text", mode_flag::kHasDirectionUD, direction::kDown},
    };
    for (const Row& row : kRows) {
        if (row.label == label) {
            flag = row.flag;
            value = row.direction;
            return true;
        }
    }
    return false;
}

DirectionPair directionsOf(const EffectCapabilities& caps) {
    DirectionPair pair;
    uint32_t flag = mode_flag::kHasDirectionLR;
    uint32_t value = 0;
    if (directionOfLabel(caps.firstDirection, flag, value)) {
        pair.flag = flag;
        pair.first = value;
    }
    if (directionOfLabel(caps.secondDirection, flag, value)) {
        pair.second = value;
    }
    return pair;
}

bool takesSpeed(const EffectCapabilities& caps) {
    return caps.has(kSpeed) && !caps.has(kSpeedHidden);
}

Mode effectMode(int deviceType, int position, const EffectFact& effect,
                const profile::LightInfoRecord& light) {
    const EffectCapabilities caps = profile::effectCapabilities(deviceType, position);
    Mode m;
    m.name = effect.name;
    m.value = effect.code;
    // Every change of an effect is written to the device and kept in the profile.
    m.flags = mode_flag::kAutomaticSave;
    if (takesSpeed(caps)) {
        m.flags |= mode_flag::kHasSpeed;
        m.speedMax = kTopLevel;
        m.speed = std::min<uint32_t>(light.speed, kTopLevel);
    }
    if (caps.has(kBrightness)) {
        m.flags |= mode_flag::kHasBrightness;
        m.brightnessMax = kTopLevel;
        m.brightness = std::min<uint32_t>(light.light, kTopLevel);
    }
    if (caps.has(kDirection)) {
        const DirectionPair pair = directionsOf(caps);
        m.flags |= pair.flag;
        m.direction = light.fx != 0 ? pair.first : pair.second;
    }
    if (caps.has(kColour)) {
        m.flags |= mode_flag::kHasModeSpecificColour;
        m.coloursMin = 1;
        m.coloursMax = 1;
        m.colours = {{light.red, light.green, light.blue}};
        m.colourMode = colour_mode::kModeSpecific;
    }
    if (caps.has(kSevenColour)) {
        m.flags |= mode_flag::kHasRandomColour;
        if (light.multiColor != 0) {
            m.colourMode = colour_mode::kRandom;
        }
    }
    return m;
}

Mode directMode() {
    Mode m;
    m.name = kDirectModeName;
    m.value = kHostDrivenValue;
    m.flags = mode_flag::kHasPerLedColour;
    m.colourMode = colour_mode::kPerLed;
    return m;
}

void describeKeys(const DeviceFacts& facts, DeviceController& d) {
    using lighting::kColumnGrid;
    constexpr uint32_t kNone = kNoLed;
    std::array<uint32_t, kKeyboardKeyIds> index{};
    index.fill(kNone);
    std::vector<int> order;
    const auto take = [&](int id) {
        if (id >= 0 && static_cast<size_t>(id) < kKeyboardKeyIds &&
            facts.keyLeds[static_cast<size_t>(id)] != kNoKeyLed &&
            index[static_cast<size_t>(id)] == kNone) {
            index[static_cast<size_t>(id)] = static_cast<uint32_t>(order.size());
            order.push_back(id);
        }
    };
    // Row by row as the keys sit, then any lit key the rows do not hold.
    for (const auto& row : kColumnGrid) {
        for (const uint8_t id : row) {
            take(id);
        }
    }
    for (int id = 0; id < static_cast<int>(kKeyboardKeyIds); ++id) {
        take(id);
    }
    Controller& c = d.controller;
    for (const int id : order) {
        const auto key = static_cast<size_t>(id);
        const std::string name = key < facts.keyNames.size() && !facts.keyNames[key].empty()
                                     ? facts.keyNames[key]
                                     : "key " + std::to_string(id);
        c.leds.push_back({"Key: " + name, facts.keyLeds[key]});
        d.ledTargets.push_back(static_cast<uint16_t>(id));
    }
    MatrixMap map;
    map.height = static_cast<uint32_t>(kColumnGrid.size());
    map.width = static_cast<uint32_t>(kColumnGrid[0].size());
    for (const auto& row : kColumnGrid) {
        for (const uint8_t id : row) {
            map.cells.push_back(id < kKeyboardKeyIds ? index[id] : kNone);
        }
    }
    Zone zone;
    zone.name = "Keyboard";
    zone.type = zone_type::kMatrix;
    zone.ledsCount = static_cast<uint32_t>(order.size());
    zone.matrix = std::move(map);
    c.zones.push_back(std::move(zone));
}

void describeLights(const DeviceFacts& facts, DeviceController& d) {
    Controller& c = d.controller;
    const auto leds = static_cast<uint32_t>(std::max(facts.ledCount, 0));
    uint32_t next = 0;
    const auto addZone = [&](std::string_view name, uint32_t count) {
        Zone zone;
        zone.name = std::string(name);
        zone.type = count > 1 ? zone_type::kLinear : zone_type::kSingle;
        zone.ledsCount = count;
        for (uint32_t i = 0; i < count; ++i) {
            c.leds.push_back(
                {count > 1 ? zone.name + " " + std::to_string(i + 1) : zone.name, next});
            d.ledTargets.push_back(static_cast<uint16_t>(next));
            ++next;
        }
        c.zones.push_back(std::move(zone));
    };
    for (const ZoneRow& row : zoneRowsOf(facts.deviceType)) {
        if (row.first == next && next < leds) {
            addZone(row.name, std::min(row.count, leds - next));
        }
    }
    if (next < leds) {
        addZone("Other lights", leds - next);
    }
}

}  // namespace

DeviceController DescribeDevice(const DeviceFacts& facts, bool direct) {
    DeviceController d;
    Controller& c = d.controller;
    c.type = controllerType(facts.deviceType);
    c.name = facts.name;
    c.vendor = facts.vendor;
    c.description = facts.description;
    c.version = facts.version;
    c.location = facts.location;
    c.flags = kControllerLocal;
    if (facts.deviceType == profile::light_kind::kKeyboard) {
        describeKeys(facts, d);
    } else {
        describeLights(facts, d);
    }
    c.colours.assign(c.leds.size(), Colour{});

    c.modes.push_back(directMode());
    d.modePositions.push_back(-1);
    const int current = facts.light.selectItem;
    bool currentListed = false;
    const auto addEffect = [&](int position) {
        c.modes.push_back(effectMode(facts.deviceType, position,
                                     facts.effects[static_cast<size_t>(position)], facts.light));
        d.modePositions.push_back(position);
        if (position == current) {
            currentListed = true;
            if (!direct) {
                c.activeMode = static_cast<int32_t>(c.modes.size() - 1);
            }
        }
    };
    for (size_t p = 0; p < facts.effects.size(); ++p) {
        if (facts.effects[p].visible) {
            addEffect(static_cast<int>(p));
        }
    }
    // An effect the window does not offer, shown by the device, is listed last.
    if (!currentListed && current < static_cast<int>(facts.effects.size())) {
        addEffect(current);
    }

    uint32_t start = 0;
    for (const Zone& zone : c.zones) {
        d.shape.zoneStarts.push_back(start);
        d.shape.zoneSizes.push_back(zone.ledsCount);
        start += zone.ledsCount;
    }
    d.shape.leds = static_cast<uint32_t>(c.leds.size());
    d.shape.modes = static_cast<uint32_t>(c.modes.size());
    return d;
}

profile::LightInfoRecord LightingOfMode(int deviceType, int position, const Mode& values,
                                        uint32_t version, const profile::LightInfoRecord& current) {
    profile::LightInfoRecord light = current;
    light.selectItem = static_cast<uint8_t>(std::clamp(position, 0, 255));
    const EffectCapabilities caps = profile::effectCapabilities(deviceType, position);
    if (takesSpeed(caps)) {
        light.speed = static_cast<uint8_t>(std::min(values.speed, kTopLevel));
    }
    if (version >= 3 && caps.has(kBrightness)) {
        light.light = static_cast<uint8_t>(std::min(values.brightness, kTopLevel));
    }
    if (caps.has(kDirection)) {
        const DirectionPair pair = directionsOf(caps);
        if (values.direction == pair.first) {
            light.fx = 1;
        } else if (values.direction == pair.second) {
            light.fx = 0;
        }
    }
    if (caps.has(kColour) && values.colourMode == colour_mode::kModeSpecific &&
        !values.colours.empty()) {
        light.red = values.colours[0].red;
        light.green = values.colours[0].green;
        light.blue = values.colours[0].blue;
        light.multiColor = 0;
    }
    if (caps.has(kSevenColour) && values.colourMode == colour_mode::kRandom) {
        light.multiColor = 1;
    }
    return light;
}

}  // namespace halvex::sdk
