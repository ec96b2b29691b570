// One step of every keyboard mode over the keyboard's 170-entry colour list (its 132 keys
// and the unused entries), of every mouse mode over its 15 LEDs, of each music rendering,
// and the audio levels with their beat arithmetic. A counting allocator checks that no
// step allocates: a benchmark whose loop allocated fails with an error.
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "lighting/custom_effect.h"
#include "lighting/keyboard_effects.h"
#include "lighting/mouse_effects.h"

namespace {

std::atomic<uint64_t> g_allocations{0};

void* Allocate(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace halvex::lighting;

// Reports the allocations made inside the timed loop and fails the benchmark if any.
class AllocationWatch {
public:
    explicit AllocationWatch(benchmark::State& bench)
        : bench_(bench), start_(g_allocations.load()) {}
    ~AllocationWatch() {
        const uint64_t made = g_allocations.load() - start_;
        bench_.counters["allocs"] = static_cast<double>(made);
        if (made != 0) {
            bench_.SkipWithError("a step allocated");
        }
    }

private:
    benchmark::State& bench_;
    uint64_t start_;
};

LightingState BusyState(int mode) {
    LightingState state;
    state.mode = static_cast<uint8_t>(mode);
    state.brightness = 4;
    state.speed = 4;
    state.direction = 1;
    state.multiColour = 1;
    state.red = 200;
    return state;
}

// A custom effect that keeps the player busy: a wave, a flash, a breath.
void GiveCustomEffect(AnimationState& anim) {
    const std::array<CustomStep, 3> steps = {{
        {4, 4, 4, 0, 1, 0, 0, 0, 500},
        {2, 4, 4, 0, 1, 0, 0, 0, 500},
        {0, 4, 4, 0, 0, 10, 20, 30, 500},
    }};
    SetCustomEffect(anim, steps);
}

// Loud bands on the low side, quieter ones above: every bar rendering lights keys.
std::array<int, 25> Levels() {
    std::array<int, 25> levels{};
    for (size_t i = 0; i < levels.size(); ++i) {
        levels[i] = 2400 - static_cast<int>(i) * 80;
    }
    return levels;
}

template <size_t kEntries>
void RunSteps(benchmark::State& bench, const EffectMode& mode, const LightingState& state,
              AnimationState& anim, int triggerKeys, int music) {
    std::array<KeyColour, kEntries> colours{};
    const std::array<int, 25> levels = Levels();
    int beat = 0;
    uint64_t ticks = 0;
    AllocationWatch watch(bench);
    for (auto _ : bench) {
        anim.ticks = ++ticks;
        if (mode.trigger && (ticks & 15) == 0) {
            mode.trigger(state, anim, static_cast<int>(ticks % triggerKeys), 1);
        }
        if (music >= 0) {
            if (kEntries == 170) {
                KeyboardAudioLevels(state, anim, levels.data(), 25, beat);
            } else {
                MouseAudioLevels(state, anim, levels.data(), 25, beat);
            }
        }
        benchmark::DoNotOptimize(mode.step(state, anim, colours));
        benchmark::ClobberMemory();
    }
}

void BM_KeyboardStep(benchmark::State& bench) {
    const int modeIndex = static_cast<int>(bench.range(0));
    const LightingState state = BusyState(modeIndex);
    const EffectMode& mode = KeyboardMode(modeIndex);
    AnimationState anim;
    GiveCustomEffect(anim);
    if (mode.init) {
        mode.init(state, anim);
    }
    if (mode.trigger) {
        // Keep the reactive modes busy: half the keys held, waves on their way.
        for (int key = 0; key < kKeyboardLitKeys; key += 2) {
            mode.trigger(state, anim, key, 1);
        }
    }
    RunSteps<170>(bench, mode, state, anim, kKeyboardLitKeys, -1);
}
// Every mode of the list and one past it (the custom effect player).
BENCHMARK(BM_KeyboardStep)->ArgName("mode")->DenseRange(0, 31);

void BM_KeyboardMusic(benchmark::State& bench) {
    const LightingState state = BusyState(kKeyboardMusicMode);
    const EffectMode& mode = KeyboardMode(kKeyboardMusicMode);
    AnimationState anim;
    anim.audioLight.mode = static_cast<uint8_t>(bench.range(0));
    anim.audioLight.sevenColour = 1;
    mode.init(state, anim);
    RunSteps<170>(bench, mode, state, anim, kKeyboardLitKeys, static_cast<int>(bench.range(0)));
}
BENCHMARK(BM_KeyboardMusic)->ArgName("music")->DenseRange(0, 6);

void BM_MouseStep(benchmark::State& bench) {
    const int modeIndex = static_cast<int>(bench.range(0));
    const LightingState state = BusyState(modeIndex);
    const EffectMode& mode = MouseMode(modeIndex);
    AnimationState anim;
    GiveCustomEffect(anim);
    if (mode.init) {
        mode.init(state, anim);
    }
    RunSteps<15>(bench, mode, state, anim, 15, -1);
}
BENCHMARK(BM_MouseStep)->ArgName("mode")->DenseRange(0, 12);

void BM_MouseMusic(benchmark::State& bench) {
    const LightingState state = BusyState(kMouseMusicMode);
    const EffectMode& mode = MouseMode(kMouseMusicMode);
    AnimationState anim;
    anim.audioLight.mode = static_cast<uint8_t>(bench.range(0));
    RunSteps<15>(bench, mode, state, anim, 15, static_cast<int>(bench.range(0)));
}
BENCHMARK(BM_MouseMusic)->ArgName("music")->Arg(0)->Arg(1)->Arg(3)->Arg(5);

void BM_KeyboardAudioLevels(benchmark::State& bench) {
    LightingState state;
    state.mode = kKeyboardMusicMode;
    AnimationState anim;
    anim.audioLight.mode = 2;
    const std::vector<int> levels(500, 2000);  // a beat every third call
    int beat = 0;
    AllocationWatch watch(bench);
    for (auto _ : bench) {
        benchmark::DoNotOptimize(KeyboardAudioLevels(state, anim, levels.data(), 500, beat));
    }
}
BENCHMARK(BM_KeyboardAudioLevels);

}  // namespace

BENCHMARK_MAIN();
