// The spectrum of one captured packet: a 1024-point radix-2 transform of its first 1024
// sample values and the integer magnitudes of bins 1-499. The transform's twiddle factors
// come from the recurrence the music lighting was tuned with (its own value for 2 pi
// included), so the integer spectrum is exactly that one and not merely close to it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace halvex::audio {

inline constexpr size_t kFftSize = 1024;
inline constexpr size_t kSpectrumSize = 500;
inline constexpr int32_t kSpectrumMax = 8192;

using Spectrum = std::array<int32_t, kSpectrumSize>;

// The transform with its tables made once; transforming allocates nothing. One object
// per thread: the work arrays are its own.
class SpectrumAnalyser {
public:
    SpectrumAnalyser();

    // The spectrum of a packet of signed 16-bit values (channels interleaved as captured):
    // the first 1024 values, zeros for those the packet lacks. Index 0 is always 0; the
    // others are 0-8192.
    void analyse(std::span<const int16_t> samples, Spectrum& out);
    // The same from the packet's bytes (16-bit little-endian values); an odd last byte is
    // not a value.
    void analyseBytes(std::span<const uint8_t> bytes, Spectrum& out);

    // The packet's transform without the magnitudes, for benchmarks and tests: bins
    // 0-511 are left in real() and imag() (the rest hold working values).
    void transform(std::span<const int16_t> samples);
    std::span<const double, kFftSize> real() const { return re_; }
    std::span<const double, kFftSize> imag() const { return im_; }

private:
    // The packet's values, or a copy padded with zeros to 1024 when it is shorter.
    const int16_t* padded(std::span<const int16_t> samples);

    alignas(64) std::array<double, kFftSize> re_{};
    alignas(64) std::array<double, kFftSize> im_{};
    // Twiddle factors of every stage in one run: stage with half-span h at [h - 1, 2h - 1).
    alignas(64) std::array<double, kFftSize> wr_{};
    alignas(64) std::array<double, kFftSize> wi_{};
    std::array<uint16_t, kFftSize> reversed_{};
    std::array<int16_t, kFftSize> padded_{};
};

}  // namespace halvex::audio
