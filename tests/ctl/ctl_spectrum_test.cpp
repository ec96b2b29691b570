// halvexctl spectrum: its options, files cut into packets, and the live default output of
// a private PulseAudio server through the program itself.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <thread>

#include "audio/spectrum_analysis.h"
#include "ctl/ctl_commands.h"
#include "ctl/ctl_options.h"
#include "support/child_process.h"
#include "support/private_pulse.h"
#include "support/temp_dir.h"

namespace halvex::ctl {
namespace {

// Puts the program name first because parseCtlOptions() expects argc and argv as main() gets them.
// Taking the vector by value leaves the caller's arguments unchanged.
bool parse(std::vector<const char*> args, CtlOptions& options, std::string& error) {
    args.insert(args.begin(), "halvexctl");
    return parseCtlOptions(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(CtlSpectrumOptions, FileCountAndChannelsBelongToSpectrum) {
    CtlOptions o;
    std::string error;
    ASSERT_TRUE(parse({"spectrum"}, o, error)) << error;
    EXPECT_EQ(o.command, Command::Spectrum);
    EXPECT_TRUE(o.file.empty());
    EXPECT_EQ(o.packets, 0);
    EXPECT_EQ(o.channels, 2);
    ASSERT_TRUE(parse({"spectrum", "--file", "a.raw", "--packets=7", "--channels", "6"}, o, error))
        << error;
    EXPECT_EQ(o.file, "a.raw");
    EXPECT_EQ(o.packets, 7);
    EXPECT_EQ(o.channels, 6);
    // Each row breaks one rule: a count out of range or not a number, a missing value, an option
    // of spectrum given to info or list, or --path given to spectrum. Zero packets is refused here
    // although 0 is the default, where it means no limit.
    const std::vector<std::vector<const char*>> bad = {
        {"spectrum", "--packets", "0"}, {"spectrum", "--packets", "x"},
        {"spectrum", "--channels=33"},  {"spectrum", "--channels", "0"},
        {"spectrum", "--file"},         {"info", "--packets", "3"},
        {"list", "--file=a.raw"},       {"spectrum", "--path", "/p"},
        {"spectrum", "--packets=-1"},
    };
    for (const auto& args : bad) {
        CtlOptions options;
        EXPECT_FALSE(parse(args, options, error)) << args.back();
        EXPECT_FALSE(error.empty());
    }
}

// Runs spectrum on a file holding `values`; the printed lines.
std::vector<std::vector<int>> spectraOfFile(const std::vector<int16_t>& values, int channels,
                                            int packets, int& status) {
    testing::TempDir dir;
    const std::string file = dir.file("sound.raw");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before runCommand() opens it. Each value takes 2 bytes: 2148 values make 4296.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(values.data()),
               static_cast<std::streamsize>(values.size() * 2));
    CtlOptions options;
    options.command = Command::Spectrum;
    options.file = file;
    options.channels = channels;
    options.packets = packets;
    std::ostringstream out;
    std::ostringstream err;
    status = runCommand(options, out, err);
    std::vector<std::vector<int>> lines;
    std::istringstream text(out.str());
    for (std::string line; std::getline(text, line);) {
        std::istringstream fields(line);
        lines.emplace_back();
        for (int v; fields >> v;) {
            lines.back().push_back(v);
        }
    }
    return lines;
}

// The expected spectrum comes from the analyser itself, so comparing with it tests how the command
// cuts and prints packets, not the mathematics. A new analyser per call carries nothing over from
// an earlier slice.
std::vector<int> analysed(const std::vector<int16_t>& values, size_t from, size_t count) {
    audio::SpectrumAnalyser analyser;
    audio::Spectrum s{};
    analyser.analyse(std::span<const int16_t>(values.data() + from, count), s);
    return {s.begin(), s.end()};
}

TEST(CtlSpectrumFile, APacketOf1024ValuesALineOf500) {
    // Two packets of a tone on bin 16, then 100 values of silence: three lines, the last
    // one all zero (a file's silence is analysed too).
    std::vector<int16_t> values(2148, 0);
    for (size_t n = 0; n < 2048; ++n) {
        // Sixteen turns in 1024 values is a period of 64: 6000 at n = 0, -6000 at n = 32, 6000
        // again at n = 64. Both packets therefore start at the same phase.
        values[n] = static_cast<int16_t>(6000 * std::cos(2 * std::numbers::pi * 16 * n / 1024));
    }
    int status = -1;
    const auto lines = spectraOfFile(values, 2, 0, status);
    EXPECT_EQ(status, kExitOk);
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& line : lines) {
        ASSERT_EQ(line.size(), 500u);
    }
    EXPECT_EQ(lines[0][16], 8192);
    EXPECT_EQ(lines[0], analysed(values, 0, 1024));
    EXPECT_EQ(lines[1], analysed(values, 1024, 1024));
    EXPECT_EQ(lines[2], std::vector<int>(500, 0));
    // --packets stops early.
    EXPECT_EQ(spectraOfFile(values, 2, 1, status).size(), 1u);
}

TEST(CtlSpectrumFile, PacketsHoldWholeFrames) {
    // Six channels: packets of 1020 values (170 frames), so the second line starts at
    // value 1020.
    std::vector<int16_t> values(2040);
    for (size_t n = 0; n < values.size(); ++n) {
        // 7919 and 20000 share no factor, so no value repeats within the 2040 and a shifted cut
        // gives a packet other values. The unsigned subtraction may wrap, and the cast brings it
        // back: n = 3 gives 3757 - 10000 = -6243.
        values[n] = static_cast<int16_t>((n * 7919) % 20000 - 10000);
    }
    int status = -1;
    const auto lines = spectraOfFile(values, 6, 0, status);
    // Cuts at 1024 would also give two lines, of 1024 and 1016 values. It is the comparisons below
    // that pin the boundary to 1020, the largest multiple of 6 up to 1024.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], analysed(values, 0, 1020));
    EXPECT_EQ(lines[1], analysed(values, 1020, 1020));
}

TEST(CtlSpectrumFile, AnUnreadableFileIsStatus4) {
    CtlOptions options;
    options.command = Command::Spectrum;
    options.file = "/nonexistent/sound.raw";
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runCommand(options, out, err), kExitNoAudio);
    EXPECT_NE(err.str().find("cannot read /nonexistent/sound.raw"), std::string::npos);
}

// The program itself on the live output of a private server.
class CtlSpectrumLive : public ::testing::Test {
protected:
    // A machine without the server skips the test; a server that is installed but not available
    // fails it. Both macros return from SetUp(), and GoogleTest then leaves out the test body.
    void SetUp() override {
        if (!pulse_.installed()) {
            GTEST_SKIP() << pulse_.reason();
        }
        ASSERT_TRUE(pulse_.available()) << pulse_.reason();
    }
    test::PrivatePulse pulse_;
    testing::TempDir dir_;
};

TEST_F(CtlSpectrumLive, PrintsWhatTheDefaultOutputPlays) {
    auto player = pulse_.play("halvex_a", test::stereoTone(1500, 5, 0.02));
    ASSERT_NE(player, nullptr);
    const std::string output = dir_.file("out.txt");
    test::ChildProcess ctl;
    // PULSE_SERVER points the program at the private server, so sound on the desktop has no part
    // in the result.
    ASSERT_TRUE(ctl.start({HALVEXCTL_PATH, "spectrum", "--packets", "5"},
                          {"PULSE_SERVER=" + pulse_.server()}, output));
    EXPECT_EQ(ctl.wait(std::chrono::seconds(10)), 0);
    std::ifstream in(output);
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
        std::istringstream fields(line);
        std::vector<int> values;
        for (int v; fields >> v;) {
            values.push_back(v);
        }
        ASSERT_EQ(values.size(), 500u) << line;
        // The first value is left out of the search, but the distance is counted from begin(), so
        // the result is still a bin number. If 96000 interleaved values arrive per second, 1500 Hz
        // makes 1500 x 1024 / 96000 = 16 turns in a packet.
        EXPECT_EQ(std::max_element(values.begin() + 1, values.end()) - values.begin(), 16);
    }
    EXPECT_EQ(lines, 5);
}

TEST_F(CtlSpectrumLive, SilenceIsNotPrintedAndAnInterruptEndsTheRun) {
    const std::string output = dir_.file("out.txt");
    test::ChildProcess ctl;
    ASSERT_TRUE(
        ctl.start({HALVEXCTL_PATH, "spectrum"}, {"PULSE_SERVER=" + pulse_.server()}, output));
    // Without --packets the program runs until it is interrupted. The pause gives it time to
    // start, and running() is checked before kill() so that the signal goes to a live process.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(ctl.running());
    ::kill(ctl.pid(), SIGINT);
    EXPECT_EQ(ctl.wait(std::chrono::seconds(3)), 0);
    std::ifstream in(output);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(text.empty()) << text;
}

TEST_F(CtlSpectrumLive, WithoutAServerTheStatusIs4) {
    const std::string output = dir_.file("out.txt");
    test::ChildProcess ctl;
    // The address names a socket in the temporary directory that nothing creates, so connecting
    // fails whatever servers the machine runs.
    ASSERT_TRUE(ctl.start({HALVEXCTL_PATH, "spectrum"},
                          {"PULSE_SERVER=unix:" + dir_.file("no-server")}, output));
    EXPECT_EQ(ctl.wait(std::chrono::seconds(5)), kExitNoAudio);
    std::ifstream in(output);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("cannot capture what the default output plays"), std::string::npos) << text;
}

}  // namespace
}  // namespace halvex::ctl
