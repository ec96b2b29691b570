#include "audio/spectrum_analysis.h"

#include <algorithm>
#include <cmath>

namespace halvex::audio {

namespace {

// The value of 2 pi the lighting was tuned with; the twiddle factors follow from it.
constexpr double kTwoPi = 6.2831852;
constexpr int kBits = 10;
static_assert(size_t{1} << kBits == kFftSize);
constexpr double kSaturation = double{kSpectrumMax} * double{kSpectrumMax};

uint16_t reverseBits(size_t value) {
    size_t reversed = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        reversed = (reversed << 1) | ((value >> bit) & 1u);
    }
    return static_cast<uint16_t>(reversed);
}

}  // namespace

SpectrumAnalyser::SpectrumAnalyser() {
    for (size_t i = 0; i < kFftSize; ++i) {
        reversed_[i] = reverseBits(i);
    }
    // Every block of a stage starts again from w = 1 and steps through the same values,
    // so each stage's factors are worked out once here, in the recurrence's own order.
    for (size_t half = 1; half < kFftSize; half *= 2) {
        const double theta = kTwoPi / static_cast<double>(2 * half);
        const double s = std::sin(theta / 2);
        const double alpha = 2 * s * s;
        const double beta = std::sin(theta);
        double wr = 1.0;
        double wi = 0.0;
        for (size_t j = 0; j < half; ++j) {
            wr_[half - 1 + j] = wr;
            wi_[half - 1 + j] = wi;
            const double r = wr;
            const double i = wi;
            wr = r - (alpha * r + beta * i);
            wi = i - (alpha * i - beta * r);
        }
    }
}

namespace {

// One radix-2 step of the transform: t = w x b; b = a - t; a = a + t.
[[gnu::always_inline]] inline void butterfly(double& ar, double& ai, double& br, double& bi,
                                             double wr, double wi) {
    const double tr = wr * br - wi * bi;
    const double ti = wr * bi + wi * br;
    br = ar - tr;
    bi = ai - ti;
    ar = ar + tr;
    ai = ai + ti;
}

// Two stages in one pass, spans 2h and 4h: four points stay in registers through both,
// with the very operations the stages do one at a time (the results are the same to the
// bit). The last pass keeps only bins 0-511, the ones the spectrum uses.
template <size_t h, bool kLast>
[[gnu::always_inline]] inline void twoStages(double* __restrict re, double* __restrict im,
                                             const double* __restrict wr,
                                             const double* __restrict wi) {
    const double* w1r = wr + (h - 1);
    const double* w1i = wi + (h - 1);
    const double* w2r = wr + (2 * h - 1);
    const double* w2i = wi + (2 * h - 1);
    for (size_t b = 0; b < kFftSize; b += 4 * h) {
        double* r = re + b;
        double* i = im + b;
        for (size_t j = 0; j < h; ++j) {
            double ar = r[j], ai = i[j], br = r[j + h], bi = i[j + h];
            double cr = r[j + 2 * h], ci = i[j + 2 * h], dr = r[j + 3 * h], di = i[j + 3 * h];
            butterfly(ar, ai, br, bi, w1r[j], w1i[j]);
            butterfly(cr, ci, dr, di, w1r[j], w1i[j]);
            butterfly(ar, ai, cr, ci, w2r[j], w2i[j]);
            butterfly(br, bi, dr, di, w2r[j + h], w2i[j + h]);
            r[j] = ar;
            i[j] = ai;
            r[j + h] = br;
            i[j + h] = bi;
            if constexpr (!kLast) {
                r[j + 2 * h] = cr;
                i[j + 2 * h] = ci;
                r[j + 3 * h] = dr;
                i[j + 3 * h] = di;
            }
        }
    }
}

// The whole transform of 1024 values `x`.
[[gnu::always_inline]] inline void transformStages(const int16_t* __restrict x,
                                                   const uint16_t* __restrict reversed,
                                                   double* __restrict re, double* __restrict im,
                                                   const double* __restrict wr,
                                                   const double* __restrict wi) {
    // The bit-reversed copy with spans 2 and 4. The input is real, the factor of span 2
    // and the first one of span 4 are exactly 1, so their products reduce to copies. The
    // four points of a group come from q, q + 512, q + 256 and q + 768.
    const double c = wr[2];
    const double s = wi[2];
    for (size_t g = 0; g < kFftSize; g += 4) {
        const size_t q = reversed[g];
        const auto x0 = static_cast<double>(x[q]);
        const auto x1 = static_cast<double>(x[q + 512]);
        const auto x2 = static_cast<double>(x[q + 256]);
        const auto x3 = static_cast<double>(x[q + 768]);
        const double y0 = x0 + x1;
        const double y1 = x0 - x1;
        const double y2 = x2 + x3;
        const double y3 = x2 - x3;
        const double tr = c * y3;
        const double ti = s * y3;
        re[g] = y0 + y2;
        im[g] = 0.0;
        re[g + 2] = y0 - y2;
        im[g + 2] = 0.0;
        re[g + 1] = y1 + tr;
        im[g + 1] = 0.0 + ti;
        re[g + 3] = y1 - tr;
        im[g + 3] = 0.0 - ti;
    }
    twoStages<4, false>(re, im, wr, wi);
    twoStages<16, false>(re, im, wr, wi);
    twoStages<64, false>(re, im, wr, wi);
    twoStages<256, true>(re, im, wr, wi);
}

// m[k] = integer part of the root of (re^2 + im^2) / 1024, 8192 at most; m[0] = 0.
[[gnu::always_inline]] inline void magnitudes(const double* __restrict re,
                                              const double* __restrict im,
                                              int32_t* __restrict out) {
    out[0] = 0;
    for (size_t k = 1; k < kSpectrumSize; ++k) {
        const double power = (re[k] * re[k] + im[k] * im[k]) / static_cast<double>(kFftSize);
        out[k] = power >= kSaturation ? kSpectrumMax : static_cast<int32_t>(std::sqrt(power));
    }
}

// The analysis built twice, for processors with AVX2 and for the rest; the first analyser
// made picks one. (Chosen at run time rather than by the loader, which the sanitizers'
// instrumented resolvers do not survive.)
struct Kernels {
    void (*transform)(const int16_t*, const uint16_t*, double*, double*, const double*,
                      const double*);
    void (*magnitudes)(const double*, const double*, int32_t*);
};

void transformPlain(const int16_t* x, const uint16_t* reversed, double* re, double* im,
                    const double* wr, const double* wi) {
    transformStages(x, reversed, re, im, wr, wi);
}

void magnitudesPlain(const double* re, const double* im, int32_t* out) {
    magnitudes(re, im, out);
}

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx2")]] void transformAvx2(const int16_t* x, const uint16_t* reversed, double* re,
                                           double* im, const double* wr, const double* wi) {
    transformStages(x, reversed, re, im, wr, wi);
}

[[gnu::target("avx2")]] void magnitudesAvx2(const double* re, const double* im, int32_t* out) {
    magnitudes(re, im, out);
}
#endif

const Kernels& kernels() {
    static const Kernels chosen = [] {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2")) {
            return Kernels{transformAvx2, magnitudesAvx2};
        }
#endif
        return Kernels{transformPlain, magnitudesPlain};
    }();
    return chosen;
}

}  // namespace

const int16_t* SpectrumAnalyser::padded(std::span<const int16_t> samples) {
    if (samples.size() >= kFftSize) {
        return samples.data();
    }
    std::copy(samples.begin(), samples.end(), padded_.begin());
    std::fill(padded_.begin() + static_cast<ptrdiff_t>(samples.size()), padded_.end(), 0);
    return padded_.data();
}

void SpectrumAnalyser::transform(std::span<const int16_t> samples) {
    kernels().transform(padded(samples), reversed_.data(), re_.data(), im_.data(), wr_.data(),
                        wi_.data());
}

void SpectrumAnalyser::analyse(std::span<const int16_t> samples, Spectrum& out) {
    transform(samples);
    kernels().magnitudes(re_.data(), im_.data(), out.data());
}

void SpectrumAnalyser::analyseBytes(std::span<const uint8_t> bytes, Spectrum& out) {
    // The values are assembled byte by byte: the packet need not be aligned for int16_t.
    const size_t count = std::min(bytes.size() / 2, kFftSize);
    for (size_t i = 0; i < count; ++i) {
        padded_[i] = static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * i]) |
                                          static_cast<uint16_t>(bytes[2 * i + 1]) << 8);
    }
    std::fill(padded_.begin() + static_cast<ptrdiff_t>(count), padded_.end(), 0);
    analyse(padded_, out);
}

}  // namespace halvex::audio
