// One step of each keyboard mode over the keyboard's 170-entry colour list, and the audio
// levels with their beat arithmetic.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "lighting/keyboard_effects.h"

namespace {

using namespace halvex::lighting;

void BM_KeyboardStep(benchmark::State& bench) {
    const int modeIndex = static_cast<int>(bench.range(0));
    LightingState state;
    state.mode = static_cast<uint8_t>(modeIndex);
    state.brightness = 4;
    state.speed = 4;
    state.direction = 1;
    state.multiColour = 1;
    state.red = 200;
    const EffectMode& mode = KeyboardMode(modeIndex);
    AnimationState anim;
    if (mode.init) {
        mode.init(state, anim);
    }
    std::array<KeyColour, 170> colours{};
    if (mode.trigger) {
        // Keep the reactive modes busy: half the keys held, waves on their way.
        for (int key = 0; key < kKeyboardLitKeys; key += 2) {
            mode.trigger(state, anim, key, 1);
        }
    }
    uint64_t ticks = 0;
    for (auto _ : bench) {
        anim.ticks = ++ticks;
        if (mode.trigger && (ticks & 15) == 0) {
            mode.trigger(state, anim, 51, 1);
        }
        benchmark::DoNotOptimize(mode.step(state, anim, colours));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_KeyboardStep)
    ->ArgName("mode")
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(6)
    ->Arg(7)
    ->Arg(8)
    ->Arg(16)
    ->Arg(17)
    ->Arg(18)
    ->Arg(19)
    ->Arg(20)
    ->Arg(21)
    ->Arg(23)
    ->Arg(25)
    ->Arg(26)
    ->Arg(27)
    ->Arg(29)
    ->Arg(30)
    ->Arg(0);  // a mode still on the static fallback

void BM_KeyboardAudioLevels(benchmark::State& bench) {
    LightingState state;
    state.mode = kKeyboardMusicMode;
    AnimationState anim;
    anim.audioLight.mode = 2;
    const std::vector<int> levels(500, 2000);  // a beat every third call
    int beat = 0;
    for (auto _ : bench) {
        benchmark::DoNotOptimize(KeyboardAudioLevels(state, anim, levels.data(), 500, beat));
    }
}
BENCHMARK(BM_KeyboardAudioLevels);

}  // namespace

BENCHMARK_MAIN();
