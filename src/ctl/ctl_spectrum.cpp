#include "ctl/ctl_spectrum.h"

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/capture_link.h"
#include "audio/spectrum_analysis.h"
#include "platform/loopback_source.h"

namespace halvex::ctl {

namespace {

void printSpectrum(std::ostream& out, const audio::Spectrum& spectrum) {
    std::string line;
    // Room for about five characters a value, separator included; longer numbers merely make the
    // string grow.
    line.reserve(audio::kSpectrumSize * 5);
    for (size_t k = 0; k < spectrum.size(); ++k) {
        if (k) {
            line += ' ';
        }
        line += std::to_string(spectrum[k]);
    }
    line += '\n';
    // Flushing after each line lets a reader on a pipe see a packet as soon as it is analysed.
    out << line << std::flush;
}

int spectrumOfFile(const CtlOptions& options, std::ostream& out, std::ostream& err) {
    std::ifstream in(options.file, std::ios::binary);
    if (!in) {
        err << "halvexctl: cannot read " << options.file << '\n';
        return kExitNoAudio;
    }
    const size_t frameValues = static_cast<size_t>(options.channels);
    // Rounds down to whole frames: with 1024 values and 6 channels, 170 frames make 1020 values,
    // or 2040 bytes. The channel count must not be 0; the parser accepts 1 to 32.
    const size_t packetValues = audio::kFftSize / frameValues * frameValues;
    std::vector<uint8_t> packet(2 * packetValues);
    audio::SpectrumAnalyser analyser;
    audio::Spectrum spectrum{};
    int printed = 0;
    while (options.packets == 0 || printed < options.packets) {
        in.read(reinterpret_cast<char*>(packet.data()),
                static_cast<std::streamsize>(packet.size()));
        // The last read may be short. Its bytes are still analysed, and the next read then yields
        // 0 and ends the loop.
        const auto got = static_cast<size_t>(in.gcount());
        if (got == 0) {
            break;
        }
        analyser.analyseBytes(std::span<const uint8_t>(packet.data(), got), spectrum);
        printSpectrum(out, spectrum);
        ++printed;
    }
    // Reaching the end of the file sets the fail and eof bits but not bad, so this catches real
    // read errors only.
    if (in.bad()) {
        err << "halvexctl: reading " << options.file << " failed\n";
        return kExitNoAudio;
    }
    return kExitOk;
}

// Prints each packet's spectrum on the capture thread itself.
class Printer final : public audio::IPlaybackCaptureEvent {
public:
    Printer(std::ostream& out, int limit) : out_(out), limit_(limit) {}
    void onStarted(int) override {}
    void onStopped() override {}
    void onFormat(const audio::WaveFormat&) override {}
    void onData(const uint8_t* bytes, size_t count) override {
        // Packets can still arrive between the limit being reached and the link being closed; they
        // are dropped.
        if (done()) {
            return;
        }
        analyser_.analyseBytes(std::span<const uint8_t>(bytes, count), spectrum_);
        printSpectrum(out_, spectrum_);
        // fetch_add returns the count before this packet, hence the + 1: with a limit of 3, the
        // third packet gets 2 and sets the flag.
        if (limit_ > 0 && printed_.fetch_add(1) + 1 >= limit_) {
            done_.store(true);
        }
    }
    // The link starts over by itself after an error, or gives up.
    void onError() override {}
    bool done() const { return done_.load(); }

private:
    std::ostream& out_;
    const int limit_;
    std::atomic<int> printed_{0};
    std::atomic<bool> done_{false};
    audio::SpectrumAnalyser analyser_;
    audio::Spectrum spectrum_{};
};

int spectrumOfOutput(const CtlOptions& options, std::ostream& out, std::ostream& err,
                     const std::atomic<bool>& interrupted) {
    audio::DirectDelivery direct;
    Printer printer(out, options.packets);
    // No sound server is a failure at once here, not something to wait for.
    audio::CaptureTiming timing;
    timing.retryFirst = false;
    audio::CaptureLink link(platform::makePulseLoopbackSource, direct, timing);
    if (!link.Open(&printer) || !link.Start()) {
        err << "halvexctl: cannot capture what the default output plays: " << link.lastError()
            << '\n';
        return kExitNoAudio;
    }
    int status = kExitOk;
    while (!printer.done() && !interrupted.load()) {
        if (!link.hasThread()) {
            err << "halvexctl: capture ended: " << link.lastError() << '\n';
            status = kExitNoAudio;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    link.Close();
    return status;
}

}  // namespace

int runSpectrum(const CtlOptions& options, std::ostream& out, std::ostream& err,
                const std::atomic<bool>& interrupted) {
    if (!options.file.empty()) {
        return spectrumOfFile(options, out, err);
    }
    return spectrumOfOutput(options, out, err, interrupted);
}

}  // namespace halvex::ctl
