// Cost of the vendor protocol against the emulated firmware: one request/reply pair, and
// one live colour frame of a keyboard (3 x N bytes through StreamKeyColours).
#include <benchmark/benchmark.h>

#include <vector>

#include "emulator/emulator.h"
#include "link/device_link.h"

namespace {

using namespace halvex;

// One emulated keyboard with an open link to it, by cable or through the receiver. Members are
// destroyed in reverse order, so the link goes before the emulator it talks to.
class LinkOnEmulator {
public:
    explicit LinkOnEmulator(bool receiver) {
        emulator.plug(receiver ? "keyboard-receiver" : "keyboard");
        platform::setHidBackend(emulator.backend());
        const auto path =
            receiver ? emulator::PeripheralPath::Receiver : emulator::PeripheralPath::Cable;
        // A constructor returns nothing, so the result is kept in ok; each benchmark checks it
        // before using the link.
        ok = link.openOn(emulator.keyboard().path(path), receiver);
    }
    ~LinkOnEmulator() {
        // The link closes while the emulated backend is still set.
        link.closeAll();
        platform::setHidBackend(nullptr);
    }

    emulator::Emulator emulator;
    link::CDeviceLink link;
    bool ok = false;
};

void BM_RoundTrip(benchmark::State& state) {
    LinkOnEmulator setup(state.range(0) != 0);
    if (!setup.ok) {
        state.SkipWithError("cannot open the emulated keyboard");
        return;
    }
    std::array<uint8_t, 6> status{};
    for (auto _ : state) {
        if (setup.link.ReadStatus(0, status) != 1) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("no reply");
            break;
        }
        benchmark::DoNotOptimize(status);
    }
    state.SetItemsProcessed(state.iterations());
}
// Wall time, so that waiting for a reply counts too.
BENCHMARK(BM_RoundTrip)->ArgName("receiver")->Arg(0)->Arg(1)->UseRealTime();

void BM_ColourFrame(benchmark::State& state) {
    LinkOnEmulator setup(state.range(0) != 0);
    if (!setup.ok) {
        state.SkipWithError("cannot open the emulated keyboard");
        return;
    }
    std::array<uint8_t, 34> info{};
    setup.link.ReadDeviceInfo(info);
    // Three bytes per key: an info[5] of 100 gives 300 bytes.
    std::vector<uint8_t> frame(3u * info[5], 0x40);
    for (auto _ : state) {
        if (setup.link.StreamKeyColours(frame) != 1) {
            state.SkipWithError("frame failed");
            break;
        }
        // Makes successive frames differ; the byte wraps from 255 to 0.
        frame[0] = static_cast<uint8_t>(frame[0] + 1);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.size()));
    // Division rounded up: 300 bytes in chunks of 56 make 355 / 56 = 6.
    state.counters["chunks"] =
        static_cast<double>((frame.size() + setup.link.chunkSize() - 1) / setup.link.chunkSize());
}
BENCHMARK(BM_ColourFrame)->ArgName("receiver")->Arg(0)->Arg(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
