// Cost of one discovery pass with every emulated peripheral present and connected.
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <stop_token>

#include "emulator/emulator.h"
#include "link/discovery.h"

namespace {

using namespace halvex;

class CountingEvents final : public link::DiscoveryEvents {
public:
    bool interfaceArrived(int, std::stop_token) override { return true; }
    bool interfaceRemoved(int, std::stop_token) override { return true; }
    void firstPassDone() override {}
};

// Passes of a discovery loop over the named emulated connections, after a first pass
// that connected them.
void runPasses(benchmark::State& state, std::initializer_list<const char*> names) {
    auto emu = std::make_shared<emulator::Emulator>();
    for (const char* name : names) {
        emu->plug(name);
    }
    platform::setHidBackend(emu->backend());
    link::SlotList slots;
    CountingEvents events;
    link::DeviceDiscovery discovery(slots, events);
    std::stop_source stop;
    discovery.runPass(stop.get_token());
    for (auto _ : state) {
        benchmark::DoNotOptimize(discovery.runPass(stop.get_token()));
    }
    platform::setHidBackend(nullptr);
}

// Slots all taken: a pass only checks that each connected interface is still there.
void BM_DiscoveryPassAllConnected(benchmark::State& state) {
    runPasses(state,
              {"keyboard", "mouse-receiver", "mouse", "keyboard-receiver", "mousepad", "headset"});
}
BENCHMARK(BM_DiscoveryPassAllConnected);

// Four devices by cable leave the receiver slots free, so every pass lists and matches.
void BM_DiscoveryPassFourByCable(benchmark::State& state) {
    runPasses(state, {"keyboard", "mouse", "mousepad", "headset"});
}
BENCHMARK(BM_DiscoveryPassFourByCable);

}  // namespace

BENCHMARK_MAIN();
