// The spectrum view control paints its start ramp: a white field with a black bar every
// second column, bar i reaching h - i x h / 8192 and stopping one row above the bottom.
#include <gtest/gtest.h>

#include <QImage>

#include "ui/controls/audio_record.h"
#include "ui/skin/control_factory.h"

namespace halvex::ui {
namespace {

QImage paint(int width, int height) {
    CAudioRecordUI control;
    control.resize(width, height);
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);  // anything left unpainted shows
    control.render(&image);
    return image;
}

bool black(const QImage& image, int x, int y) {
    return image.pixel(x, y) == qRgb(0, 0, 0);
}

bool white(const QImage& image, int x, int y) {
    return image.pixel(x, y) == qRgb(255, 255, 255);
}

TEST(AudioRecordTest, TheControlHoldsTheRampAndAnswersToItsClassName) {
    CAudioRecordUI control;
    EXPECT_EQ(control.values()[0], 0);
    EXPECT_EQ(control.values()[255], 255);
    EXPECT_EQ(control.values()[256], 0);
    EXPECT_EQ(control.values()[499], 0);
    EXPECT_EQ(control.property("skinClass").toString(), QStringLiteral("AudioRecord"));
}

TEST(AudioRecordTest, TheRampIsPaintedAsBarsOneRowShortOfTheBottom) {
    // 520 x 300: bar i has its top at 300 - i x 300 / 8192. Worked out by hand: i 0-54
    // give a top of 299 or 300, too low for a bar; i 55 (x 110) gives 298, a one-pixel
    // bar; i 255 (x 510) gives 291, rows 291-298.
    const QImage image = paint(520, 300);
    EXPECT_TRUE(white(image, 108, 298));  // i 54
    EXPECT_TRUE(black(image, 110, 298));  // i 55
    EXPECT_TRUE(white(image, 110, 297));
    EXPECT_TRUE(black(image, 510, 291));
    EXPECT_TRUE(black(image, 510, 298));
    EXPECT_TRUE(white(image, 510, 290));
    EXPECT_TRUE(white(image, 510, 299));  // the last row stays white
    EXPECT_TRUE(white(image, 511, 295));  // odd columns are never drawn
    EXPECT_TRUE(white(image, 512, 298));  // values from 256 on are 0
    // Every pixel: black exactly where a bar is.
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 520; ++x) {
            const int i = x / 2;
            const int value = i < 256 ? i : 0;
            const int top = 300 - value * 300 / 8192;
            const bool bar = x % 2 == 0 && y >= top && y < 299;
            ASSERT_EQ(image.pixel(x, y), bar ? qRgb(0, 0, 0) : qRgb(255, 255, 255))
                << x << ", " << y;
        }
    }
}

TEST(AudioRecordTest, ANarrowControlDrawsOnlyTheBarsThatFit) {
    // 7 pixels wide: bars at x 0, 2, 4, 6 only; at 8192 pixels high the ramp's bar i is
    // i pixels tall (minus the last row).
    const QImage image = paint(7, 8192);
    EXPECT_TRUE(black(image, 6, 8192 - 3));  // bar 3: rows 8189-8190
    EXPECT_TRUE(white(image, 6, 8192 - 4));
    EXPECT_TRUE(white(image, 0, 8191));
    EXPECT_TRUE(white(image, 0, 8190));  // bar 0 has no height
}

}  // namespace
}  // namespace halvex::ui
