/*
 * Paints whole spans of key colours for the still, breathing, flashing and wheel-walking effects,
 * and handles the audio levels that music effects use. Each moving effect takes its place from the
 * counters in AnimationState and leaves them ready for the next frame, so a caller has to pass the
 * same state every time. Spectrum and breath paint first and then move on, while the flashes
 * update their phase before painting. The effects share the counters but give them different
 * meanings, so table reads are reduced modulo the table's size.
 */
#include "lighting/basic_effects.h"

#include <algorithm>

namespace halvex::lighting {
namespace {

constexpr uint8_t kBreathColourStep = 16;
constexpr uint8_t kFlashColourStep = 16;

KeyColour FromRgb(const Rgb& rgb, uint8_t factor) {
    return {rgb.red, rgb.green, rgb.blue, factor};
}

// The shift divides by 256, so full on both sides gives 255 x 255 >> 8 = 254, and the result never
// exceeds either input.
uint8_t Scale(uint8_t factor, uint8_t level) {
    return static_cast<uint8_t>(factor * level >> 8);
}

// Advances the wheel index kept in the step counter, back to 0 past the wheel's end.
void AdvanceWheel(AnimationCounters& counters, uint8_t by) {
    // The sum is held in a wider type because eight bits could wrap. Passing the end drops the
    // remainder: the index restarts at 0, not at the overshoot.
    const unsigned next = counters.step + by;
    counters.step = next >= kWheelSize ? 0 : static_cast<uint8_t>(next);
}

// Toggles the blink phase once `speedValue` x 200 ms have passed since the last toggle;
// returns whether it did. 200 ms are 12.8 ticks: compare 5 x ticks with 64 x value.
bool BlinkDue(AnimationState& anim, uint8_t speedValue) {
    if (anim.ticks < anim.counters.lastTick) {
        anim.counters.lastTick = anim.ticks;  // the clock started over
    }
    // Value 1 toggles at 13 ticks (65 against 64), value 2 at 26 (130 against 128); value 0
    // toggles on every call.
    if ((anim.ticks - anim.counters.lastTick) * 5 < uint64_t{speedValue} * 64) {
        return false;
    }
    // Counting restarts from now, not from the moment the toggle was due, so a late call shifts
    // the later toggles instead of bunching them.
    anim.counters.lastTick = anim.ticks;
    anim.counters.blinkPhase ^= 1;
    return true;
}

}  // namespace

KeyColour EffectColour(const LightingState& state, unsigned wheelIndex, uint8_t factor) {
    if (state.multiColour != 0) {
        return FromRgb(kColourWheel[wheelIndex % kWheelSize], factor);
    }
    return {state.red, state.green, state.blue, factor};
}

void EffectStatic(const LightingState& state, std::span<KeyColour> colours) {
    const KeyColour colour{state.red, state.green, state.blue, BrightnessFactor(state.brightness)};
    std::fill(colours.begin(), colours.end(), colour);
}

void EffectOff(std::span<KeyColour> colours) {
    std::fill(colours.begin(), colours.end(), KeyColour{});
}

bool EffectSpectrum(const LightingState& state, AnimationState& anim,
                    std::span<KeyColour> colours) {
    auto& position = anim.counters.position;
    const KeyColour colour =
        FromRgb(kColourWheel[position % kWheelSize], BrightnessFactor(state.brightness));
    std::fill(colours.begin(), colours.end(), colour);
    position = StepCounter(state.direction != 0, kWheelSize, position, 1);
    return true;
}

bool EffectBreath(const LightingState& state, AnimationState& anim, std::span<KeyColour> colours) {
    auto& counters = anim.counters;
    const uint8_t factor =
        Scale(kBreathCurve[counters.position % kBreathSize], BrightnessFactor(state.brightness));
    std::fill(colours.begin(), colours.end(), EffectColour(state, counters.step, factor));
    counters.position = StepCounter(true, kBreathSize, counters.position, 1);
    // Position 0 after the step marks a finished breath. The colour moves only here, so it holds
    // through one whole breath.
    if (counters.position == 0) {
        AdvanceWheel(counters, kBreathColourStep);
    }
    return true;
}

bool EffectBreathFourColour(const LightingState& state, AnimationState& anim,
                            std::span<KeyColour> colours) {
    auto& counters = anim.counters;
    const uint8_t factor =
        Scale(kBreathCurve[counters.position % kBreathSize], BrightnessFactor(state.brightness));
    // Here the step counter counts 0 to 3 instead of holding a wheel index. The modulo covers a
    // larger value left in it: 32 reads as entry 0.
    std::fill(colours.begin(), colours.end(),
              FromRgb(kFourColours[counters.step % kFourColours.size()], factor));
    counters.position = StepCounter(true, kBreathSize, counters.position, 1);
    if (counters.position == 0) {
        counters.step = static_cast<uint8_t>((counters.step + 1) % kFourColours.size());
    }
    return true;
}

bool EffectFlash(const LightingState& state, AnimationState& anim, std::span<KeyColour> colours,
                 uint8_t speedValue) {
    // The wheel also moves on the switch to dark, so successive visible colours lie 32 apart: on
    // at 0, dark at 16, on at 32.
    if (BlinkDue(anim, speedValue)) {
        AdvanceWheel(anim.counters, kFlashColourStep);
    }
    const KeyColour colour =
        anim.counters.blinkPhase == 0
            ? EffectColour(state, anim.counters.step, BrightnessFactor(state.brightness))
            : KeyColour{};
    std::fill(colours.begin(), colours.end(), colour);
    return true;
}

bool EffectFlashFourColour(const LightingState& state, AnimationState& anim,
                           std::span<KeyColour> colours, uint8_t speedValue) {
    auto& counters = anim.counters;
    // BlinkDue has to run first, because it flips the phase tested after it. Moving on only when
    // the light returns means no colour is spent on a dark period.
    if (BlinkDue(anim, speedValue) && counters.blinkPhase == 0) {
        counters.step = static_cast<uint8_t>((counters.step + 1) % kFourColours.size());
    }
    const KeyColour colour = counters.blinkPhase == 0
                                 ? FromRgb(kFourColours[counters.step % kFourColours.size()],
                                           BrightnessFactor(state.brightness))
                                 : KeyColour{};
    std::fill(colours.begin(), colours.end(), colour);
    return true;
}

bool StepStatic(const LightingState& state, AnimationState&, std::span<KeyColour> colours) {
    EffectStatic(state, colours);
    return false;
}

bool StepOff(const LightingState&, AnimationState&, std::span<KeyColour> colours) {
    EffectOff(colours);
    return false;
}

bool StepForeground(const LightingState& state, AnimationState& anim,
                    std::span<KeyColour> colours) {
    const auto& fg = anim.audioLight.foreground;
    std::fill(colours.begin(), colours.end(),
              KeyColour{fg[0], fg[1], fg[2], BrightnessFactor(state.brightness)});
    return false;
}

void StoreAudioLevels(AnimationState& anim, const int* values, int count, size_t keep) {
    const int limit = static_cast<int>(std::min(keep, anim.audio.size()));
    // A null pointer or a negative count stores nothing. Levels past the stored ones keep their
    // old values.
    const int stored = values == nullptr ? 0 : std::clamp(count, 0, limit);
    std::copy(values, values + stored, anim.audio.begin());
}

int AudioBeatStep(std::span<int32_t> levels) {
    if (levels.empty()) {
        return 0;
    }
    int64_t sum = 0;
    for (const int32_t v : levels) {
        // The 64-bit product keeps large levels from overflowing. Level 0 adds 600 to the sum,
        // 1000 adds 300 and 2000 adds 0.
        const int64_t p = int64_t{v} * 600 / 2000;
        sum += p > 600 ? 500 : 600 - p;
    }
    // Levels not refreshed before the next call then count as silence, which yields 0.
    std::fill(levels.begin(), levels.end(), 0);
    const auto n = static_cast<int64_t>(levels.size());
    // Evaluated left to right in whole numbers: eight levels of 1000 average 300, and 8 - 300 x 8
    // / 600 = 4.
    return static_cast<int>(n - sum / n * n / 600);
}

}  // namespace halvex::lighting
