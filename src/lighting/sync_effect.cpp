/*
 * Computes the single colour that synchronised devices share, and maps common effects to each
 * device type's mode codes and back. Settings pass between threads through SyncParameters;
 * SyncStepCount says how many ticks to wait, and SyncStep then moves the caller's SyncEffectState
 * on and returns a colour. Effects share one state, so the wheel index carries over between
 * breathing and blinking. An empty result means send nothing, while a zeroed SyncColour is a real
 * colour that turns the lights dark.
 */
#include "lighting/sync_effect.h"

#include <algorithm>

#include "lighting/tables.h"

namespace halvex::lighting {

namespace {

// Indexed by speed level: level 0 waits 8 counted ticks, level 1 waits 6, and levels from 5 up
// wait none.
constexpr std::array<uint8_t, kSyncSpeedLevels> kSpeedRow = {8, 6, 4, 2, 1, 0, 0, 0,
                                                             0, 0, 0, 0, 0, 0, 0};

// Mode codes of the common effects, in effect order, by device type.
struct ModeRow {
    int type;
    std::array<uint8_t, synceffect::kCount> modes;
};
constexpr std::array<ModeRow, 4> kModeRows = {{
    {1, {3, 18, 23, 2, 20}},  // keyboard
    {2, {2, 3, 4, 1, 10}},    // mouse
    {3, {2, 3, 4, 1, 8}},     // mouse pad
    {7, {2, 3, 4, 1, 8}},     // headset
}};

// Folds receiver types into their cable types before the search, so both share one row; an unknown
// type gives null, which callers must check.
const ModeRow* rowOf(int type) {
    if (type == 6) {
        type = 2;  // the mouse through its receiver
    } else if (type == 9) {
        type = 1;  // the keyboard through its receiver
    }
    const auto it = std::find_if(kModeRows.begin(), kModeRows.end(),
                                 [type](const ModeRow& row) { return row.type == type; });
    return it == kModeRows.end() ? nullptr : &*it;
}

uint8_t level(uint8_t brightness) {
    // Levels past the table use its last entry, so 9 gives 255 just as 4 does.
    return kSyncBrightnessTable[std::min<size_t>(brightness, kSyncBrightnessLevels - 1)];
}

SyncColour wheelColour(unsigned index, uint8_t brightness) {
    const Rgb& c = kColourWheel[index % kWheelSize];
    return {c.red, c.green, c.blue, brightness};
}

SyncColour fixedColour(const SyncSettings& s, uint8_t brightness) {
    return {s.red, s.green, s.blue, brightness};
}

// Moves a wheel index on, back to 0 once it reaches the wheel's end.
template <typename T>
void advanceWheel(T& index, unsigned by) {
    // Added as unsigned so that an 8-bit index cannot wrap before the test. Any overshoot is
    // dropped rather than carried: with 192 entries, 180 + 14 = 194 becomes 0, not 2.
    const unsigned next = index + by;
    index = next >= kWheelSize ? 0 : static_cast<T>(next);
}

}  // namespace

const std::array<std::array<uint8_t, kSyncSpeedLevels>, synceffect::kCount> kSyncSpeedTable = {
    kSpeedRow, kSpeedRow, kSpeedRow, kSpeedRow, kSpeedRow};
const std::array<uint8_t, kSyncBrightnessLevels> kSyncBrightnessTable = {0, 80, 135, 195, 255};

void SyncParameters::store(const SyncSettings& s) {
    // Each byte is atomic by itself, not the group: a load that overlaps a store may return some
    // new fields beside old ones, and a later load picks up the rest.
    effect_.store(s.effect, std::memory_order_relaxed);
    brightness_.store(s.brightness, std::memory_order_relaxed);
    speed_.store(s.speed, std::memory_order_relaxed);
    direction_.store(s.direction, std::memory_order_relaxed);
    colourMode_.store(s.colourMode, std::memory_order_relaxed);
    red_.store(s.red, std::memory_order_relaxed);
    green_.store(s.green, std::memory_order_relaxed);
    blue_.store(s.blue, std::memory_order_relaxed);
}

SyncSettings SyncParameters::load() const {
    return {
        effect_.load(std::memory_order_relaxed),     brightness_.load(std::memory_order_relaxed),
        speed_.load(std::memory_order_relaxed),      direction_.load(std::memory_order_relaxed),
        colourMode_.load(std::memory_order_relaxed), red_.load(std::memory_order_relaxed),
        green_.load(std::memory_order_relaxed),      blue_.load(std::memory_order_relaxed)};
}

uint8_t SyncStepCount(const SyncSettings& s) {
    // An effect outside the table borrows the last row, so the caller still gets a pace even
    // though SyncStep returns nothing for it.
    const auto& row = kSyncSpeedTable[std::min<size_t>(s.effect, synceffect::kCount - 1)];
    return row[std::min<size_t>(s.speed, kSyncSpeedLevels - 1)];
}

std::optional<SyncColour> SyncStep(const SyncSettings& s, SyncEffectState& state, uint64_t nowMs) {
    switch (s.effect) {
        case synceffect::kBreathing: {
            if (s.direction != 0) {
                state.phase =
                    state.phase >= kBreathSize - 1 ? 0 : static_cast<uint8_t>(state.phase + 1);
            } else {
                state.phase = state.phase == 0 ? static_cast<uint8_t>(kBreathSize - 1)
                                               : static_cast<uint8_t>(state.phase - 1);
            }
            // Tests the phase just reached. Phases 0 and 1 both pass here, so a full breath moves
            // the colour by two steps of 16, 32 entries in all unless the wheel's end cuts it
            // short.
            if (s.colourMode != 0 && state.phase < 2) {
                advanceWheel(state.wheel, kSyncBreathWheelStep);
            }
            // The level caps the curve: level 2 with a curve value of 128 gives 135 * 128 / 256 =
            // 67.
            const auto brightness =
                static_cast<uint8_t>(level(s.brightness) * kBreathCurve[state.phase] / 256);
            return s.colourMode != 0 ? wheelColour(state.wheel, brightness)
                                     : fixedColour(s, brightness);
        }
        case synceffect::kStatic:
            return fixedColour(s, level(s.brightness));
        case synceffect::kBlinking: {
            // Speed level 1 gives 6 * 200 = 1200 ms for each lit or dark half. From level 5 the
            // period is 0, so each step switches.
            const uint64_t period =
                uint64_t{kSyncSpeedTable[synceffect::kBreathing]
                                        [std::min<size_t>(s.speed, kSyncSpeedLevels - 1)]} *
                kSyncBlinkUnitMs;
            // A clock that went back counts as a long wait.
            if (nowMs - state.lastBlinkMs >= period) {
                state.blinkOn = !state.blinkOn;
                state.lastBlinkMs = nowMs;
                // Moves on at both switches, so successive lit colours lie 28 entries apart until
                // the wheel starts over.
                advanceWheel(state.wheel, kSyncBlinkWheelStep);
            }
            if (!state.blinkOn) {
                return SyncColour{};
            }
            return s.colourMode != 0 ? wheelColour(state.wheel, level(s.brightness))
                                     : fixedColour(s, level(s.brightness));
        }
        case synceffect::kColourCycle:
            // Has its own index, so cycling does not disturb the wheel place of the other effects.
            advanceWheel(state.cycle, 1);
            return wheelColour(state.cycle, level(s.brightness));
        case synceffect::kOff:
            return SyncColour{};
        default:
            return std::nullopt;
    }
}

std::optional<uint8_t> SyncModeOf(int deviceType, uint8_t effect) {
    const ModeRow* row = rowOf(deviceType);
    if (!row || effect >= synceffect::kCount) {
        return std::nullopt;
    }
    // Type 9 counts as type 1, so its effect 2 gives mode 23.
    return row->modes[effect];
}

std::optional<uint8_t> SyncEffectOf(int deviceType, uint8_t mode) {
    const ModeRow* row = rowOf(deviceType);
    if (!row) {
        return std::nullopt;
    }
    const auto it = std::find(row->modes.begin(), row->modes.end(), mode);
    if (it == row->modes.end()) {
        return std::nullopt;
    }
    // The position in the row is the effect number, which works because no row repeats a code:
    // keyboard mode 23 is found at 2.
    return static_cast<uint8_t>(it - row->modes.begin());
}

}  // namespace halvex::lighting
