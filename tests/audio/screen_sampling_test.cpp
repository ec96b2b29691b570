// Screen sampling arithmetic: which pixels are sampled and the integer statistics. The
// expected values were worked out by hand and with a few lines of Python that walk the
// bitmap as the sampling defines it (not with this code).
#include <gtest/gtest.h>

#include <vector>

#include "audio/screen_sampling.h"

namespace halvex::audio {
namespace {

TEST(ScreenSamplingTest, GeometryOfAFullHdMonitor) {
    const ScreenGeometry g = screenGeometry(1920, 1080);
    EXPECT_EQ(g.sx, 96);
    EXPECT_EQ(g.sy, 54);
    EXPECT_EQ(g.mx, 192);
    EXPECT_EQ(g.my, 108);
    EXPECT_EQ(g.sampledWidth, 1152);
    EXPECT_EQ(g.sampledHeight, 648);
    EXPECT_EQ(g.stride, 5184);
    EXPECT_EQ(samplePoints(g).size(), 144u);
}

TEST(ScreenSamplingTest, SamplesWalkTheBitmapBackwardsAndMissTheCopyLeftOfIt) {
    const auto points = samplePoints(screenGeometry(1920, 1080));
    ASSERT_EQ(points.size(), 144u);
    // Index 746495: memory row 388 from the bottom (bitmap y 691), x 1535; the copy sits
    // 384 right and 216 down, so the screen pixel is (1151, 475).
    EXPECT_FALSE(points[0].black);
    EXPECT_EQ(points[0].x, 1151);
    EXPECT_EQ(points[0].y, 475);
    // Index 741311: x 191, left of the copy: black.
    EXPECT_TRUE(points[1].black);
    // Index 736127: row 383, x 767: screen (383, 480).
    EXPECT_EQ(points[2].x, 383);
    EXPECT_EQ(points[2].y, 480);
    int black = 0;
    for (const SamplePoint& p : points) {
        black += p.black ? 1 : 0;
    }
    EXPECT_EQ(black, 29);
    // The samples that show the screen lie within this part of it.
    const SampleArea area = sampleArea(points);
    for (const SamplePoint& p : points) {
        if (!p.black) {
            EXPECT_GE(p.x, area.x);
            EXPECT_GE(p.y, area.y);
            EXPECT_LT(p.x, area.x + area.width);
            EXPECT_LT(p.y, area.y + area.height);
        }
    }
    EXPECT_LT(area.width * area.height, 1920 * 1080 / 2);
}

TEST(ScreenSamplingTest, MonitorsTooSmallForAStrideHaveNoSamples) {
    EXPECT_TRUE(samplePoints(screenGeometry(19, 1080)).empty());
    EXPECT_TRUE(samplePoints(screenGeometry(0, 0)).empty());
    EXPECT_TRUE(sampleArea({}).empty());
}

ScreenColour statisticsOf(const std::vector<uint32_t>& pixels) {
    ScreenStatistics s(pixels.size());
    for (const uint32_t p : pixels) {
        s.add(p);
    }
    return s.result();
}

TEST(ScreenSamplingTest, MeansAndDeviationsInIntegers) {
    struct Case {
        const char* name;
        std::vector<uint32_t> pixels;
        ScreenColour expected;
    };
    const Case cases[] = {
        {"none", {}, {0, 0, 0, 0, 0, 0}},
        {"one", {0x00804020}, {0x80, 0x40, 0x20, 0, 0, 0}},
        // Red 10, 20, 30: mean 20, sqrt(200 / 2) = 10.
        {"spread", {0x000A0000, 0x00140000, 0x001E0000}, {20, 0, 0, 10, 0, 0}},
        // Blue 0, 0, 255: mean 85, sqrt((85^2 + 85^2 + 170^2) / 2) = sqrt(21675) = 147.2.
        {"one lit", {0, 0, 0x000000FF}, {0, 0, 85, 0, 0, 147}},
        // The top byte is not a channel.
        {"alpha", {0xFF000000, 0xFF000000}, {0, 0, 0, 0, 0, 0}},
        // Integer mean first: green 1, 2 gives mean 1, squares 0 + 1, sqrt(1 / 1) = 1.
        {"truncated mean", {0x00000100, 0x00000200}, {0, 1, 0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(statisticsOf(c.pixels), c.expected) << c.name;
    }
}

TEST(ScreenSamplingTest, AGreyScreenCountsItsBlackSamples) {
    // 29 of the 144 samples fall left of the copy: means 128 x 115 / 144 = 102, deviation
    // 51, not the 128 and 0 a uniform screen would suggest.
    const auto points = samplePoints(screenGeometry(1920, 1080));
    ScreenStatistics s(points.size());
    for (const SamplePoint& p : points) {
        s.add(p.black ? 0 : 0x00808080);
    }
    EXPECT_EQ(s.result(), (ScreenColour{102, 102, 102, 51, 51, 51}));
}

}  // namespace
}  // namespace halvex::audio
