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
