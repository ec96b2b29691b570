/*
 * Runs a link against emulated devices and records the traffic. EmulatedLink plugs the named
 * peripherals, installs the emulator's backend as the HID backend and opens the link on one side
 * of a peripheral. The backend hands reports to WireRecorder's sink, which appends them under a
 * mutex; tests read copies back and reduce them with chunksOf or hex for comparison.
 */
#include "support/emulated_link.h"

#include <stdexcept>

#include "emulator/peripherals.h"

namespace halvex::testing {

WireRecorder::WireRecorder(emulator::EmulatedBackend& backend) {
    backend.setReportSink(
        [state = state_](char direction, const std::string& path, std::span<const uint8_t> bytes) {
            std::lock_guard lock(state->mutex);
            state->reports.push_back({direction, path, {bytes.begin(), bytes.end()}});
        });
}

std::vector<WireReport> WireRecorder::all() const {
    std::lock_guard lock(state_->mutex);
    return state_->reports;
}

std::vector<WireReport> WireRecorder::vendor(char direction) const {
    std::vector<WireReport> out;
    // all() returns a copy taken under the lock, so matching reports can be moved out of it
    // without changing the recording or holding the mutex.
    for (auto& r : all()) {
        if (r.direction == direction && r.bytes.size() == link::kReportSize &&
            r.bytes[0] == link::kVendorReportId) {
            out.push_back(std::move(r));
        }
    }
    return out;
}

void WireRecorder::clear() {
    std::lock_guard lock(state_->mutex);
    state_->reports.clear();
}

// Reads the command from byte 3, the length from byte 4 and the offset from bytes 5 and 6, low
// byte first: 0x38, 0x01 gives 0x0138, or 312. A report shorter than seven bytes makes at() throw.
std::vector<Chunk> chunksOf(const std::vector<WireReport>& reports) {
    std::vector<Chunk> chunks;
    for (const auto& r : reports) {
        chunks.push_back({r.bytes.at(3), r.bytes.at(4),
                          static_cast<uint16_t>(r.bytes.at(5) | (r.bytes.at(6) << 8))});
    }
    return chunks;
}

std::string hex(const std::vector<uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i) {
            text += ' ';
        }
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

EmulatedLink::EmulatedLink(const std::vector<std::string>& plugged, std::string_view open)
    : emulator(emulator::Emulator::Options{}), wire(*emulator.backend()) {
    for (const auto& name : plugged) {
        emulator.plug(name);
    }
    platform::setHidBackend(emulator.backend());
    const auto side = emulator::peripheralSide(open);
    if (!side) {
        throw std::runtime_error("no peripheral with firmware is called " + std::string(open));
    }
    const bool receiver = side->path == emulator::PeripheralPath::Receiver;
    peripheral_ = &emulator.peripheral(side->kind);
    const std::string path = peripheral_->path(side->path);
    if (path.empty() || !link.openOn(path, receiver)) {
        throw std::runtime_error("cannot open " + std::string(open));
    }
}

EmulatedLink::~EmulatedLink() {
    // The link closes its transports while the emulated backend is still installed; only then is
    // the backend taken away.
    close();
    platform::setHidBackend(nullptr);
}

void EmulatedLink::close() {
    link.closeAll();
}

}  // namespace halvex::testing
