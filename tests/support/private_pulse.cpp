#include "support/private_pulse.h"

#include <signal.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <thread>

namespace halvex::test {

namespace {

// Keeps the last 600 bytes, enough for the final messages of a log; a file that cannot be opened
// gives an empty text.
std::string readTail(const std::string& file) {
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.size() > 600 ? text.substr(text.size() - 600) : text;
}

}  // namespace

PrivatePulse::PrivatePulse(When when) {
    const std::string daemon = findProgram("pulseaudio");
    if (daemon.empty() || findProgram("pactl").empty() || findProgram("pacat").empty()) {
        reason_ = "PulseAudio is not installed (pulseaudio, pactl and pacat are needed)";
        return;
    }
    installed_ = true;
    const auto& root = dir_.path();
    for (const char* sub : {"run", "home", "state", "config"}) {
        std::filesystem::create_directory(root / sub);
    }
    ::chmod((root / "run").c_str(), 0700);
    const std::string socket = (root / "native").string();
    server_ = "unix:" + socket;
    script_ = dir_.file("server.pa");
    std::ofstream(script_) << "load-module module-native-protocol-unix socket=" << socket
                           << " auth-anonymous=1\n"
                           << "load-module module-null-sink sink_name=halvex_a rate=" << kRate
                           << " channels=2\n"
                           << "load-module module-null-sink sink_name=halvex_b rate=" << kRate
                           << " channels=2\n"
                           << "set-default-sink halvex_a\n";
    if (const char* old = std::getenv("PULSE_SERVER")) {
        hadServer_ = true;
        oldServer_ = old;
    }
    ::setenv("PULSE_SERVER", server_.c_str(), 1);
    if (when == When::Now) {
        start();
    } else {
        reason_ = "the server has not been started";
    }
}

bool PrivatePulse::start() {
    if (!installed_ || daemon_.running()) {
        return available_;
    }
    const auto& root = dir_.path();
    const std::vector<std::string> env = {
        "HOME=" + (root / "home").string(),
        "XDG_RUNTIME_DIR=" + (root / "run").string(),
        "XDG_CONFIG_HOME=" + (root / "config").string(),
        "PULSE_RUNTIME_PATH=" + (root / "run" / "pulse").string(),
        "PULSE_STATE_PATH=" + (root / "state").string(),
        "DISPLAY=",
    };
    const std::string log = dir_.file("server.log");
    if (!daemon_.start(
            {findProgram("pulseaudio"), "-n", "-F", script_, "--daemonize=no", "--use-pid-file=no",
             "--exit-idle-time=-1", "--log-target=stderr", "--log-level=notice"},
            env, log)) {
        reason_ = "pulseaudio did not start";
        return false;
    }
    const std::string socket = (root / "native").string();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < end) {
        if (!daemon_.running()) {
            break;
        }
        if (std::filesystem::exists(socket) && pactl({"info"})) {
            available_ = true;
            reason_.clear();
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    reason_ = "pulseaudio did not come up: " + readTail(log);
    return false;
}

PrivatePulse::~PrivatePulse() {
    daemon_.stop(SIGTERM);
    if (hadServer_) {
        ::setenv("PULSE_SERVER", oldServer_.c_str(), 1);
    } else {
        ::unsetenv("PULSE_SERVER");
    }
}

// Success means exit status 0 within runProgram's default limit of ten seconds.
bool PrivatePulse::pactl(const std::vector<std::string>& args) {
    std::vector<std::string> command = {"pactl", "--server=" + server_};
    command.insert(command.end(), args.begin(), args.end());
    return runProgram(command, {}) == 0;
}

std::unique_ptr<ChildProcess> PrivatePulse::play(const std::string& sink,
                                                 const std::vector<int16_t>& pcm) {
    // Each call gets its own file name, so a new sound does not overwrite one that an earlier
    // player is still reading.
    const std::string file = dir_.file("sound" + std::to_string(files_++) + ".raw");
    // The temporary stream is closed at the end of this statement, so the samples are in the file
    // before pacat opens it.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(pcm.data()),
               static_cast<std::streamsize>(pcm.size() * sizeof(int16_t)));
    auto player = std::make_unique<ChildProcess>();
    if (!player->start({"pacat", "--server=" + server_, "--playback", "--raw", "--format=s16le",
                        "--rate=" + std::to_string(kRate), "--channels=2", "--device=" + sink,
                        "--latency-msec=20", file},
                       {})) {
        return nullptr;
    }
    return player;
}

// SIGKILL cannot be caught, so the server gets no chance to say goodbye to its clients or tidy up.
void PrivatePulse::kill() {
    daemon_.stop(SIGKILL);
}

// Half a second gives 24000 frames and 48000 values, as both channels get the same sample.
// `amplitude` must stay within 0 to 1 for the result to fit 16 bits: 0.25 peaks at 8191.75,
// rounded to 8192.
std::vector<int16_t> stereoTone(double frequency, double seconds, double amplitude) {
    const auto frames = static_cast<size_t>(seconds * PrivatePulse::kRate);
    std::vector<int16_t> pcm(2 * frames);
    for (size_t n = 0; n < frames; ++n) {
        const double v = amplitude * 32767 *
                         std::sin(2 * std::numbers::pi * frequency * static_cast<double>(n) /
                                  PrivatePulse::kRate);
        pcm[2 * n] = pcm[2 * n + 1] = static_cast<int16_t>(std::lround(v));
    }
    return pcm;
}

}  // namespace halvex::test
