// The headset's sound settings over the simulated configuration library: the property
// calls of the start and of every change, in order, the equaliser presets and custom
// presets, and the profile keys they are kept under.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "devices/headset_sound.h"
#include "headset/conf_library.h"
#include "support/sim_conf_lib.h"
#include "support/temp_dir.h"

namespace halvex::devices {
namespace {

using headset::ConfLibrary;
using headset::EqGains;

using test::SimConfLib;
using SimConfCall = ::SimConfCall;

// Short names for the two flows and the two modes, so that each expected call fits on one row of
// the tables below.
constexpr int32_t kOut = platform::kConfFlowOutput;
constexpr int32_t kIn = platform::kConfFlowInput;
constexpr int32_t kRead = platform::kConfModeRead;
constexpr int32_t kWrite = platform::kConfModeWrite;

// A property call as the tests expect it: name, mode, the device's flow, the value (for
// writes) and the extra buffer's first item (-1 channel, 4 surround selector, 0 none).
struct Expected {
    std::string property;
    int32_t mode;
    int32_t flow;
    // Compared only for writes. Read rows that also need an extra item put 0 here just to reach
    // the next field, as in {"VolumeControl", kRead, kIn, 0, -1}.
    int32_t value = 0;
    // Zero means that the call must carry no extra buffer at all, so a buffer whose first item is
    // 0 cannot be expected with this type.
    int32_t extra = 0;
};

// A float value as the 32-bit item the library gets.
int32_t bitsOf(float value) {
    // The bit pattern is kept, not the number: a numeric cast would turn 0.55f into 0. The match
    // is exact, so level 55 has to reach the library as the very float 0.55f.
    return std::bit_cast<int32_t>(value);
}

// Formats a recorded call for failure messages; the extra item is looked at only when the call
// carried a buffer, and shows as "-" otherwise.
std::string describe(const SimConfCall& c) {
    std::ostringstream out;
    out << c.property << " mode " << c.mode << " flow " << c.device.flow << " value " << c.value
        << " extra " << (c.hasExtra ? std::to_string(c.extra[0]) : "-");
    return out.str();
}

// Compares calls and expectations position by position, so order counts as much as content. A size
// mismatch ends this helper before the loop could index past the shorter list, but the calling
// test carries on. The lambda that lists the calls runs only on that failure.
void expectCalls(const std::vector<SimConfCall>& calls, const std::vector<Expected>& expected) {
    ASSERT_EQ(calls.size(), expected.size()) << [&] {
        std::string all;
        for (const SimConfCall& c : calls) {
            all += describe(c) + "\n";
        }
        return all;
    }();
    for (size_t i = 0; i < calls.size(); ++i) {
        const SimConfCall& c = calls[i];
        const Expected& e = expected[i];
        SCOPED_TRACE("call " + std::to_string(i) + ": " + describe(c));
        EXPECT_EQ(c.property, e.property);
        EXPECT_EQ(c.mode, e.mode);
        EXPECT_EQ(c.device.flow, e.flow);
        // What a read's value holds is left out of the comparison; only a written value is the
        // headset code's own doing.
        if (e.mode == kWrite) {
            EXPECT_EQ(c.value, e.value);
        }
        // Both sides become booleans first, so channel -1 and selector 4 alike mean that a buffer
        // is present. Its first item is then compared separately.
        EXPECT_EQ(c.hasExtra != 0, e.extra != 0);
        if (e.extra != 0) {
            EXPECT_EQ(c.extra[0], e.extra);
        }
    }
}

// Returns the whole file as text, or an empty string when it cannot be opened.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each test a fresh simulator, temporary folder, profile and sound object. GoogleTest builds
// a new fixture per test, so no setting carries over from one to the next.
class HeadsetSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without the
        // simulated library.
        ASSERT_TRUE(sim_.loaded()) << sim_.error();
        sim_.reset();
        // Outputs: a usable device of another kind first, then the headphones.
        sim_.addDevice(kOut, 4, 1);
        // The arguments are flow, kind and whether the device is usable. Kind 1 is the headphones;
        // the kind-4 output before it catches code that simply takes the first usable output.
        sim_.addDevice(kOut, 1, 1);
        sim_.addDevice(kIn, 2, 1);
        // Items 1, 5 and 7 are the ones used, here 1, 0 and 0. Items 4 and 6 are 1, so reading a
        // neighbour of item 5 or 7 by mistake would switch a feature on and fail the start test.
        sim_.setText("GetSupportFeature", kOut, L"1,0,0,1,0,1,0");
        sim_.setText("GetSupportFeature", kIn, L"1,0,0,1,0,1,0");
        // The profile has a name but no sound settings, so loading it leaves the sound side on its
        // defaults.
        writeProfile(R"({"Device": [{"profilename": "p"}]})");
    }

    void writeProfile(const std::string& text) {
        // The temporary stream closes at the end of this statement, which puts the text on disk
        // before LoadProfile reads it.
        std::ofstream(path_) << text;
        profile_.SetProfilePath(path_);
        ASSERT_TRUE(profile_.LoadProfile(path_).isObject());
    }

    // The device's sound side, started on the simulated library; the calls so far dropped.
    void startLoaded() {
        // The library has to be loaded before start(), which chooses the devices and reads their
        // properties; load() then takes the settings from the profile. Tests that count calls rely
        // on both being done.
        std::string error;
        ASSERT_TRUE(library_.load(ConfLibrary::PathIn(SimConfLib::programFolder()), &error))
            << error;
        sound_.start();
        sound_.load();
        // Drops the calls made by start() and load(), then lists the devices again for the changes
        // that follow.
        sim_.reset();
        sim_.addDevice(kOut, 4, 1);
        sim_.addDevice(kOut, 1, 1);
        sim_.addDevice(kIn, 2, 1);
    }

    SimConfLib sim_;
    testing::TempDir dir_;
    // Initialised from dir_, so it must stay declared after it.
    std::string path_ = dir_.file("headset.Json");
    profile::CHs6533Profiledata profile_;
    ConfLibrary library_;
    // Built from profile_ and library_, so it must be declared after both. The library is loaded
    // only later, in the tests, which means sound_ has to work through this same object and not a
    // copy.
    HeadsetSound sound_{profile_, library_};
};

// Four reads are made to fail: a switch, a single band, a volume with a channel and a selection.
// Each must be followed at once by a write of 0 to the same property, before the next property is
// read.
TEST_F(HeadsetSoundTest, StartChoosesTheDevicesReadsEveryPropertyAndWritesDefaultsWhereAReadFails) {
    sim_.fail("Enable_EQ_GFX", kRead, platform::kConfServerError);
    sim_.fail("EQ_Slider3", kRead, platform::kConfServerError);
    sim_.fail("VolumeControl", kRead, platform::kConfServerError);
    sim_.fail("MagicVoice_Selection", kRead, platform::kConfServerError);
    std::string error;
    ASSERT_TRUE(library_.load(ConfLibrary::PathIn(SimConfLib::programFolder()), &error)) << error;
    sound_.start();

    std::vector<std::string> functions;
    for (const SimConfCall& c : sim_.calls()) {
        // Property calls are checked separately below, leaving only initialisation and device
        // choice here. The last count and lookup belong to the single input.
        if (std::strcmp(c.function, "PropertyControl") != 0) {
            functions.push_back(c.function);
        }
    }
    // Outputs are listed twice (is there any, then the choice); the kind-1 device is the
    // second output, found on the first pass.
    EXPECT_EQ(functions, (std::vector<std::string>{
                             "ConfLibInit", "CreateDeviceList", "GetDeviceCount", "GetDeviceCount",
                             "GetDeviceById", "GetDeviceById", "GetDeviceCount", "GetDeviceById"}));

    std::vector<Expected> expected = {
        {"GetSupportFeature", kRead, kOut},
        {"GetSupportFeature", kRead, kIn},
        {"Enable_EQ_GFX", kRead, kOut},
        {"Enable_EQ_GFX", kWrite, kOut, 0},
    };
    // Properties count bands from 1. Band 3's default is written between its own read and the read
    // of band 4, not gathered at the end.
    for (int band = 1; band <= 10; ++band) {
        expected.push_back({"EQ_Slider" + std::to_string(band), kRead, kOut});
        if (band == 3) {
            expected.push_back({"EQ_Slider3", kWrite, kOut, 0});
        }
    }
    // The three surround reads look alike because only the first item of their buffers is
    // compared.
    const std::vector<Expected> rest = {
        {"Enable_RFX_GFX", kRead, kOut},
        {"RFX_ENVIRONMENT", kRead, kOut},
        {"RFX_ROOMSIZE", kRead, kOut},
        {"VirtualSurroundEffectControl", kRead, kOut, 0, 4},
        {"VirtualSurroundEffectControl", kRead, kOut, 0, 4},
        {"VirtualSurroundEffectControl", kRead, kOut, 0, 4},
        {"Enable_ENC_LFX", kRead, kIn},
        {"ENC_SELFCALIB", kRead, kIn},
        {"GetMaxVol", kRead, kIn},
        {"GetMinVol", kRead, kIn},
        {"GetVolStep", kRead, kIn},
        {"VolumeControl", kRead, kIn, 0, -1},
        {"VolumeControl", kWrite, kIn, 0, -1},
        {"VolumeScalarControl", kRead, kIn, 0, -1},
        {"MuteControl", kRead, kIn},
        {"GetAAMaxVol", kRead, kIn},
        {"GetAAMinVol", kRead, kIn},
        {"GetAAVolStep", kRead, kIn},
        {"AAVolumeControl", kRead, kIn, 0, -1},
        {"AAVolumeScalarControl", kRead, kIn, 0, -1},
        {"AAMuteControl", kRead, kIn},
        {"Enable_MAGICVOICE", kRead, kIn},
        {"Enable_MICECHO", kRead, kIn},
        {"MagicVoice_Selection", kRead, kIn},
        {"MagicVoice_Selection", kWrite, kIn, 0},
    };
    expected.insert(expected.end(), rest.begin(), rest.end());
    // Altogether 40 calls: 4 up to the equaliser switch, 11 for the bands and 25 for the rest, of
    // which 4 are the default writes.
    expectCalls(sim_.propertyCalls(), expected);

    // The chosen output is the headphones (kind 1), not the first usable device.
    for (const SimConfCall& c : sim_.propertyCalls()) {
        if (c.device.flow == kOut) {
            EXPECT_EQ(c.device.kind, 1) << c.property;
        }
    }
    // Items 1, 5 and 7 of the feature list.
    EXPECT_TRUE(sound_.view().features.known);
    EXPECT_TRUE(sound_.view().features.equaliser);
    EXPECT_FALSE(sound_.view().features.surround);
    EXPECT_FALSE(sound_.view().features.voiceChanger);
    EXPECT_TRUE(sound_.view().outputReached);
    EXPECT_TRUE(sound_.view().inputReached);
}

TEST_F(HeadsetSoundTest, StartCopesWithAFailedInitAShortFeatureListAndNoUsableOutput) {
    // A non-zero result stands for a failed initialisation. It is logged but does not end start(),
    // since the feature list is still asked for and its failure logged too.
    sim_.setInitResult(7);
    // Three items are too few to hold items 5 and 7, so the features stay unknown instead of being
    // partly filled in.
    sim_.setText("GetSupportFeature", kOut, L"1,0,1");
    sim_.setText("GetSupportFeature", kIn, L"1,0,1");
    std::string error;
    ASSERT_TRUE(library_.load(ConfLibrary::PathIn(SimConfLib::programFolder()), &error));
    sound_.start();
    EXPECT_NE(sound_.audio().log().find("ConfLibInit called failed!"), std::string::npos);
    EXPECT_NE(sound_.audio().log().find("UpdateAPOAvailable failed!"), std::string::npos);
    EXPECT_FALSE(sound_.view().features.known);

    // Only unusable outputs: nothing reaches the headset, and the view says so.
    sim_.reset();
    sim_.addDevice(kOut, 1, 0);
    sim_.addDevice(kIn, 2, 1);
    // A second library and sound object go through a start of their own, because sound_ has
    // already chosen its devices from the earlier list.
    ConfLibrary other;
    ASSERT_TRUE(other.load(ConfLibrary::PathIn(SimConfLib::programFolder())));
    HeadsetSound sound(profile_, other);
    sound.start();
    EXPECT_FALSE(sound.view().outputReached);
    // With no output to write to, the choice still succeeds and is kept. That differs from a write
    // the library refuses, which makes the change return false.
    EXPECT_TRUE(sound.selectEqType(3));
    for (const SimConfCall& c : sim_.propertyCalls()) {
        EXPECT_EQ(c.device.flow, kIn) << c.property << " called on no output";
    }
    EXPECT_TRUE(sound.view().inputReached);
}

TEST_F(HeadsetSoundTest, EachChangeMakesItsPropertyCallsInOrder) {
    startLoaded();
    std::vector<Expected> allBandsZero = {{"Enable_EQ_GFX", kWrite, kOut, 1}};
    for (int band = 1; band <= 10; ++band) {
        allBandsZero.push_back({"EQ_Slider" + std::to_string(band), kWrite, kOut, 0});
    }
    std::vector<Expected> type2 = {{"Enable_EQ_GFX", kWrite, kOut, 1}};
    // Indexed from 0 while the property names count from 1, so EQ_Slider4 takes gains2[3], which
    // is -3.
    const EqGains gains2 = {7, 11, 6, -3, -11, -1, 6, 13, 6, 13};
    for (int band = 1; band <= 10; ++band) {
        type2.push_back({"EQ_Slider" + std::to_string(band), kWrite, kOut, gains2[band - 1]});
    }

    struct Step {
        const char* what;
        std::function<bool()> change;
        // Left empty for a change that must be refused.
        std::vector<Expected> calls;
    };
    // The steps share one sound object and run in order, so a toggle depends on those before it.
    // Mute properties are the inverse of the setting: microphone on writes 0. Indices shift too:
    // moveBand(3, -4) counts from 0 and writes EQ_Slider4, while voice 3 counts from 1 and writes
    // 2.
    const std::vector<Step> steps = {
        {"EQ type 5", [&] { return sound_.selectEqType(5); }, allBandsZero},
        {"EQ type 2", [&] { return sound_.selectEqType(2); }, type2},
        {"band slider 3",
         [&] { return sound_.moveBand(3, -4); },
         {{"EQ_Slider4", kWrite, kOut, -4}}},
        {"microphone 55",
         [&] { return sound_.setMicrophoneLevel(55); },
         {{"VolumeScalarControl", kWrite, kIn, bitsOf(0.55f), -1},
          {"VolumeControl", kRead, kIn, 0, -1}}},
        {"monitoring 20",
         [&] { return sound_.setMonitoringLevel(20); },
         {{"AAVolumeScalarControl", kWrite, kIn, bitsOf(0.20f), -1},
          {"AAVolumeControl", kRead, kIn, 0, -1}}},
        {"microphone on",
         [&] { return sound_.toggleMicrophone(); },
         {{"MuteControl", kWrite, kIn, 0}}},
        {"microphone off",
         [&] { return sound_.toggleMicrophone(); },
         {{"MuteControl", kWrite, kIn, 1}}},
        {"monitoring on",
         [&] { return sound_.toggleMonitoring(); },
         {{"AAMuteControl", kWrite, kIn, 0}}},
        {"voice changer on",
         [&] { return sound_.toggleVoiceChanger(); },
         {{"Enable_MAGICVOICE", kWrite, kIn, 1}, {"Enable_MICECHO", kWrite, kIn, 0}}},
        {"voice changer off",
         [&] { return sound_.toggleVoiceChanger(); },
         {{"Enable_MAGICVOICE", kWrite, kIn, 0}}},
        {"voice 3",
         [&] { return sound_.chooseVoice(3); },
         {{"MagicVoice_Selection", kWrite, kIn, 2}}},
        {"EQ type 0", [&] { return sound_.selectEqType(0); }, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Clears the record before each step, so the list compared holds that step's calls alone.
        sim_.reset();
        sim_.addDevice(kOut, 1, 1);
        sim_.addDevice(kIn, 2, 1);
        // A change must return true exactly when it has calls to make; EQ type 0 is the step that
        // expects false.
        EXPECT_EQ(step.change(), !step.calls.empty());
        expectCalls(sim_.propertyCalls(), step.calls);
    }
    // The band slider switched the type to custom and left the chosen preset clear.
    const HeadsetSoundView& view = sound_.view();
    // Type 13 is the custom type set by the band slider. The refused type 0 at the end must not
    // have replaced it.
    EXPECT_EQ(view.eqType, 13);
    EXPECT_TRUE(view.customAreaEnabled);
    EXPECT_EQ(view.customChosen, -1);
    // These are the gains of type 2 with only index 3 changed, from -3 to -4: moving one band
    // starts from the preset that was in use.
    EXPECT_EQ(view.bands, (EqGains{7, 11, 6, -4, -11, -1, 6, 13, 6, 13}));
    EXPECT_EQ(view.microphoneLevel, 55);
    EXPECT_FALSE(view.microphoneOn);
    EXPECT_EQ(view.monitoringLevel, 20);
    EXPECT_TRUE(view.monitoringOn);
    EXPECT_FALSE(view.voiceChangerOn);
    EXPECT_EQ(view.voice, 3);
}

TEST_F(HeadsetSoundTest, ChangesAreKeptUnderTheProfileKeysAndLoadAgain) {
    startLoaded();
    ASSERT_TRUE(sound_.selectEqType(7));
    ASSERT_TRUE(sound_.setMicrophoneLevel(40));
    ASSERT_TRUE(sound_.toggleMonitoring());
    ASSERT_TRUE(sound_.setMonitoringLevel(65));
    ASSERT_TRUE(sound_.toggleVoiceChanger());
    ASSERT_TRUE(sound_.chooseVoice(4));
    ASSERT_EQ(sound_.saveCustomPreset("Bass", {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}),
              HeadsetSound::PresetSave::Saved);

    const std::string saved = readFile(path_);
    for (const char* key :
         {"\"SystemSetStages\"", "\"MagicEnable\" : 1", "\"MagicType\" : 4", "\"EqType\" : 7",
          "\"CustomEqSeletIndex\" : 0", "\"MicInValue\" : 40", "\"MicMoniterSelect\" : 1",
          "\"MicMoniterValue\" : 65", "\"CustomEQNameInfo\"", "\"Name\" : \"Bass\"",
          "\"CustomEQHzValueInfo\""}) {
        EXPECT_NE(saved.find(key), std::string::npos) << key << "\n" << saved;
    }

    // A fresh device on the saved file: type 13 takes the chosen custom preset's bands.
    profile::CHs6533Profiledata reloaded;
    reloaded.SetProfilePath(path_);
    ASSERT_TRUE(reloaded.LoadProfile(path_).isObject());
    auto settings = reloaded.ReadHeadsetSettings();
    settings.eqType = 13;
    reloaded.WriteHeadsetSettings(settings);
    ConfLibrary none;
    HeadsetSound fresh(reloaded, none);
    fresh.load();
    EXPECT_EQ(fresh.view().eqType, 13);
    EXPECT_EQ(fresh.view().customNames, (std::vector<std::string>{"Bass"}));
    EXPECT_EQ(fresh.view().customChosen, 0);
    EXPECT_EQ(fresh.view().bands, (EqGains{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(fresh.view().microphoneLevel, 40);
    EXPECT_EQ(fresh.view().voice, 4);
}

// A change has to wait for the library's answer before it touches the settings, the view or the
// file.
TEST_F(HeadsetSoundTest, ARefusedWriteChangesNothingAndSavesNothing) {
    startLoaded();
    ASSERT_TRUE(sound_.selectEqType(4));
    const std::string before = readFile(path_);
    // Settings and view are copied, not referenced; otherwise the checks below would compare the
    // object with itself.
    const profile::HeadsetSettings settings = sound_.settings();
    const HeadsetSoundView view = sound_.view();

    struct Case {
        const char* property;
        std::function<bool()> change;
    };
    // No property appears twice, so each case meets a failure of its own. EQ_Slider6 is refused
    // after the switch and five bands were accepted, so the view may take the new type only once
    // the last band is written.
    const std::vector<Case> cases = {
        {"MuteControl", [&] { return sound_.toggleMicrophone(); }},
        {"AAMuteControl", [&] { return sound_.toggleMonitoring(); }},
        {"VolumeScalarControl", [&] { return sound_.setMicrophoneLevel(90); }},
        {"Enable_MAGICVOICE", [&] { return sound_.toggleVoiceChanger(); }},
        {"MagicVoice_Selection", [&] { return sound_.chooseVoice(2); }},
        {"EQ_Slider6", [&] { return sound_.selectEqType(9); }},
        {"EQ_Slider2", [&] { return sound_.moveBand(1, 5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        sim_.fail(c.property, kWrite, platform::kConfServerError);
        EXPECT_FALSE(c.change());
        EXPECT_EQ(sound_.settings(), settings);
        EXPECT_EQ(sound_.view().bands, view.bands);
        EXPECT_EQ(sound_.view().eqType, 4);
        EXPECT_EQ(readFile(path_), before);
    }
}

TEST_F(HeadsetSoundTest, CustomPresetsAreSavedChosenAndDeleted) {
    startLoaded();
    using Save = HeadsetSound::PresetSave;
    // An empty name with none chosen is refused.
    EXPECT_EQ(sound_.saveCustomPreset("", {}), Save::NoName);
    for (int i = 0; i < HeadsetSound::kMaxCustomPresets; ++i) {
        EqGains gains{};
        gains.fill(i);
        ASSERT_EQ(sound_.saveCustomPreset("Preset " + std::to_string(i), gains), Save::Saved) << i;
    }
    EXPECT_EQ(sound_.view().customChosen, 19);
    // A 21st preset, and a name taken in another case, are refused.
    EXPECT_EQ(sound_.saveCustomPreset("One more", {}), Save::Full);
    ASSERT_TRUE(sound_.chooseCustomPreset(1));
    ASSERT_TRUE(sound_.deleteCustomPreset());
    EXPECT_EQ(sound_.saveCustomPreset("PRESET 0", {}), Save::NameTaken);

    // Choosing a preset writes the switch and its ten bands to the headset.
    sim_.reset();
    sim_.addDevice(kOut, 1, 1);
    sim_.addDevice(kIn, 2, 1);
    ASSERT_TRUE(sound_.chooseCustomPreset(1));  // "Preset 2" moved up after the delete
    const auto calls = sim_.propertyCalls();
    ASSERT_EQ(calls.size(), 11u);
    EXPECT_EQ(std::string(calls[0].property), "Enable_EQ_GFX");
    for (size_t i = 1; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].value, 2) << calls[i].property;
    }
    EXPECT_EQ(sound_.view().customNames[1], "Preset 2");

    // Overwriting the chosen preset with an empty name keeps its name and takes the bands.
    ASSERT_EQ(sound_.saveCustomPreset("", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}), Save::Saved);
    ASSERT_TRUE(sound_.chooseCustomPreset(0));
    ASSERT_TRUE(sound_.chooseCustomPreset(1));
    EXPECT_EQ(sound_.view().bands, (EqGains{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));

    // Deleting chooses the first remaining preset; deleting the last returns to type 1.
    ASSERT_TRUE(sound_.deleteCustomPreset());
    EXPECT_EQ(sound_.view().customChosen, 0);
    EXPECT_EQ(sound_.view().bands, EqGains{});
    while (!sound_.view().customNames.empty()) {
        ASSERT_TRUE(sound_.deleteCustomPreset());
    }
    EXPECT_EQ(sound_.view().eqType, 1);
    EXPECT_FALSE(sound_.view().customAreaEnabled);
    EXPECT_EQ(sound_.view().customChosen, -1);
    EXPECT_FALSE(sound_.deleteCustomPreset());
    EXPECT_EQ(readFile(path_).find("Preset"), std::string::npos);
}

TEST_F(HeadsetSoundTest, WithoutTheLibraryTheSettingsAreKeptInTheProfileOnly) {
    ConfLibrary missing;
    // The failed load leaves an object that can still be handed to HeadsetSound.
    EXPECT_FALSE(missing.load(dir_.file("nowhere/osConfLib.so")));
    HeadsetSound sound(profile_, missing);
    sound.start();
    sound.load();
    ASSERT_TRUE(sound.selectEqType(11));
    ASSERT_TRUE(sound.toggleMicrophone());
    EXPECT_FALSE(sound.view().outputReached);
    EXPECT_FALSE(sound.view().inputReached);
    // The bands of type 11 come from the program's own preset table, since no library was there to
    // supply them.
    EXPECT_EQ(sound.view().bands, (EqGains{18, 14, 8, 2, -3, -6, -1, 2, 5, 6}));
    EXPECT_NE(readFile(path_).find("\"EqType\" : 11"), std::string::npos);
    // The simulator is loaded in this process, so an empty record shows that nothing reached it by
    // another way.
    EXPECT_TRUE(sim_.calls().empty());
}

TEST(ConfLibraryPath, SitsInTheProgramsSdkFolder) {
    // The folder follows the pointer size of the running program, because a process can load only
    // libraries of its own word size.
    const std::string bits = sizeof(void*) == 8 ? "x64" : "x86";
    EXPECT_EQ(ConfLibrary::PathIn("/opt/halvex"),
              "/opt/halvex/SDK/" + bits + "/linux/osConfLib.so");
    // A trailing slash in the program folder must not be doubled.
    EXPECT_EQ(ConfLibrary::PathIn("/opt/halvex/"),
              "/opt/halvex/SDK/" + bits + "/linux/osConfLib.so");
}

}  // namespace
}  // namespace halvex::devices
