// What a client learns of one controller (a device with lights): its names, modes, zones,
// LEDs and colours, and how the protocol's versions lay it out. Versions add fields:
// 1 the vendor, 3 the brightness of modes, 4 the segments of zones, 5 the flags of zones
// and controllers and the LEDs' other names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/wire.h"

namespace halvex::sdk {

struct Mode {
    std::string name;
    int32_t value = 0;  // the device's own number of the mode; clients send it back
    uint32_t flags = 0;
    uint32_t speedMin = 0;
    uint32_t speedMax = 0;
    uint32_t brightnessMin = 0;
    uint32_t brightnessMax = 0;
    uint32_t coloursMin = 0;
    uint32_t coloursMax = 0;
    uint32_t speed = 0;
    uint32_t brightness = 0;
    uint32_t direction = 0;
    uint32_t colourMode = 0;
    std::vector<Colour> colours;

    bool operator==(const Mode&) const = default;
};

// Rows of LED indexes within the zone (kNoLed where none sits).
struct MatrixMap {
    uint32_t height = 0;
    uint32_t width = 0;
    std::vector<uint32_t> cells;  // height x width, row by row
};

struct Zone {
    std::string name;
    int32_t type = 0;
    uint32_t ledsCount = 0;  // also its minimum and maximum: no zone is resized
    std::optional<MatrixMap> matrix;
    uint32_t flags = 0;
};

struct Led {
    std::string name;
    uint32_t value = 0;
};

struct Controller {
    int32_t type = 0;
    std::string name;
    std::string vendor;
    std::string description;
    std::string version;
    std::string serial;
    std::string location;
    std::vector<Mode> modes;
    int32_t activeMode = 0;
    // Consecutive runs of the LEDs, in LED order.
    std::vector<Zone> zones;
    std::vector<Led> leds;
    std::vector<Colour> colours;  // one per LED
    uint32_t flags = 0;
};

// The device data block of a controller at protocol version `version` (0-5).
void WriteController(WireWriter& out, const Controller& controller, uint32_t version);
void WriteMode(WireWriter& out, const Mode& mode, uint32_t version);
// A mode as a client sends it back (update mode, save mode); false when it does not fit
// in what is left. Names are held to `kMaxName` bytes, colours to `kMaxModeColours`.
inline constexpr size_t kMaxName = 256;
inline constexpr size_t kMaxModeColours = 256;
bool ReadMode(WireReader& in, uint32_t version, Mode& mode);

}  // namespace halvex::sdk
