// The main window's band arithmetic: the change of the spectrum folded into 25 keyboard
// and 10 mouse levels, handed over on every third spectrum, once per device-list entry.
#include <gtest/gtest.h>

#include <vector>

#include "audio/audio_bands.h"

namespace halvex::audio {
namespace {

struct Call {
    bool keyboard = false;
    std::vector<int> values;
};

class RecordingSink : public BandLevelSink {
public:
    void keyboardLevels(const int* values, int count) override {
        calls.push_back({true, std::vector<int>(values, values + count)});
    }
    void mouseLevels(const int* values, int count) override {
        calls.push_back({false, std::vector<int>(values, values + count)});
    }
    std::vector<Call> calls;
};

// A spectrum with bins 5g .. 5g + 4 set to `bins` for each group g listed.
Spectrum groups(std::initializer_list<std::pair<size_t, std::array<int32_t, 5>>> set) {
    Spectrum s{};
    for (const auto& [g, bins] : set) {
        for (size_t i = 0; i < 5; ++i) {
            s[5 * g + i] = bins[i];
        }
    }
    return s;
}

TEST(AudioBandsTest, LevelsFollowTheChangeOfTheSpectrumAndDecayByAQuarter) {
    // Bin 5g + 4 carries a large value that must never count.
    const Spectrum loud = groups({{0, {100, 200, 300, 400, 8000}}, {7, {8, 8, 8, 8, 8000}}});
    const Spectrum quiet{};
    const int kinds[] = {kKindKeyboard};
    struct Step {
        const Spectrum* spectrum;
        int band0;
        int band7;
    };
    // (level + |change of bins 5g..5g+3|) / 4, integer division, step after step.
    const Step steps[] = {
        {&loud, 250, 8},   // (0 + 1000) / 4, (0 + 32) / 4
        {&loud, 62, 2},    // no change: a quarter of the level
        {&loud, 15, 0},    //
        {&quiet, 253, 8},  // (15 + 1000) / 4, (0 + 32) / 4: falling counts as change too
        {&quiet, 63, 2},   //
        {&loud, 265, 8},   // (63 + 1000) / 4
    };
    AudioBands bands;
    RecordingSink sink;
    for (size_t i = 0; i < std::size(steps); ++i) {
        bands.update(*steps[i].spectrum, kinds, sink);
        EXPECT_EQ(bands.keyboardLevels()[0], steps[i].band0) << "step " << i;
        EXPECT_EQ(bands.keyboardLevels()[7], steps[i].band7) << "step " << i;
        EXPECT_EQ(bands.keyboardLevels()[1], 0) << "step " << i;
        EXPECT_EQ(bands.previous(), *steps[i].spectrum);
    }
    // Without a mouse entry the mouse levels never move.
    EXPECT_EQ(bands.mouseLevels()[0], 0);
}

TEST(AudioBandsTest, EveryThirdSpectrumReachesTheDevicesAsLevelsFollowedByZeros) {
    const int kinds[] = {kKindMouseReceiver, kKindKeyboardReceiver};
    AudioBands bands;
    RecordingSink sink;
    for (int i = 1; i <= 9; ++i) {
        // A spectrum that keeps changing: every bin alternates between 0 and 4 x i.
        Spectrum s{};
        if (i % 2) {
            s.fill(4 * i);
        }
        bands.update(s, kinds, sink);
        EXPECT_EQ(sink.calls.size(), static_cast<size_t>(2 * (i / 3))) << "spectrum " << i;
        EXPECT_EQ(bands.keyboardFrames(), i % 3);
        EXPECT_EQ(bands.mouseFrames(), i % 3);
    }
    // In list order: the mouse entry first, then the keyboard.
    ASSERT_EQ(sink.calls.size(), 6u);
    for (size_t c = 0; c < sink.calls.size(); ++c) {
        const Call& call = sink.calls[c];
        EXPECT_EQ(call.keyboard, c % 2 == 1);
        ASSERT_EQ(call.values.size(), 500u);
        const size_t bandCount = call.keyboard ? 25 : 10;
        const auto levels =
            call.keyboard
                ? std::vector<int>(bands.keyboardLevels().begin(), bands.keyboardLevels().end())
                : std::vector<int>(bands.mouseLevels().begin(), bands.mouseLevels().end());
        for (size_t v = bandCount; v < call.values.size(); ++v) {
            ASSERT_EQ(call.values[v], 0) << "value " << v;
        }
        if (c >= 4) {  // the last pair: the levels as they stand now
            EXPECT_EQ(std::vector<int>(call.values.begin(), call.values.begin() + bandCount),
                      levels);
        }
        EXPECT_GT(call.values[0], 0);
    }
}

TEST(AudioBandsTest, EachEntryFoldsOnceAndOnlyTheFirstOfAKindIsCalled) {
    // Two keyboard entries fold the keyboard levels twice per spectrum; the pad and the
    // headset are skipped.
    const int kinds[] = {kKindKeyboard, 3, kKindKeyboardReceiver, 7};
    const Spectrum loud = groups({{0, {100, 200, 300, 400, 0}}});
    AudioBands bands;
    RecordingSink sink;
    bands.update(loud, kinds, sink);
    // (0 + 1000) / 4 = 250, then (250 + 1000) / 4 = 312.
    EXPECT_EQ(bands.keyboardLevels()[0], 312);
    bands.update(loud, kinds, sink);
    EXPECT_EQ(bands.keyboardLevels()[0], 19);  // 312 / 4 = 78, 78 / 4 = 19
    EXPECT_TRUE(sink.calls.empty());
    // The third spectrum: the first entry folds (19 / 4 = 4) and is called, which resets
    // the counter; the second folds again (4 / 4 = 1) and is not.
    bands.update(loud, kinds, sink);
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_TRUE(sink.calls[0].keyboard);
    EXPECT_EQ(sink.calls[0].values[0], 4);
    EXPECT_EQ(bands.keyboardLevels()[0], 1);
    EXPECT_EQ(bands.mouseLevels()[0], 0);
}

TEST(AudioBandsTest, ACounterRunsOnWhileNoEntryOfItsKindIsListed) {
    AudioBands bands;
    RecordingSink sink;
    const Spectrum s{};
    const int padOnly[] = {3};
    for (int i = 0; i < 5; ++i) {
        bands.update(s, padOnly, sink);
    }
    EXPECT_TRUE(sink.calls.empty());
    EXPECT_EQ(bands.keyboardFrames(), 5);
    // A keyboard entry listed now hears at once.
    const int keyboard[] = {kKindKeyboard};
    bands.update(s, keyboard, sink);
    EXPECT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(bands.keyboardFrames(), 0);
    EXPECT_EQ(bands.mouseFrames(), 6);
}

}  // namespace
}  // namespace halvex::audio
