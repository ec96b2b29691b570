// One client's conversation with the server: bytes in, packets checked and answered,
// bytes out. Every header is checked before its body is read: the magic, a packet id a
// client may send, a body size within that packet's limits, a controller index the
// client was told of. Anything else ends the conversation (and only this one).
//
// A client names controllers by their place in the list it was last given (the answer
// to its count request); the server keeps that list, so a packet reaches the controller
// the client meant even after the list changed, and a controller that has gone takes
// nothing. After a change the client is told (version 1 on) and asks again.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sdk/controller.h"
#include "sdk/packets.h"

namespace halvex::sdk {

// The LEDs of a controller and their zones: what the packets for it are checked against.
struct ControllerShape {
    uint32_t leds = 0;
    std::vector<uint32_t> zoneStarts;  // first LED of each zone
    std::vector<uint32_t> zoneSizes;
    uint32_t modes = 0;
};

// What the sessions act on: the controllers and their devices.
class SessionHost {
public:
    using SessionId = uint64_t;
    virtual ~SessionHost() = default;

    // The controllers served now, each by an id that stays while its device does, in the
    // order of the list clients get.
    virtual std::vector<int> controllerIds() const = 0;
    // Null once the controller has gone.
    virtual const ControllerShape* shape(int id) const = 0;
    virtual Controller describe(int id) const = 0;
    // Colours for LEDs `first`.. of the controller (within its LEDs).
    virtual void setColours(SessionId session, int id, uint32_t first, ColourView colours) = 0;
    // The controller's direct mode: the client's colours are shown.
    virtual void setCustomMode(SessionId session, int id) = 0;
    // Mode `index` (within its modes) with the client's values, which came laid out as
    // protocol version `version`; `save` for save mode.
    virtual void setMode(SessionId session, int id, uint32_t index, const Mode& values,
                         uint32_t version, bool save) = 0;
    virtual std::vector<std::string> profileNames() const = 0;
    virtual void loadProfile(SessionId session, const std::string& name) = 0;
    virtual void saveProfile(SessionId session, const std::string& name) = 0;
    virtual void deleteProfile(SessionId session, const std::string& name) = 0;
    virtual void clientNamed(SessionId session, const std::string& name) = 0;
    // The client's connection has closed.
    virtual void clientLeft(SessionId session) = 0;
};

class Session {
public:
    Session(SessionHost& host, SessionHost::SessionId id);

    // Takes bytes the client sent; what to send back is appended to `out`. False when
    // the connection must close: error() says why.
    bool receive(std::span<const uint8_t> bytes, std::vector<uint8_t>& out);
    // The server's controllers changed: the client's notice goes into `out` (clients of
    // version 0 know none).
    void controllersChanged(std::vector<uint8_t>& out);

    SessionHost::SessionId id() const { return id_; }
    uint32_t version() const { return version_; }
    const std::string& clientName() const { return clientName_; }
    const std::string& error() const { return error_; }

private:
    bool fail(std::string why);
    bool headerDone();
    bool handle(std::vector<uint8_t>& out);
    // The controller a packet names; -1 (and no error) when it has gone since.
    bool target(int& id, const ControllerShape*& shape);

    SessionHost& host_;
    const SessionHost::SessionId id_;
    std::array<uint8_t, kHeaderSize> headerBytes_{};
    size_t headerFill_ = 0;
    Header header_;
    bool inBody_ = false;
    std::vector<uint8_t> body_;  // grows to the largest body taken, never past its limit
    size_t bodyFill_ = 0;
    std::vector<int> view_;  // the controllers as the client was last told
    bool asked_ = false;     // the client has asked for the count
    uint32_t version_ = 0;
    std::string clientName_;
    std::string error_;
};

}  // namespace halvex::sdk
