#include "devices/mouse_block.h"

#include <gtest/gtest.h>

namespace halvex::devices {
namespace {

TEST(MouseBlock, DpiOfStepFollowsTheSensor) {
    struct Case {
        DpiScale scale;
        unsigned step;
        unsigned dpi;
    };
    const DpiScale plain{1234, 50, 100};
    const DpiScale coarse{kCoarseStepSensor, 100, 100};
    for (const Case c : {
             Case{plain, 31, 1650},
             Case{plain, 0, 100},
             Case{plain, 80, 4100},  // other sensors stay linear above 48
             Case{coarse, 48, 4900},
             Case{coarse, 49, 5100},  // 200 DPI a step from here on
             Case{coarse, 50, 5300},
         }) {
        EXPECT_EQ(dpiOfStep(c.step, c.scale), c.dpi)
            << "sensor " << c.scale.sensor << " step " << c.step;
    }
}

TEST(MouseBlock, ScaleComesFromTheDeviceInformationBlock) {
    std::array<uint8_t, 34> info{};
    info[9] = 0x25;  // sensor 13093, little-endian
    info[10] = 0x33;
    info[11] = 50;    // step size
    info[12] = 83;    // highest step
    info[14] = 0x2C;  // lowest DPI 300
    info[15] = 0x01;
    const DpiScale scale = readDpiScale(info);
    EXPECT_EQ(scale.sensor, 13093);
    EXPECT_EQ(scale.stepSize, 50);
    EXPECT_EQ(scale.lowestDpi, 300);
    EXPECT_EQ(read16(info, mouseinfo::kHighestStep), 83);
    // A block cut short reads as zeros instead of past its end.
    EXPECT_EQ(readDpiScale(std::span(info).first(10)).sensor, 0);
    EXPECT_EQ(read16(info, 33), 0);
}

}  // namespace
}  // namespace halvex::devices

namespace halvex::devices {
namespace {

// What a typed value stores: the highest step whose DPI is not above it. The coarse
// sensor's part is measured from the DPI of step 48 (4900 here), not from 5000.
TEST(MouseBlock, ATypedDpiStoresTheStepItShows) {
    struct Case {
        DpiScale scale;
        unsigned typed;
        unsigned step;
    };
    const DpiScale plain{1234, 50, 100, 0};
    const DpiScale coarse{kCoarseStepSensor, 100, 100, 83};
    for (const Case c : {
             Case{plain, 1675, 31}, Case{plain, 1650, 31}, Case{plain, 1649, 30},
             Case{plain, 0, 0},  // below the lowest DPI
             Case{plain, 99, 0}, Case{coarse, 4900, 48}, Case{coarse, 5099, 48},
             Case{coarse, 5100, 49},  // (5100 - 100 - 5000) / 200 + 48 would be 48
             Case{coarse, 5300, 50}, Case{coarse, 60000, 83},  // kept within the highest step
             Case{DpiScale{1234, 0, 100, 0}, 500, 0},          // no step size: no division
         }) {
        EXPECT_EQ(stepOfDpi(c.typed, c.scale), c.step)
            << "sensor " << c.scale.sensor << " typed " << c.typed;
    }
}

TEST(MouseBlock, EveryShownDpiGivesItsOwnStepBack) {
    for (const DpiScale scale :
         {DpiScale{1234, 50, 100, 200}, DpiScale{kCoarseStepSensor, 100, 100, 83},
          DpiScale{kCoarseStepSensor, 50, 400, 120}}) {
        for (unsigned step = 0; step <= scale.highestStep; ++step) {
            ASSERT_EQ(stepOfDpi(dpiOfStep(step, scale), scale), step)
                << "sensor " << scale.sensor << " step size " << int{scale.stepSize};
        }
    }
}

TEST(MouseBlock, BuildKeepsWhatTheValuesDoNotCover) {
    MouseBlock last{};
    for (size_t i = 0; i < last.size(); ++i) {
        last[i] = static_cast<uint8_t>(0x80 + i);
    }
    MouseBlockValues v;
    v.mode = 13;  // past the mouse's modes: mode 0's code
    v.speed = 1;
    v.red = 0x11;
    v.reportRate = 2;
    v.currentStage = 1;
    for (uint8_t s = 0; s < 3; ++s) {
        v.stages.push_back(
            {1, 0, static_cast<uint8_t>(10 + s), 0, static_cast<uint8_t>(10 + s), 0, s, s, s});
    }
    v.callerValue = 1;
    v.screenWidth = 2560;
    v.screenHeight = 1440;
    v.correctMinSq = 3;
    v.correctPixThresh = 9;
    const std::vector<int> codes = {5, 1, 2};
    const MouseBlock b = BuildMouseBlock(last, v, codes, 0);
    EXPECT_EQ(b[mouseblock::kActiveProfile], 0);
    EXPECT_EQ(b[mouseblock::kMode], 5);
    EXPECT_EQ(b[mouseblock::kSpeed], 3);
    EXPECT_EQ(b[mouseblock::kRed], 0x11);
    EXPECT_EQ(b[mouseblock::kCleared], 0);
    EXPECT_EQ(b[10], last[10]);  // unknown: kept
    EXPECT_EQ(b[mouseblock::kReportRate], 2);
    EXPECT_EQ(b[mouseblock::kCurrentDpiStage], 1);
    EXPECT_EQ(b[13], last[13]);
    for (size_t at = 14; at <= 40; ++at) {
        EXPECT_EQ(b[at], v.stages[(at - 14) / 9][(at - 14) % 9]) << "byte " << at;
    }
    for (size_t at = 41; at <= 58; ++at) {
        EXPECT_EQ(b[at], last[at]) << "byte " << at;
    }
    EXPECT_EQ(b[mouseblock::kCallerValue], 1);
    EXPECT_EQ(read16(b, mouseblock::kScreenWidth), 2560);
    EXPECT_EQ(read16(b, mouseblock::kScreenHeight), 1440);
    EXPECT_EQ(b[mouseblock::kCorrectMinSq], 3);
    EXPECT_EQ(b[mouseblock::kCorrectPixThresh], 9);
    EXPECT_EQ(b[66], last[66]);
    EXPECT_EQ(dpiStageOf(b, 2), v.stages[2]);
    // Modes of the list map to their codes, others pass as they are below 12.
    EXPECT_EQ(MouseModeToCode(1, codes), 1);
    EXPECT_EQ(MouseModeToCode(7, codes), 7);
    EXPECT_EQ(MouseModeToCode(12, codes), 5);
}

}  // namespace
}  // namespace halvex::devices
