// The buffers behind the reactive and wave effects: one intensity per key that fades
// after a press, and a ring of key ids that moves a wave along.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace halvex::lighting {

inline constexpr size_t kReactiveKeys = 170;
inline constexpr size_t kRingSize = 23;

struct ReactiveState {
    std::array<uint8_t, kReactiveKeys> intensity{};
    std::array<uint8_t, kRingSize> ring{};
};

// One step of key `key`'s fade; the step size depends on the intensity band and the
// effect. Keys outside the buffer are ignored.
void DecayKey(ReactiveState& state, int key, int effect);
// Each of the first nine ring entries that is set lights its key at full intensity.
void TriggerRing(ReactiveState& state);
// Rotates the ring by one place: towards higher indexes (the last entry moves to the
// front) when `up`, else towards lower indexes.
void RotateRing(ReactiveState& state, bool up);
void ClearReactive(ReactiveState& state);

}  // namespace halvex::lighting
