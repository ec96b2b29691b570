// The analysis of one captured packet, against FFTW's 1024-point complex transform as a
// reference (FFTW is used nowhere else). The packet is a stereo mix of three tones with a
// little noise, 1024 values as the capture hands them over.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "audio/audio_bands.h"
#include "audio/screen_sampling.h"
#include "audio/spectrum_analysis.h"

namespace {

using halvex::audio::kFftSize;

std::vector<int16_t> musicPacket() {
    std::vector<int16_t> packet(kFftSize);
    uint32_t noise = 12345;
    for (size_t i = 0; i < kFftSize; i += 2) {
        const double t = static_cast<double>(i / 2) / 48000.0;
        noise = noise * 1664525u + 1013904223u;
        const double v =
            9000 * std::sin(2 * M_PI * 220 * t) + 6000 * std::sin(2 * M_PI * 1375 * t) +
            3000 * std::sin(2 * M_PI * 5100 * t) + static_cast<double>(noise >> 20) - 2048;
        packet[i] = static_cast<int16_t>(v);
        packet[i + 1] = static_cast<int16_t>(0.8 * v);
    }
    return packet;
}

// Everything a packet costs: bit-reversed load, transform, 499 integer magnitudes.
void BM_Analysis(benchmark::State& state) {
    const auto packet = musicPacket();
    halvex::audio::SpectrumAnalyser analyser;
    halvex::audio::Spectrum spectrum{};
    for (auto _ : state) {
        analyser.analyse(packet, spectrum);
        benchmark::DoNotOptimize(spectrum.data());
    }
}
BENCHMARK(BM_Analysis);

// The transform with its load, without the magnitudes.
void BM_Transform(benchmark::State& state) {
    const auto packet = musicPacket();
    halvex::audio::SpectrumAnalyser analyser;
    for (auto _ : state) {
        analyser.transform(packet);
        benchmark::DoNotOptimize(analyser.real().data());
    }
}
BENCHMARK(BM_Transform);

struct FftwPlan {
    FftwPlan() {
        in = fftw_alloc_complex(kFftSize);
        out = fftw_alloc_complex(kFftSize);
        plan = fftw_plan_dft_1d(static_cast<int>(kFftSize), in, out, FFTW_FORWARD, FFTW_MEASURE);
    }
    ~FftwPlan() {
        fftw_destroy_plan(plan);
        fftw_free(in);
        fftw_free(out);
    }
    fftw_complex* in;
    fftw_complex* out;
    fftw_plan plan;
};

// FFTW's transform of the same 1024 values (complex, out of place, planned once), with
// the values' load into its input.
void BM_FftwTransform(benchmark::State& state) {
    const auto packet = musicPacket();
    FftwPlan fftw;
    for (auto _ : state) {
        for (size_t i = 0; i < kFftSize; ++i) {
            fftw.in[i][0] = packet[i];
            fftw.in[i][1] = 0;
        }
        fftw_execute(fftw.plan);
        benchmark::DoNotOptimize(fftw.out);
    }
}
BENCHMARK(BM_FftwTransform);

// FFTW in the place of our transform, with the same load and magnitudes: the analysis as
// it would cost with FFTW.
void BM_FftwAnalysis(benchmark::State& state) {
    const auto packet = musicPacket();
    FftwPlan fftw;
    halvex::audio::Spectrum spectrum{};
    for (auto _ : state) {
        for (size_t i = 0; i < kFftSize; ++i) {
            fftw.in[i][0] = packet[i];
            fftw.in[i][1] = 0;
        }
        fftw_execute(fftw.plan);
        spectrum[0] = 0;
        for (size_t k = 1; k < halvex::audio::kSpectrumSize; ++k) {
            const double power =
                (fftw.out[k][0] * fftw.out[k][0] + fftw.out[k][1] * fftw.out[k][1]) / 1024.0;
            spectrum[k] = power >= 8192.0 * 8192.0 ? 8192 : static_cast<int32_t>(std::sqrt(power));
        }
        benchmark::DoNotOptimize(spectrum.data());
    }
}
BENCHMARK(BM_FftwAnalysis);

// The main window's part of a spectrum: the change and the band levels of one keyboard
// and one mouse entry.
void BM_BandLevels(benchmark::State& state) {
    const auto packet = musicPacket();
    halvex::audio::SpectrumAnalyser analyser;
    halvex::audio::Spectrum a{};
    halvex::audio::Spectrum b{};
    analyser.analyse(packet, a);
    struct Sink : halvex::audio::BandLevelSink {
        void keyboardLevels(const int* v, int) override { benchmark::DoNotOptimize(v); }
        void mouseLevels(const int* v, int) override { benchmark::DoNotOptimize(v); }
    } sink;
    const int kinds[] = {halvex::audio::kKindMouse, halvex::audio::kKindKeyboard};
    halvex::audio::AudioBands bands;
    bool flip = false;
    for (auto _ : state) {
        bands.update(flip ? a : b, kinds, sink);
        flip = !flip;
    }
}
BENCHMARK(BM_BandLevels);

// The statistics of one screen grab of a 1920 x 1080 monitor (144 samples).
void BM_ScreenStatistics(benchmark::State& state) {
    const auto points = halvex::audio::samplePoints(halvex::audio::screenGeometry(1920, 1080));
    halvex::audio::ScreenStatistics statistics(points.size());
    for (auto _ : state) {
        statistics.clear();
        for (const auto& p : points) {
            statistics.add(p.black ? 0u : static_cast<uint32_t>(p.x * 2654435761u));
        }
        benchmark::DoNotOptimize(statistics.result());
    }
}
BENCHMARK(BM_ScreenStatistics);

}  // namespace

BENCHMARK_MAIN();
