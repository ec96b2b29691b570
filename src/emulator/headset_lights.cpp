/*
 * Keeps the latest colour bytes by group and channel under one mutex. take is the only writer; the
 * readers lock for their whole call, so they see complete reports but may catch a frame partly
 * replaced.
 */
#include "emulator/headset_lights.h"

#include <algorithm>

namespace halvex::emulator {

namespace {

constexpr size_t kReportLength = 17;
constexpr uint8_t kReportId = 0xFF;
constexpr int kFirstHalf = 7;

}  // namespace

bool HeadsetLights::take(std::span<const uint8_t> report) {
    std::lock_guard lock(mutex_);
    if (report.size() != kReportLength || report[0] != kReportId) {
        return false;
    }
    const uint8_t group = report[1];
    const uint8_t code = report[2];
    // Counted as refused, unlike a report of another length or id, which is turned away above
    // without a trace.
    if ((group != 0x22 && group != 0x44) || code < 0xAA || code > 0xAF) {
        ++refused_;
        return false;
    }
    const bool secondHalf = code >= 0xAD;
    // Both halves share the channel order: 0xAE is 4 past 0xAA, and 4 % 3 = 1 selects green.
    const size_t channel = static_cast<size_t>((code - 0xAA) % 3);
    auto& values = values_[group == 0x22 ? 0 : 1][channel];
    const auto from = report.begin() + 4;
    if (secondHalf) {
        std::copy(from, from + (kLeds - kFirstHalf), values.begin() + kFirstHalf);
    } else {
        std::copy(from, from + kFirstHalf, values.begin());
    }
    // Counts this closing report alone, without checking that the other halves arrived.
    if (group == 0x44 && code == 0xAF) {
        ++frames_;
    }
    return true;
}

HeadsetLights::Leds HeadsetLights::leds() const {
    std::lock_guard lock(mutex_);
    Leds out{};
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = {values_[0][0][i], values_[0][1][i], values_[0][2][i]};
    }
    return out;
}

bool HeadsetLights::groupsAgree() const {
    std::lock_guard lock(mutex_);
    return values_[0] == values_[1];
}

uint64_t HeadsetLights::frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

uint64_t HeadsetLights::refused() const {
    std::lock_guard lock(mutex_);
    return refused_;
}

}  // namespace halvex::emulator
