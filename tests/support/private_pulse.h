// A private PulseAudio server for one test: its own runtime folder and socket, two null
// sinks of 48 kHz stereo ("halvex_a", the default, and "halvex_b"), no modules beyond
// those. The test process's PULSE_SERVER points at it while it runs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace halvex::test {

class PrivatePulse {
public:
    static constexpr int kRate = 48000;

    // Now: the server is up when the constructor returns. Later: PULSE_SERVER already
    // names its socket, but the server only comes with start(), as one that starts after
    // the program would.
    enum class When { Now, Later };

    explicit PrivatePulse(When when = When::Now);
    ~PrivatePulse();
    PrivatePulse(const PrivatePulse&) = delete;
    PrivatePulse& operator=(const PrivatePulse&) = delete;

    // Starts a server made with When::Later and waits until it answers; false (with a
    // reason) when it does not come up.
    bool start();

    // False when PulseAudio is not installed or did not come up; reason() says which.
    bool available() const { return available_; }
    bool installed() const { return installed_; }
    const std::string& reason() const { return reason_; }
    // "unix:<socket>".
    const std::string& server() const { return server_; }

    // pactl against this server; true on success.
    bool pactl(const std::vector<std::string>& args);
    // Plays raw 16-bit stereo PCM at 48 kHz into `sink` until stopped.
    std::unique_ptr<ChildProcess> play(const std::string& sink, const std::vector<int16_t>& pcm);
    // The server dies at once, as a crashed one would.
    void kill();

private:
    testing::TempDir dir_;
    ChildProcess daemon_;
    std::string server_;
    std::string reason_;
    bool available_ = false;
    bool installed_ = false;
    std::string script_;
    std::string oldServer_;
    bool hadServer_ = false;
    int files_ = 0;
};

// Interleaved stereo samples of a tone: `seconds` long, `amplitude` of full scale 32767.
std::vector<int16_t> stereoTone(double frequency, double seconds, double amplitude);

}  // namespace halvex::test
