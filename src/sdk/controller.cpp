#include "sdk/controller.h"

namespace halvex::sdk {

void WriteMode(WireWriter& out, const Mode& m, uint32_t version) {
    out.text(m.name);
    out.i32(m.value);
    out.u32(m.flags);
    out.u32(m.speedMin);
    out.u32(m.speedMax);
    if (version >= 3) {
        out.u32(m.brightnessMin);
        out.u32(m.brightnessMax);
    }
    out.u32(m.coloursMin);
    out.u32(m.coloursMax);
    out.u32(m.speed);
    if (version >= 3) {
        out.u32(m.brightness);
    }
    out.u32(m.direction);
    out.u32(m.colourMode);
    out.u16(static_cast<uint16_t>(m.colours.size()));
    for (const Colour& c : m.colours) {
        out.colour(c);
    }
}

namespace {

void writeZone(WireWriter& out, const Zone& z, uint32_t version) {
    out.text(z.name);
    out.i32(z.type);
    out.u32(z.ledsCount);  // minimum
    out.u32(z.ledsCount);  // maximum
    out.u32(z.ledsCount);
    if (z.matrix) {
        const MatrixMap& map = *z.matrix;
        out.u16(static_cast<uint16_t>(8 + 4 * map.cells.size()));
        out.u32(map.height);
        out.u32(map.width);
        for (const uint32_t cell : map.cells) {
            out.u32(cell);
        }
    } else {
        out.u16(0);
    }
    if (version >= 4) {
        out.u16(0);  // no segments
    }
    if (version >= 5) {
        out.u32(z.flags);
    }
}

}  // namespace

void WriteController(WireWriter& out, const Controller& c, uint32_t version) {
    out.i32(c.type);
    out.text(c.name);
    if (version >= 1) {
        out.text(c.vendor);
    }
    out.text(c.description);
    out.text(c.version);
    out.text(c.serial);
    out.text(c.location);
    out.u16(static_cast<uint16_t>(c.modes.size()));
    out.i32(c.activeMode);
    for (const Mode& m : c.modes) {
        WriteMode(out, m, version);
    }
    out.u16(static_cast<uint16_t>(c.zones.size()));
    for (const Zone& z : c.zones) {
        writeZone(out, z, version);
    }
    out.u16(static_cast<uint16_t>(c.leds.size()));
    for (const Led& led : c.leds) {
        out.text(led.name);
        out.u32(led.value);
    }
    out.u16(static_cast<uint16_t>(c.colours.size()));
    for (const Colour& colour : c.colours) {
        out.colour(colour);
    }
    if (version >= 5) {
        out.u16(0);  // no other LED names
        out.u32(c.flags);
    }
}

bool ReadMode(WireReader& in, uint32_t version, Mode& m) {
    Mode read;
    bool ok = in.text(read.name, kMaxName) && in.i32(read.value) && in.u32(read.flags) &&
              in.u32(read.speedMin) && in.u32(read.speedMax);
    if (ok && version >= 3) {
        ok = in.u32(read.brightnessMin) && in.u32(read.brightnessMax);
    }
    ok = ok && in.u32(read.coloursMin) && in.u32(read.coloursMax) && in.u32(read.speed);
    if (ok && version >= 3) {
        ok = in.u32(read.brightness);
    }
    uint16_t count = 0;
    ColourView colours;
    ok = ok && in.u32(read.direction) && in.u32(read.colourMode) && in.u16(count) &&
         count <= kMaxModeColours && in.colours(count, colours);
    if (!ok) {
        return false;
    }
    read.colours.reserve(colours.size());
    for (size_t i = 0; i < colours.size(); ++i) {
        read.colours.push_back(colours[i]);
    }
    m = std::move(read);
    return true;
}

}  // namespace halvex::sdk
