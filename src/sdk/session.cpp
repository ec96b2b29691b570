#include "sdk/session.h"

#include <algorithm>

namespace halvex::sdk {

namespace {

using namespace packet;

// What the window may show of a client's name: printable, and short.
constexpr size_t kShownNameBytes = 64;

std::string shownName(const std::string& raw) {
    std::string name;
    for (const char c : raw) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            name += c;
        }
    }
    if (name.size() > kShownNameBytes) {
        size_t cut = kShownNameBytes;
        // Not inside a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        name.resize(cut);
    }
    return name;
}

}  // namespace

Session::Session(SessionHost& host, SessionHost::SessionId id)
    : host_(host), id_(id), view_(host.controllerIds()) {}

bool Session::fail(std::string why) {
    error_ = std::move(why);
    return false;
}

bool Session::receive(std::span<const uint8_t> bytes, std::vector<uint8_t>& out) {
    if (!error_.empty()) {
        return false;
    }
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t left = bytes.size() - at;
        if (!inBody_) {
            const size_t take = std::min(kHeaderSize - headerFill_, left);
            std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(at), take,
                        headerBytes_.begin() + static_cast<ptrdiff_t>(headerFill_));
            headerFill_ += take;
            at += take;
            if (headerFill_ < kHeaderSize) {
                break;
            }
            headerFill_ = 0;
            if (!headerDone()) {
                return false;
            }
            if (!inBody_ && !handle(out)) {
                return false;
            }
            continue;
        }
        const size_t take = std::min<size_t>(header_.size - bodyFill_, left);
        std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(at), take,
                    body_.begin() + static_cast<ptrdiff_t>(bodyFill_));
        bodyFill_ += take;
        at += take;
        if (bodyFill_ == header_.size) {
            inBody_ = false;
            if (!handle(out)) {
                return false;
            }
        }
    }
    return true;
}

bool Session::headerDone() {
    if (!ReadHeader(headerBytes_, header_)) {
        return fail("not a packet of this protocol (no \"ORGB\" magic)");
    }
    const auto limits = ClientBodyLimits(header_.id);
    if (!limits) {
        return fail("packet id " + std::to_string(header_.id) + " is not one a client sends");
    }
    if (header_.size > limits->most) {
        return fail("packet id " + std::to_string(header_.id) + " announces " +
                    std::to_string(header_.size) + " bytes, more than its limit of " +
                    std::to_string(limits->most));
    }
    if (header_.size < limits->least) {
        return fail("packet id " + std::to_string(header_.id) + " is too short (" +
                    std::to_string(header_.size) + " bytes)");
    }
    if (TargetsController(header_.id) && header_.device >= view_.size()) {
        return fail("controller " + std::to_string(header_.device) + " does not exist (" +
                    std::to_string(view_.size()) + " listed)");
    }
    // Only now, with the size held to its limit, does the buffer grow.
    if (body_.size() < header_.size) {
        body_.resize(header_.size);
    }
    bodyFill_ = 0;
    inBody_ = header_.size > 0;
    return true;
}

void Session::controllersChanged(std::vector<uint8_t>& out) {
    if (!asked_) {
        view_ = host_.controllerIds();  // the client has been told nothing yet
    }
    if (version_ >= 1) {
        AppendDeviceListUpdated(out);
    }
}

bool Session::target(int& id, const ControllerShape*& shape) {
    // The list may have changed while the body came.
    if (header_.device >= view_.size()) {
        return false;
    }
    id = view_[header_.device];
    shape = host_.shape(id);
    return shape != nullptr;
}

bool Session::handle(std::vector<uint8_t>& out) {
    const auto body = std::span<const uint8_t>(body_).first(header_.size);
    const uint32_t packet = header_.id;
    if (packet == kRequestControllerCount) {
        view_ = host_.controllerIds();
        asked_ = true;
        AppendControllerCount(out, static_cast<uint32_t>(view_.size()));
        return true;
    }
    if (packet == kRequestProtocolVersion) {
        uint32_t client = 0;
        ReadU32Body(body, client);
        version_ = std::min(client, kServerVersion);
        AppendProtocolVersion(out, kServerVersion);
        return true;
    }
    if (packet == kSetClientName) {
        clientName_ = shownName(TextOfBody(body));
        host_.clientNamed(id_, clientName_);
        return true;
    }
    if (packet == kGetProfileList) {
        AppendProfileList(out, host_.profileNames());
        return true;
    }
    if (packet == kLoadProfile || packet == kSaveProfile || packet == kDeleteProfile) {
        const std::string name = TextOfBody(body);
        if (packet == kLoadProfile) {
            host_.loadProfile(id_, name);
        } else if (packet == kSaveProfile) {
            host_.saveProfile(id_, name);
        } else {
            host_.deleteProfile(id_, name);
        }
        return true;
    }
    if (packet == kGetPluginList) {
        AppendPluginList(out);
        return true;
    }
    if (packet == kRequestRescanDevices || packet == kPluginSpecific) {
        return true;  // the list follows the devices by itself; there are no plugins
    }

    int id = -1;
    const ControllerShape* shape = nullptr;
    if (!target(id, shape)) {
        return true;  // it has gone since the client was told: nothing to do
    }
    const auto zoneOk = [&](uint32_t zone) { return zone < shape->zoneSizes.size(); };
    switch (packet) {
        case kRequestControllerData: {
            uint32_t asked = 0;
            const uint32_t version = ReadU32Body(body, asked) ? std::min(asked, kServerVersion) : 0;
            AppendControllerData(out, header_.device, host_.describe(id), version);
            return true;
        }
        case kResizeZone: {
            int32_t zone = -1;
            int32_t size = 0;
            if (!ReadResizeZone(body, zone, size) || zone < 0 ||
                !zoneOk(static_cast<uint32_t>(zone))) {
                return fail("resize of a zone the controller does not have");
            }
            return true;  // every zone here has a fixed size
        }
        case kClearSegments:
        case kAddSegment: {
            uint32_t zone = 0;
            WireReader r(body);
            uint32_t size = 0;
            const bool read = packet == kClearSegments ? r.u32(zone) : r.u32(size) && r.u32(zone);
            if (!read || !zoneOk(zone)) {
                return fail("segments of a zone the controller does not have");
            }
            return true;  // zones here have no segments
        }
        case kUpdateLeds: {
            ColourView colours;
            if (!ReadUpdateLeds(body, colours)) {
                return fail("update LEDs cut short");
            }
            host_.setColours(id_, id, 0, colours.first(shape->leds));
            return true;
        }
        case kUpdateZoneLeds: {
            uint32_t zone = 0;
            ColourView colours;
            if (!ReadUpdateZoneLeds(body, zone, colours)) {
                return fail("update zone LEDs cut short");
            }
            if (!zoneOk(zone)) {
                return fail("zone " + std::to_string(zone) + " does not exist");
            }
            host_.setColours(id_, id, shape->zoneStarts[zone],
                             colours.first(shape->zoneSizes[zone]));
            return true;
        }
        case kUpdateSingleLed: {
            int32_t led = -1;
            Colour colour;
            if (!ReadUpdateSingleLed(body, led, colour)) {
                return fail("update single LED cut short");
            }
            if (led < 0 || static_cast<uint32_t>(led) >= shape->leds) {
                return fail("LED " + std::to_string(led) + " does not exist");
            }
            host_.setColours(id_, id, static_cast<uint32_t>(led), ColourView(body.subspan(4, 4)));
            return true;
        }
        case kSetCustomMode:
            host_.setCustomMode(id_, id);
            return true;
        case kUpdateMode:
        case kSaveMode: {
            int32_t index = -1;
            Mode mode;
            if (!ReadModeUpdate(body, version_, index, mode)) {
                return fail("mode not laid out as version " + std::to_string(version_));
            }
            if (index < 0 || static_cast<uint32_t>(index) >= shape->modes) {
                return fail("mode " + std::to_string(index) + " does not exist");
            }
            host_.setMode(id_, id, static_cast<uint32_t>(index), mode, version_,
                          packet == kSaveMode);
            return true;
        }
        default:
            return fail("packet id " + std::to_string(packet) + " is not handled");
    }
}

}  // namespace halvex::sdk
