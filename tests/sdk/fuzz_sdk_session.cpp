// libFuzzer entry: the input is what a client sends, cut into pieces of the size its first
// byte gives, read by one conversation over two controllers. Nothing may crash or read
// out of bounds; once the conversation has ended it takes nothing more, and the host is
// only ever asked about LEDs, zones and modes the controllers have.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "sdk_test_support.h"

namespace {

using namespace halvex::sdk;

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

class CheckingHost : public testing::RecordingHost {
public:
    void setColours(SessionId s, int id, uint32_t first, ColourView colours) override {
        const ControllerShape* known = shape(id);
        require(known && first + colours.size() <= known->leds);
        RecordingHost::setColours(s, id, first, colours);
        calls.clear();  // nothing piles up over a long input
    }
    void setMode(SessionId s, int id, uint32_t index, const Mode& m, uint32_t version,
                 bool save) override {
        require(shape(id) && index < shape(id)->modes && version <= kServerVersion);
        RecordingHost::setMode(s, id, index, m, version, save);
        calls.clear();
    }
};

Controller sample(uint32_t leds) {
    Controller c;
    c.modes.resize(3);
    Zone a;
    a.ledsCount = leds - 1;
    Zone b;
    b.ledsCount = 1;
    c.zones = {a, b};
    c.leds.resize(leds);
    c.colours.resize(leds);
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    CheckingHost host;
    host.add(3, sample(4));
    host.add(5, sample(9));
    Session session(host, 1);
    const size_t piece = data[0] == 0 ? size : data[0];
    const std::span<const uint8_t> stream(data + 1, size - 1);
    std::vector<uint8_t> out;
    bool open = true;
    for (size_t at = 0; at < stream.size(); at += piece) {
        const bool now =
            session.receive(stream.subspan(at, std::min(piece, stream.size() - at)), out);
        require(open || !now);  // a closed conversation stays closed
        open = now;
        out.clear();
        if (at == 0) {
            host.remove(3);  // a device leaves during the conversation
            session.controllersChanged(out);
        }
    }
    return 0;
}
