// Halvex's own configuration library against a private PulseAudio server whose output
// carries the headset's USB ids: the equaliser sink it loads, what that does to tones
// played through it, and the way back when it is switched off; the microphone's volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "headset/conf_library.h"
#include "headset/headset_audio.h"
#include "platform/loopback_source.h"
#include "support/child_process.h"
#include "support/private_pulse.h"
#include "support/temp_dir.h"

namespace halvex::headset {
namespace {

using namespace std::chrono_literals;
using test::PrivatePulse;

constexpr char kHeadset[] = "halvex_hs";
constexpr char kMicrophone[] = "halvex_mic";
// The centres of the lowest band and of a band in the middle.
constexpr double kLow = 31;
constexpr double kHigh = 1000;
constexpr char kIds[] = "device.vendor.id=0c76 device.product.id=1630";

class ConfLibPulseTest : public ::testing::Test {
protected:
    void SetUp() override {
        pulse_ = std::make_unique<PrivatePulse>();
        if (!pulse_->installed()) {
            GTEST_SKIP() << pulse_->reason();
        }
        ASSERT_TRUE(pulse_->available()) << pulse_->reason();
        ASSERT_TRUE(std::ifstream("/usr/lib/ladspa/caps.so").good())
            << "the caps LADSPA plugins are not installed (scripts/setup.sh)";
        ASSERT_TRUE(
            pulse_->pactl({"load-module", "module-null-sink", std::string("sink_name=") + kHeadset,
                           "rate=48000", std::string("sink_properties=\"") + kIds + "\""}));
        // The microphone: a source of its own with the ids (a null source takes no
        // properties), fed by the output's monitor.
        ASSERT_TRUE(pulse_->pactl({"load-module", "module-remap-source",
                                   std::string("master=") + kHeadset + ".monitor",
                                   std::string("source_name=") + kMicrophone,
                                   std::string("source_properties=\"") + kIds + "\""}));
        ASSERT_TRUE(pulse_->pactl({"set-default-sink", kHeadset}));
        std::string error;
        ASSERT_TRUE(library_.load(ConfLibrary::PathIn(HALVEX_PROGRAM_DIR), &error)) << error;
        audio_.start();
        ASSERT_TRUE(audio_.hasOutput()) << audio_.log();
        ASSERT_TRUE(audio_.hasInput()) << audio_.log();
    }

    // What pactl prints.
    std::string pactlOutput(const std::vector<std::string>& args) {
        const std::string file = dir_.file("pactl" + std::to_string(++outputs_) + ".txt");
        std::vector<std::string> command = {"pactl", "--server=" + pulse_->server()};
        command.insert(command.end(), args.begin(), args.end());
        test::ChildProcess pactl;
        if (!pactl.start(command, {}, file) || pactl.wait(10s) != 0) {
            return {};
        }
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // How loud the headset's output plays while a tone of `frequency` plays into `sink`:
    // the median of the root mean squares of ten 100 ms blocks after a settling time, so
    // that a block the busy test machine dropped does not count.
    double loudness(const std::string& sink, double frequency) {
        auto player = pulse_->play(sink, test::stereoTone(frequency, 4.0, 0.1));
        if (!player) {
            ADD_FAILURE() << "pacat did not start";
            return 0;
        }
        auto source = platform::makePulseLoopbackSource();
        std::string error;
        platform::OutputDevice output{kHeadset, std::string(kHeadset) + ".monitor", 48000, 2};
        if (!source->connect(error) || !source->open(output, 4096, error)) {
            ADD_FAILURE() << error;
            return 0;
        }
        constexpr size_t kBlock = 48000 * 2 / 10;  // 100 ms of stereo
        constexpr size_t kSettle = 5 * kBlock;
        constexpr size_t kBlocks = 10;
        std::vector<int16_t> samples;
        const size_t wanted = kSettle + kBlocks * kBlock;
        std::vector<uint8_t> buffer(8192);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (samples.size() < wanted && std::chrono::steady_clock::now() < deadline) {
            if (source->wait() != platform::LoopbackSource::Event::Data) {
                continue;
            }
            const size_t bytes = source->read(buffer);
            for (size_t i = 0; i + 1 < bytes; i += 2) {
                samples.push_back(static_cast<int16_t>(buffer[i] | buffer[i + 1] << 8));
            }
        }
        player->stop(SIGTERM);
        if (samples.size() < wanted) {
            ADD_FAILURE() << "captured only " << samples.size() << " samples";
            return 0;
        }
        std::vector<double> levels;
        for (size_t b = 0; b < kBlocks; ++b) {
            double sum = 0;
            for (size_t i = kSettle + b * kBlock; i < kSettle + (b + 1) * kBlock; ++i) {
                sum += static_cast<double>(samples[i]) * samples[i];
            }
            levels.push_back(std::sqrt(sum / kBlock));
        }
        std::nth_element(levels.begin(), levels.begin() + kBlocks / 2, levels.end());
        return levels[kBlocks / 2];
    }

    // The index pactl lists for a sink, or "" when there is none.
    std::string sinkIndex(const std::string& name) {
        std::istringstream lines(pactlOutput({"list", "short", "sinks"}));
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string index;
            std::string sinkName;
            fields >> index >> sinkName;
            if (sinkName == name) {
                return index;
            }
        }
        return {};
    }

    std::unique_ptr<PrivatePulse> pulse_;
    testing::TempDir dir_;
    int outputs_ = 0;
    ConfLibrary library_;
    HeadsetAudio audio_{library_};
};

TEST_F(ConfLibPulseTest, TheEqualiserSinkShapesTheSoundAndSwitchingItOffRoutesBack) {
    EXPECT_TRUE(audio_.features().known);
    EXPECT_TRUE(audio_.features().equaliser);
    // Nothing on this machine does surround or changes voices, and the library says so.
    EXPECT_FALSE(audio_.features().surround);
    EXPECT_FALSE(audio_.features().voiceChanger);
    EXPECT_EQ(pactlOutput({"list", "modules"}).find("module-ladspa-sink"), std::string::npos);

    // Without the equaliser the two tones come out alike.
    const double plainLow = loudness(kHeadset, kLow);
    const double plainHigh = loudness(kHeadset, kHigh);
    ASSERT_GT(plainHigh, 100.0);
    EXPECT_NEAR(plainLow / plainHigh, 1.0, 0.1);

    // Flat, the equaliser changes the balance of the tones but little.
    ASSERT_EQ(audio_.writeEqSwitch(true), platform::kConfOk);
    const double flatLow = loudness("@DEFAULT_SINK@", kLow);
    const double flatHigh = loudness("@DEFAULT_SINK@", kHigh);
    ASSERT_GT(flatHigh, 100.0);
    EXPECT_NEAR(flatLow / flatHigh, 1.0, 0.2);

    ASSERT_EQ(audio_.writeBand(1, 12), platform::kConfOk);
    const std::string modules = pactlOutput({"list", "modules"});
    EXPECT_NE(modules.find("module-ladspa-sink"), std::string::npos) << modules;
    EXPECT_NE(modules.find("label=Eq10"), std::string::npos) << modules;
    EXPECT_NE(modules.find("control=12,0,0,0,0,0,0,0,0,0"), std::string::npos) << modules;
    EXPECT_NE(modules.find(std::string("master=") + kHeadset), std::string::npos) << modules;

    // Streams for the default output now pass the equaliser: the lowest band is up, the
    // high tone stays where it was.
    const double low = loudness("@DEFAULT_SINK@", kLow);
    const double high = loudness("@DEFAULT_SINK@", kHigh);
    ASSERT_GT(high, 100.0);
    EXPECT_GT(low / high, 1.8) << "low " << low << " high " << high;
    EXPECT_NEAR(high / flatHigh, 1.0, 0.1);
    int32_t gain = 0;
    EXPECT_EQ(library_.readInt({0, 1, 0, 1}, L"EQ_Slider1", gain), platform::kConfOk);
    EXPECT_EQ(gain, 12);

    // A stream playing through the equaliser goes back to the headset when it is off.
    auto player = pulse_->play("@DEFAULT_SINK@", test::stereoTone(440, 10.0, 0.1));
    ASSERT_TRUE(player);
    std::this_thread::sleep_for(500ms);
    const std::string headsetIndex = sinkIndex(kHeadset);
    ASSERT_FALSE(headsetIndex.empty());
    ASSERT_EQ(audio_.writeEqSwitch(false), platform::kConfOk);
    EXPECT_EQ(pactlOutput({"list", "modules"}).find("module-ladspa-sink"), std::string::npos);
    const std::string streams = pactlOutput({"list", "short", "sink-inputs"});
    std::istringstream lines(streams);
    std::string line;
    int playing = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string index;
        std::string sink;
        fields >> index >> sink;
        EXPECT_EQ(sink, headsetIndex) << streams;
        ++playing;
    }
    EXPECT_EQ(playing, 1) << streams;
    EXPECT_NE(pactlOutput({"get-default-sink"}).find(kHeadset), std::string::npos);
}

TEST_F(ConfLibPulseTest, TheMicrophoneLevelAndMuteReachTheSource) {
    ASSERT_EQ(audio_.writeMicrophoneLevel(50), platform::kConfOk);
    const LevelReading half = audio_.readMicrophone();
    EXPECT_TRUE(half.levelRead);
    EXPECT_EQ(half.level, 50);
    EXPECT_NE(pactlOutput({"get-source-volume", kMicrophone}).find("50%"), std::string::npos);

    ASSERT_EQ(audio_.writeMicrophoneOn(false), platform::kConfOk);
    EXPECT_NE(pactlOutput({"get-source-mute", kMicrophone}).find("yes"), std::string::npos);
    EXPECT_FALSE(audio_.readMicrophone().on);
    ASSERT_EQ(audio_.writeMicrophoneOn(true), platform::kConfOk);
    EXPECT_NE(pactlOutput({"get-source-mute", kMicrophone}).find("no"), std::string::npos);

    // What the machine cannot do is refused rather than pretended.
    EXPECT_EQ(audio_.writeVoiceChanger(true), platform::kConfUnsupported);
}

}  // namespace
}  // namespace halvex::headset
