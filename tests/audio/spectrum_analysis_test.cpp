// The spectrum of fixed packets: against the transform written out step by step as the
// music lighting defines it (bit for bit), against a plain DFT (within one step of the
// integer scale), and the cases whose spectra are known by hand.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "audio/spectrum_analysis.h"

// Allocations made by this thread while counting: the analysis must make none.
namespace {
thread_local bool g_counting = false;
thread_local int g_allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
    if (g_counting) {
        ++g_allocations;
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace halvex::audio {
namespace {

using Packet = std::vector<int16_t>;

using Bins = std::array<std::complex<double>, 1024>;

// The transform exactly as the lighting's definition words it: values in bit-reversed
// order, then for each span a fresh w = 1 per block, advanced by the recurrence after
// every butterfly.
Bins literalTransform(const Packet& packet) {
    Bins x{};
    for (size_t i = 0; i < 1024; ++i) {
        size_t r = 0;
        for (int bit = 0; bit < 10; ++bit) {
            r = (r << 1) | ((i >> bit) & 1u);
        }
        x[r] = {i < packet.size() ? static_cast<double>(packet[i]) : 0.0, 0.0};
    }
    for (size_t span = 2; span <= 1024; span *= 2) {
        const size_t half = span / 2;
        const double theta = 6.2831852 / static_cast<double>(span);
        const double alpha = 2 * std::sin(theta / 2) * std::sin(theta / 2);
        const double beta = std::sin(theta);
        for (size_t s = 0; s < 1024; s += span) {
            double wr = 1;
            double wi = 0;
            for (size_t j = 0; j < half; ++j) {
                const std::complex<double> b = x[s + j + half];
                // w x b written out, so that no library multiplication rule is involved.
                const std::complex<double> t(wr * b.real() - wi * b.imag(),
                                             wr * b.imag() + wi * b.real());
                x[s + j + half] = {x[s + j].real() - t.real(), x[s + j].imag() - t.imag()};
                x[s + j] = {x[s + j].real() + t.real(), x[s + j].imag() + t.imag()};
                const double oldR = wr;
                const double oldI = wi;
                wr = oldR - (alpha * oldR + beta * oldI);
                wi = oldI - (alpha * oldI - beta * oldR);
            }
        }
    }
    return x;
}

// Its magnitudes, truncated and saturated at 8192.
Spectrum literalSpectrum(const Packet& packet) {
    const Bins x = literalTransform(packet);
    Spectrum m{};
    for (size_t k = 1; k < 500; ++k) {
        const double power = (x[k].real() * x[k].real() + x[k].imag() * x[k].imag()) / 1024;
        m[k] = power >= 8192.0 * 8192.0 ? 8192 : static_cast<int32_t>(std::sqrt(power));
    }
    return m;
}

// A textbook DFT with the true 2 pi, in long double.
std::array<long double, 500> dftMagnitudes(const Packet& packet) {
    std::array<long double, 500> m{};
    for (size_t k = 1; k < 500; ++k) {
        long double re = 0;
        long double im = 0;
        for (size_t n = 0; n < packet.size() && n < 1024; ++n) {
            const long double angle = -2 * std::numbers::pi_v<long double> * k * n / 1024;
            re += packet[n] * std::cos(angle);
            im += packet[n] * std::sin(angle);
        }
        m[k] = std::sqrt((re * re + im * im) / 1024);
    }
    return m;
}

Packet tone(size_t count, double amplitude, double bin, double offset = 0) {
    Packet p(count);
    for (size_t n = 0; n < count; ++n) {
        p[n] = static_cast<int16_t>(
            std::lround(offset + amplitude * std::cos(2 * std::numbers::pi * bin * n / 1024)));
    }
    return p;
}

Packet noise(size_t count, unsigned seed, int amplitude) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(-amplitude, amplitude);
    Packet p(count);
    for (auto& v : p) {
        v = static_cast<int16_t>(value(random));
    }
    return p;
}

Spectrum analyse(const Packet& packet) {
    SpectrumAnalyser analyser;
    Spectrum s{};
    analyser.analyse(packet, s);
    return s;
}

struct Case {
    std::string name;
    Packet packet;
};

std::vector<Case> packets() {
    Packet impulse(1024, 0);
    impulse[3] = 32767;
    Packet square(1024);
    for (size_t n = 0; n < square.size(); ++n) {
        square[n] = (n / 16) % 2 ? 20000 : -20000;
    }
    Packet extremes(1024);
    for (size_t n = 0; n < extremes.size(); ++n) {
        extremes[n] = n % 3 ? -32768 : 32767;
    }
    return {
        {"silence", Packet(1024, 0)},
        {"dc", Packet(1024, 5000)},
        {"full-scale tone", tone(1024, 32767, 16)},
        {"quiet tone between bins", tone(1024, 300, 40.5)},
        {"short packet", noise(480, 1, 12000)},
        {"long packet", noise(2048, 2, 12000)},
        {"noise", noise(1024, 3, 32767)},
        {"impulse", impulse},
        {"square", square},
        {"extremes", extremes},
    };
}

TEST(SpectrumAnalysisTest, MatchesTheTransformWrittenOutStepByStep) {
    SpectrumAnalyser analyser;
    for (const Case& c : packets()) {
        EXPECT_EQ(analyse(c.packet), literalSpectrum(c.packet)) << c.name;
        // Not merely close: every bin the spectrum uses is the same number.
        analyser.transform(c.packet);
        const Bins x = literalTransform(c.packet);
        for (size_t k = 0; k < 512; ++k) {
            ASSERT_EQ(analyser.real()[k], x[k].real()) << c.name << ", bin " << k;
            ASSERT_EQ(analyser.imag()[k], x[k].imag()) << c.name << ", bin " << k;
        }
    }
}

TEST(SpectrumAnalysisTest, StaysWithinOneStepOfATextbookTransform) {
    for (const Case& c : packets()) {
        const Spectrum s = analyse(c.packet);
        const auto exact = dftMagnitudes(c.packet);
        EXPECT_EQ(s[0], 0) << c.name;
        for (size_t k = 1; k < 500; ++k) {
            const long double expected = std::min<long double>(exact[k], 8192);
            ASSERT_NEAR(s[k], expected, 1.0L) << c.name << ", bin " << k;
        }
    }
}

TEST(SpectrumAnalysisTest, KnownCases) {
    // Silence: nothing anywhere.
    EXPECT_EQ(analyse(Packet(1024, 0)), Spectrum{});
    // A constant added to every value changes only bin 0, which is never used: to the bit.
    EXPECT_EQ(analyse(Packet(1024, -7000)), Spectrum{});
    EXPECT_EQ(analyse(tone(1024, 9000, 23, 5000)), analyse(tone(1024, 9000, 23)));
    // A full-scale tone on bin 16 saturates it (32767 x 512 / 32 is far above 8192); a
    // tone of amplitude 300 reads 300 x 512 / 32 = 4800, give or take the last step.
    EXPECT_EQ(analyse(tone(1024, 32767, 16))[16], 8192);
    const Spectrum quiet = analyse(tone(1024, 300, 100));
    EXPECT_NEAR(quiet[100], 4800, 1);
    EXPECT_LE(quiet[99], 1);
    EXPECT_LE(quiet[101], 1);
    // A short packet is the same packet padded with zeros; values past 1024 are unused.
    Packet shortPacket = noise(480, 9, 20000);
    Packet padded = shortPacket;
    padded.resize(1024, 0);
    EXPECT_EQ(analyse(shortPacket), analyse(padded));
    Packet longPacket = noise(1024, 10, 20000);
    Packet longer = longPacket;
    longer.insert(longer.end(), 1000, 32767);
    EXPECT_EQ(analyse(longer), analyse(longPacket));
    EXPECT_EQ(analyse({}), Spectrum{});
}

TEST(SpectrumAnalysisTest, BytesAreLittleEndianValuesAndAnOddByteIsNoValue) {
    const Packet values = noise(700, 4, 32767);
    std::vector<uint8_t> bytes;
    for (const int16_t v : values) {
        bytes.push_back(static_cast<uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF));
    }
    bytes.push_back(0x7F);
    SpectrumAnalyser analyser;
    Spectrum fromBytes{};
    analyser.analyseBytes(bytes, fromBytes);
    EXPECT_EQ(fromBytes, analyse(values));
    // The analyser keeps nothing from one packet to the next.
    analyser.analyseBytes(std::span<const uint8_t>(bytes.data(), 100), fromBytes);
    EXPECT_EQ(fromBytes, analyse(Packet(values.begin(), values.begin() + 50)));
}

TEST(SpectrumAnalysisTest, AnalysingAPacketAllocatesNothing) {
    SpectrumAnalyser analyser;
    const Packet packet = noise(960, 5, 30000);
    std::vector<uint8_t> bytes(1920, 0x35);
    Spectrum out{};
    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 10; ++i) {
        analyser.analyse(packet, out);
        analyser.analyseBytes(bytes, out);
    }
    g_counting = false;
    EXPECT_EQ(g_allocations, 0);
}

}  // namespace
}  // namespace halvex::audio
