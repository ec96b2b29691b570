// Whole packets: the header, what a client may send (each packet id with the body sizes
// it may have), the packets this server sends and the bodies of the requests it takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sdk/controller.h"
#include "sdk/protocol.h"
#include "sdk/wire.h"

namespace halvex::sdk {

struct Header {
    uint32_t device = 0;
    uint32_t id = 0;
    uint32_t size = 0;
};

// False when the bytes do not start with the magic.
bool ReadHeader(std::span<const uint8_t, kHeaderSize> bytes, Header& header);

// The body sizes a client's packet may have; a packet id a client may not send (unknown,
// later than version 5, or one the server sends) has none.
struct BodyLimits {
    size_t least = 0;
    size_t most = 0;
};
std::optional<BodyLimits> ClientBodyLimits(uint32_t id);
// Packets that name a controller by the header's device index.
bool TargetsController(uint32_t id);
// The LEDs a packet may carry colours for, far more than any controller here has.
inline constexpr size_t kMaxPacketLeds = 1024;
// Names (the client's, a profile's).
inline constexpr size_t kMaxNameBytes = 1024;

// --- what the server sends (each appended whole, header first) ---
void AppendControllerCount(std::vector<uint8_t>& out, uint32_t count);
void AppendControllerData(std::vector<uint8_t>& out, uint32_t device, const Controller& controller,
                          uint32_t version);
void AppendProtocolVersion(std::vector<uint8_t>& out, uint32_t version);
void AppendDeviceListUpdated(std::vector<uint8_t>& out);
void AppendProfileList(std::vector<uint8_t>& out, const std::vector<std::string>& names);
void AppendPluginList(std::vector<uint8_t>& out);  // this server has no plugins

// --- request bodies; each false when the body does not hold what it must ---
// A single 32-bit value (the protocol version, the zone of clear segments).
bool ReadU32Body(std::span<const uint8_t> body, uint32_t& value);
// Update LEDs: the colours of the whole controller, from LED 0.
bool ReadUpdateLeds(std::span<const uint8_t> body, ColourView& colours);
bool ReadUpdateZoneLeds(std::span<const uint8_t> body, uint32_t& zone, ColourView& colours);
bool ReadUpdateSingleLed(std::span<const uint8_t> body, int32_t& led, Colour& colour);
// Update mode and save mode: the mode's index and the mode as laid out at `version`.
bool ReadModeUpdate(std::span<const uint8_t> body, uint32_t version, int32_t& index, Mode& mode);
// Resize zone: the zone and its new size.
bool ReadResizeZone(std::span<const uint8_t> body, int32_t& zone, int32_t& size);

}  // namespace halvex::sdk
