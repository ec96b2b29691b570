#include "sdk/packets.h"

#include <algorithm>

namespace halvex::sdk {

namespace {

using namespace packet;

// The colours of one update with its counts in front.
constexpr size_t kMaxLedBody = 4 + 4 + 2 + kColourBytes * kMaxPacketLeds;
// A mode: its name, thirteen 32-bit fields, the colour count and its colours.
constexpr size_t kMaxModeBody = 4 + 4 + 2 + kMaxName + 13 * 4 + 2 + kColourBytes * kMaxModeColours;

struct LimitRow {
    uint32_t id;
    BodyLimits limits;
};

constexpr LimitRow kLimits[] = {
    {kRequestControllerCount, {0, 0}},
    {kRequestControllerData, {0, 4}},  // version 0 sends no body, later ones the version
    {kRequestProtocolVersion, {4, 4}},
    {kSetClientName, {0, kMaxNameBytes}},
    {kRequestRescanDevices, {0, 0}},
    {kGetProfileList, {0, 0}},
    {kSaveProfile, {0, kMaxNameBytes}},
    {kLoadProfile, {0, kMaxNameBytes}},
    {kDeleteProfile, {0, kMaxNameBytes}},
    {kGetPluginList, {0, 0}},
    {kPluginSpecific, {4, kMaxLedBody}},
    {kResizeZone, {8, 8}},
    {kClearSegments, {4, 4}},
    {kAddSegment, {8, 4 + 4 + 2 + kMaxName + 3 * 4}},
    {kUpdateLeds, {6, kMaxLedBody}},
    {kUpdateZoneLeds, {10, kMaxLedBody}},
    {kUpdateSingleLed, {8, 8}},
    {kSetCustomMode, {0, 0}},
    {kUpdateMode, {8, kMaxModeBody}},
    {kSaveMode, {8, kMaxModeBody}},
};

size_t beginPacket(std::vector<uint8_t>& out, uint32_t device, uint32_t id) {
    const size_t start = out.size();
    out.insert(out.end(), kMagic.begin(), kMagic.end());
    WireWriter w(out);
    w.u32(device);
    w.u32(id);
    w.u32(0);  // the body's size, once known
    return start;
}

void endPacket(std::vector<uint8_t>& out, size_t start) {
    WireWriter(out).patchU32(start + 12, static_cast<uint32_t>(out.size() - start - kHeaderSize));
}

}  // namespace

bool ReadHeader(std::span<const uint8_t, kHeaderSize> bytes, Header& header) {
    if (!std::equal(kMagic.begin(), kMagic.end(), bytes.begin())) {
        return false;
    }
    WireReader r(std::span<const uint8_t>(bytes).subspan(kMagic.size()));
    return r.u32(header.device) && r.u32(header.id) && r.u32(header.size);
}

std::optional<BodyLimits> ClientBodyLimits(uint32_t id) {
    for (const LimitRow& row : kLimits) {
        if (row.id == id) {
            return row.limits;
        }
    }
    return std::nullopt;
}

bool TargetsController(uint32_t id) {
    return id >= kResizeZone || id == kRequestControllerData;
}

void AppendControllerCount(std::vector<uint8_t>& out, uint32_t count) {
    const size_t start = beginPacket(out, 0, kRequestControllerCount);
    WireWriter(out).u32(count);
    endPacket(out, start);
}

void AppendControllerData(std::vector<uint8_t>& out, uint32_t device, const Controller& controller,
                          uint32_t version) {
    const size_t start = beginPacket(out, device, kRequestControllerData);
    WireWriter w(out);
    const size_t sizeAt = w.size();
    w.u32(0);  // the size of all the data, this field included
    WriteController(w, controller, version);
    w.patchU32(sizeAt, static_cast<uint32_t>(w.size() - sizeAt));
    endPacket(out, start);
}

void AppendProtocolVersion(std::vector<uint8_t>& out, uint32_t version) {
    const size_t start = beginPacket(out, 0, kRequestProtocolVersion);
    WireWriter(out).u32(version);
    endPacket(out, start);
}

void AppendDeviceListUpdated(std::vector<uint8_t>& out) {
    endPacket(out, beginPacket(out, 0, kDeviceListUpdated));
}

void AppendProfileList(std::vector<uint8_t>& out, const std::vector<std::string>& names) {
    const size_t start = beginPacket(out, 0, kGetProfileList);
    WireWriter w(out);
    const size_t sizeAt = w.size();
    w.u32(0);
    w.u16(static_cast<uint16_t>(std::min<size_t>(names.size(), UINT16_MAX)));
    for (size_t i = 0; i < names.size() && i < UINT16_MAX; ++i) {
        w.text(names[i]);
    }
    w.patchU32(sizeAt, static_cast<uint32_t>(w.size() - sizeAt));
    endPacket(out, start);
}

void AppendPluginList(std::vector<uint8_t>& out) {
    const size_t start = beginPacket(out, 0, kGetPluginList);
    WireWriter w(out);
    w.u32(6);  // the size field and the count
    w.u16(0);
    endPacket(out, start);
}

bool ReadU32Body(std::span<const uint8_t> body, uint32_t& value) {
    WireReader r(body);
    return r.u32(value);
}

bool ReadUpdateLeds(std::span<const uint8_t> body, ColourView& colours) {
    WireReader r(body);
    uint32_t size = 0;
    uint16_t count = 0;
    return r.u32(size) && r.u16(count) && r.colours(count, colours);
}

bool ReadUpdateZoneLeds(std::span<const uint8_t> body, uint32_t& zone, ColourView& colours) {
    WireReader r(body);
    uint32_t size = 0;
    uint16_t count = 0;
    return r.u32(size) && r.u32(zone) && r.u16(count) && r.colours(count, colours);
}

bool ReadUpdateSingleLed(std::span<const uint8_t> body, int32_t& led, Colour& colour) {
    WireReader r(body);
    ColourView view;
    if (!r.i32(led) || !r.colours(1, view)) {
        return false;
    }
    colour = view[0];
    return true;
}

bool ReadModeUpdate(std::span<const uint8_t> body, uint32_t version, int32_t& index, Mode& mode) {
    WireReader r(body);
    uint32_t size = 0;
    return r.u32(size) && r.i32(index) && ReadMode(r, version, mode);
}

bool ReadResizeZone(std::span<const uint8_t> body, int32_t& zone, int32_t& size) {
    WireReader r(body);
    return r.i32(zone) && r.i32(size);
}

}  // namespace halvex::sdk
