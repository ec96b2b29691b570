// A command link opened on an emulated peripheral, with a record of every report that
// crossed the emulated wire.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/emulator.h"
#include "link/device_link.h"

namespace halvex::testing {

struct WireReport {
    char direction = 0;  // '>' host to device, '<' device to host
    std::string path;
    std::vector<uint8_t> bytes;
};

class WireRecorder {
public:
    explicit WireRecorder(emulator::EmulatedBackend& backend);
    std::vector<WireReport> all() const;
    // Reports of the vendor protocol (report id 4, 64 bytes) in one direction, whichever
    // collection carries them (the headset's one collection carries other reports too).
    std::vector<WireReport> vendor(char direction) const;
    void clear();

private:
    // Shared with the sink, which may outlive the recorder by a late report.
    struct State {
        std::mutex mutex;
        std::vector<WireReport> reports;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// (command, length, offset) of a request, for tables of expected traffic.
struct Chunk {
    uint8_t command;
    uint8_t length;
    uint16_t offset;
    bool operator==(const Chunk&) const = default;
};
std::vector<Chunk> chunksOf(const std::vector<WireReport>& reports);
std::string hex(const std::vector<uint8_t>& bytes);

class EmulatedLink {
public:
    // Plugs `plugged` (emulation-list names) and opens the link on `open`, one of them.
    EmulatedLink(const std::vector<std::string>& plugged, std::string_view open);
    ~EmulatedLink();

    emulator::EmulatedPeripheral& peripheral() { return *peripheral_; }
    // Closes the transports and clears the open flag, as a removal does.
    void close();

    emulator::Emulator emulator;
    WireRecorder wire;
    link::CDeviceLink link;

private:
    emulator::EmulatedPeripheral* peripheral_ = nullptr;
};

}  // namespace halvex::testing
