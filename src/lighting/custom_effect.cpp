/*
 * Plays a list of custom steps by painting the current one on each pass and moving to the next
 * when its time is up. SetCustomEffect replaces the list and resets the playback record;
 * PlayCustomEffect then carries index, counter, position and tick marks in that record from pass
 * to pass. Two clocks run side by side: the counter of passes paces most of the movement, while
 * anim.ticks times the blinking and the change of step. Frames between paced repaints rely on the
 * span still holding the previous colours.
 */
#include "lighting/custom_effect.h"

#include <algorithm>

#include "lighting/basic_effects.h"
#include "lighting/effect_mode.h"
#include "lighting/paint.h"

namespace halvex::lighting {
namespace {

using paint::FromRgb;
using paint::Scale;
using paint::Wheel;

constexpr SpeedThresholds kStepPace = {8, 6, 4, 2, 1};
constexpr SpeedThresholds kSpectrumPace = {10, 8, 5, 3, 1};
constexpr uint8_t kFlashWheelOffset = 14;

enum Kind : uint8_t { kBreath = 0, kStatic = 1, kFlash = 2, kWave = 4, kSpectrum = 5 };

// Speeds past the end of the row use its last, fastest entry.
uint8_t SpeedEntry(const SpeedThresholds& row, uint8_t speed) {
    return row[std::min<size_t>(speed, row.size() - 1)];
}

KeyColour StepColour(const CustomStep& step, uint8_t factor) {
    return {step.red, step.green, step.blue, factor};
}

// Has the signature of CustomEffectShape::paintColumn, with one column per LED.
void PaintLed(std::span<KeyColour> colours, size_t led, const KeyColour& colour) {
    if (led < colours.size()) {
        colours[led] = colour;
    }
}

// More than `ms` milliseconds in `ticks` ticks of 1/64 s.
bool Passed(uint64_t ticks, int32_t ms) {
    // Multiplying both sides avoids rounding. The test is strict: for 1000 ms, 64 ticks are not
    // enough and 65 are. A negative time counts as 0 and passes after one tick.
    return ticks * 1000 > static_cast<uint64_t>(std::max(ms, 0)) * kTicksPerSecond;
}

}  // namespace

void SetCustomEffect(AnimationState& anim, std::span<const CustomStep> steps) {
    const size_t count = std::min(steps.size(), kMaxCustomSteps);
    std::copy_n(steps.begin(), count, anim.custom.steps.begin());
    anim.custom.count = static_cast<uint16_t>(count);
    anim.playback = {};
}

bool PlayCustomEffect(const LightingState& state, AnimationState& anim,
                      std::span<KeyColour> colours, const CustomEffectShape& shape) {
    CustomPlayback& play = anim.playback;
    const uint16_t count = std::min<uint16_t>(anim.custom.count, kMaxCustomSteps);
    if (count == 0) {
        EffectOff(colours);
        return false;
    }
    // Keeps the index inside the list before it is used to read a step.
    if (play.index >= count) {
        play.index = 0;
    }
    // The tick marks must not lie ahead of the clock, or the elapsed times below would be wrong.
    // The step index and the position are kept when the clock restarts.
    if (!play.started || anim.ticks < play.changeTick) {
        // The first pass, or the clock started over.
        play.started = true;
        play.changeTick = anim.ticks;
        play.blinkTick = anim.ticks;
        play.flashOn = 1;
        play.flashWheel = static_cast<uint8_t>((play.position + kFlashWheelOffset) % kWheelSize);
    }
    const CustomStep& step = anim.custom.steps[play.index];
    const uint8_t factor = BrightnessFactor(step.brightness);
    const bool wheel = step.multiColour != 0;
    const uint8_t pace = SpeedEntry(step.kind == kSpectrum ? kSpectrumPace : kStepPace, step.speed);
    ++play.counter;
    // At speed 0 a breath moves on every eighth pass, at speed 4 on every pass. The counter is not
    // cleared when the step changes, so a new step may come due early.
    const bool due = play.counter >= pace;
    switch (step.kind) {
        case kBreath:
            if (due) {
                play.counter = 0;
                play.position = static_cast<uint8_t>((play.position + 1) % kBreathSize);
                const uint8_t f = Scale(kBreathCurve[play.position], factor);
                // A multicolour breath stays on wheel entry 0; only its brightness moves.
                std::fill(colours.begin(), colours.end(),
                          wheel ? Wheel(0, f) : StepColour(step, f));
            }
            break;
        case kStatic:
            if (due) {
                play.counter = 0;
                std::fill(colours.begin(), colours.end(), StepColour(step, factor));
            }
            break;
        case kFlash: {
            // Moves on every pass whatever the pace, and serves only to pick the wheel colour at
            // the next toggle.
            play.position = static_cast<uint8_t>((play.position + 1) % kBreathSize);
            if (due) {
                play.counter = 0;
            }
            // 200 ms are 12.8 ticks: compare 5 x ticks with 64 x the speed value.
            const uint8_t blink = SpeedEntry(shape.blinkRow, state.speed);
            if ((anim.ticks - play.blinkTick) * 5 >= uint64_t{blink} * 64) {
                play.blinkTick = anim.ticks;
                play.flashOn ^= 1;
                play.flashWheel =
                    static_cast<uint8_t>((play.position + kFlashWheelOffset) % kWheelSize);
            }
            const KeyColour on = wheel ? Wheel(play.flashWheel, factor) : StepColour(step, factor);
            std::fill(colours.begin(), colours.end(), play.flashOn != 0 ? on : KeyColour{});
            break;
        }
        case kWave:
            if (due) {
                play.counter = 0;
                play.position = static_cast<uint8_t>((play.position + 1) % kWheelSize);
                // The wave runs one way or the other over the same 192 places.
                const unsigned d = step.direction == 0  ? (play.position + 1u) % kWheelSize
                                   : play.position == 0 ? kWheelSize - 1u
                                                        : kWheelSize - play.position;
                // Neighbouring columns lie 12 entries apart, so 16 columns span the wheel. Without
                // a paint function nothing is drawn, though the position still moves.
                for (size_t i = 0; shape.paintColumn != nullptr && i < shape.columns; ++i) {
                    const KeyColour colour =
                        wheel ? Wheel(static_cast<unsigned>(d + 12 * i), factor)
                              : StepColour(step, Scale(kWaveTable[(d + 12 * (i + 1)) % kWaveSize],
                                                       factor));
                    shape.paintColumn(colours, i, colour);
                }
            }
            break;
        case kSpectrum:
            if (due) {
                play.counter = 0;
                play.position = static_cast<uint8_t>((play.position + 1) % kWheelSize);
                // Shows the wheel even when the step is not multicolour; the step's own colour is
                // ignored.
                std::fill(colours.begin(), colours.end(), Wheel(play.position, factor));
            }
            break;
        default:
            break;  // the colours stay as they are
    }
    // The known kinds clear the counter within 10 passes, so only a step of another kind gets this
    // far.
    if (play.counter >= 255) {
        play.counter = 0;
    }
    // Checked after painting, so the next step first shows on the following pass. A single step
    // wraps round to itself and starts its time again.
    if (Passed(anim.ticks - play.changeTick, step.timeMs)) {
        play.index = static_cast<uint16_t>((play.index + 1) % count);
        play.changeTick = anim.ticks;
    }
    return true;
}

bool PlayCustomEffectAlongLeds(const LightingState& state, AnimationState& anim,
                               std::span<KeyColour> colours) {
    const CustomEffectShape shape{colours.size(), PaintLed, kStepPace};
    return PlayCustomEffect(state, anim, colours, shape);
}

}  // namespace halvex::lighting
