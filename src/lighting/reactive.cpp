/*
 * Keeps the fading key intensities and the ring of key ids that moves a wave. TriggerRing copies
 * the ring's front places into the intensities at 255, RotateRing brings other ids to those
 * places, and DecayKey fades one key per call. Nothing here locks, so callers must keep two
 * threads off one state.
 */
#include "lighting/reactive.h"

#include <algorithm>
#include <iterator>

namespace halvex::lighting {

void DecayKey(ReactiveState& state, int key, int effect) {
    if (key < 0 || static_cast<size_t>(key) >= kReactiveKeys) {
        return;
    }
    // Fade steps by intensity band: >= 144, 128, 112, 96, 80, 64, 32, > 16, 1-16.
    static constexpr uint8_t kEffect0[] = {40, 40, 30, 30, 30, 30, 15, 8, 1};
    static constexpr uint8_t kEffect11[] = {45, 40, 35, 30, 25, 20, 10, 5, 1};
    static constexpr uint8_t kEffect29[] = {40, 35, 30, 25, 20, 10, 5, 2, 1};
    static constexpr uint8_t kOther[] = {40, 40, 30, 30, 30, 30, 10, 8, 1};
    // Lower bounds, highest first, because the first match wins. With effect 0, 150 falls by 40 to
    // 110, then by 30 to 80; an intensity of 0 matches no band and stays.
    static constexpr uint8_t kBands[] = {144, 128, 112, 96, 80, 64, 32, 17, 1};
    const uint8_t* steps = effect == 0    ? kEffect0
                           : effect == 11 ? kEffect11
                           : effect == 29 ? kEffect29
                                          : kOther;
    uint8_t& v = state.intensity[static_cast<size_t>(key)];
    for (size_t band = 0; band < std::size(kBands); ++band) {
        if (v >= kBands[band]) {
            v = static_cast<uint8_t>(v > steps[band] ? v - steps[band] : 0);
            return;
        }
    }
}

void TriggerRing(ReactiveState& state) {
    for (size_t i = 0; i < 9; ++i) {
        const uint8_t key = state.ring[i];
        // Id 0 marks an empty place.
        if (key != 0 && key < kReactiveKeys) {
            state.intensity[key] = 255;
        }
    }
}

void RotateRing(ReactiveState& state, bool up) {
    auto& ring = state.ring;
    if (up) {
        std::rotate(ring.rbegin(), ring.rbegin() + 1, ring.rend());
    } else {
        std::rotate(ring.begin(), ring.begin() + 1, ring.end());
    }
}

void ClearReactive(ReactiveState& state) {
    state.intensity.fill(0);
    state.ring.fill(0);
}

}  // namespace halvex::lighting
