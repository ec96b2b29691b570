// The device picture: it must show exactly what the keys would paint themselves (within
// rounding), while a frame of new light colours recomputes only the lit pixels.
#include <QDir>
#include <QFrame>
#include <QTest>

#include "skin_fixture.h"
#include "support/temp_dir.h"
#include "ui/controls/device_key_button.h"
#include "ui/controls/device_picture.h"

namespace halvex::test {
namespace {

using ui::CDeviceKeyButtonUI;
using ui::DevicePicture;

struct Difference {
    int most = 0;
    QPoint at;
};

// The largest difference of one channel between two pictures of the same size.
Difference compare(const QImage& a, const QImage& b) {
    Difference d;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size()) {
        d.most = 256;
        return d;
    }
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q))});
            if (most > d.most) {
                d.most = most;
                d.at = QPoint(col, row);
            }
        }
    }
    return d;
}

class DevicePictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_.resize(420, 200);
        root_.setStyleSheet(QStringLiteral("QWidget#root { background: #1b1f28; }"));
        root_.setObjectName(QStringLiteral("root"));
        // A plate like the shipped skins' own: a gradient with a rounded border, and a
        // fixed child under some of the lights.
        plate_ = new QWidget(&root_);
        plate_->setObjectName(QStringLiteral("plate"));
        plate_->setAttribute(Qt::WA_StyledBackground);
        plate_->setStyleSheet(QStringLiteral(
            "QWidget#plate { background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 "
            "#161a22, stop: 1 #0c0e13); border: 1px solid #2a303d; border-radius: 12px; }"
            "QFrame#body { background: #242936; border-radius: 20px; }"));
        plate_->setGeometry(10, 10, 400, 170);
        auto* body = new QFrame(plate_);
        body->setObjectName(QStringLiteral("body"));
        body->setGeometry(200, 20, 120, 130);
        // Keyboard keys: a light behind each cap, neighbours' glows overlapping by two
        // pixels; a pair of rows, a wide key, lights on the fixed child.
        const struct {
            int id;
            QRect cap;
            const char* text;
        } keys[] = {{0, {14, 12, 32, 32}, "Esc"},        {1, {50, 12, 32, 32}, "F1"},
                    {2, {86, 12, 32, 32}, "Caps\nLock"}, {3, {14, 48, 68, 32}, "Shift"},
                    {4, {86, 48, 32, 32}, "A"},          {5, {122, 48, 32, 32}, ""}};
        for (const auto& k : keys) {
            auto* light = new CDeviceKeyButtonUI(plate_);
            light->setObjectName(QStringLiteral("light_%1").arg(k.id));
            light->setProperty("keystyle", QStringLiteral("glow"));
            light->setGeometry(k.cap.adjusted(-3, -3, 3, 3));
            lights_.push_back(light);
            auto* cap = new CDeviceKeyButtonUI(plate_);
            cap->setObjectName(QStringLiteral("key_%1").arg(k.id));
            cap->setText(QString::fromLatin1(k.text));
            cap->setGeometry(k.cap);
            caps_.push_back(cap);
        }
        for (int i = 0; i < 4; ++i) {
            auto* led = new CDeviceKeyButtonUI(plate_);
            led->setObjectName(QStringLiteral("light_%1").arg(10 + i));
            led->setProperty("keystyle", QStringLiteral("glow"));
            led->setGeometry(194 + (i % 2) * 120, 30 + (i / 2) * 60, 12, 26);
            lights_.push_back(led);
        }
        picture_ = new DevicePicture(plate_);
        root_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&root_));
    }

    void light(const std::vector<QColor>& colours, uint8_t factor = 255) {
        for (size_t i = 0; i < lights_.size(); ++i) {
            const QColor& c = colours[i % colours.size()];
            lights_[i]->setLightColour(static_cast<uint8_t>(c.red()),
                                       static_cast<uint8_t>(c.green()),
                                       static_cast<uint8_t>(c.blue()), factor);
        }
    }

    // What the keys paint themselves, with no picture over them.
    QImage painted() {
        picture_->hide();
        const QImage image = root_.grab(plate_->geometry()).toImage();
        picture_->show();
        return image;
    }

    // What the picture shows on screen once the window has drawn the last changes.
    QImage shown() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return picture_->frame();
    }

    QWidget root_;
    QWidget* plate_ = nullptr;
    std::vector<CDeviceKeyButtonUI*> lights_;
    std::vector<CDeviceKeyButtonUI*> caps_;
    DevicePicture* picture_ = nullptr;
};

TEST_F(DevicePictureTest, ShowsWhatTheKeysPaintForEveryKindOfColour) {
    const std::vector<std::vector<QColor>> frames = {
        {Qt::red, Qt::green, Qt::blue, Qt::white},
        {QColor(255, 128, 0), QColor(0, 255, 200), QColor(120, 0, 255)},
        {QColor(1, 0, 0), QColor(3, 2, 1)},                     // barely lit
        {QColor(40, 40, 40), Qt::black, QColor(250, 250, 10)},  // some dark
    };
    for (size_t f = 0; f < frames.size(); ++f) {
        light(frames[f]);
        const QImage screen = shown();
        const Difference d = compare(screen, painted());
        EXPECT_LE(d.most, 2) << "frame " << f << " at " << d.at.x() << "," << d.at.y();
    }
    // A factor dims every light the same way on both paths.
    light(frames[0], 90);
    const Difference d = compare(shown(), painted());
    EXPECT_LE(d.most, 2) << "at " << d.at.x() << "," << d.at.y();
}

TEST_F(DevicePictureTest, AFrameOfNewColoursRecomputesOnlyTheLitPixels) {
    light({Qt::red, Qt::green, Qt::blue});
    shown();
    const DevicePicture::Counters before = picture_->counters();

    // Every light changes colour but stays lit: no key is worked out again, nothing is
    // captured, and far fewer pixels than the picture holds are recomputed.
    light({Qt::yellow, Qt::cyan, Qt::magenta});
    const QImage screen = shown();
    const DevicePicture::Counters after = picture_->counters();
    EXPECT_EQ(after.frames, before.frames + 1);
    EXPECT_EQ(after.programs, before.programs);
    EXPECT_EQ(after.captures, before.captures);
    const uint64_t recomputed = after.litPixels - before.litPixels;
    EXPECT_GT(recomputed, 0u);
    EXPECT_LT(recomputed, static_cast<uint64_t>(plate_->width() * plate_->height() / 4));

    // The same colours again: nothing to draw at all.
    light({Qt::yellow, Qt::cyan, Qt::magenta});
    shown();
    EXPECT_EQ(picture_->counters().frames, after.frames);
    EXPECT_LE(compare(screen, painted()).most, 2);
}

TEST_F(DevicePictureTest, ALookThatChangesIsDrawnAgain) {
    light({Qt::red, QColor(0, 90, 255)});
    shown();
    // Each change of a cap's own look, as the key assignment and the selection make them.
    const std::vector<std::function<void()>> changes = {
        [&] { caps_[1]->setKeySelected(true); },
        [&] { caps_[2]->setKeySet(true); },
        [&] { caps_[3]->setKeyUnset(true); },
        [&] { caps_[4]->setText(QStringLiteral("Ctrl")); },
        [&] { caps_[0]->setEnabled(false); },
        [&] { caps_[5]->setLightColour(0, 200, 100, 255); },  // a lit cap
        [&] { caps_[5]->setLightColour(200, 0, 100, 255); },
        [&] { caps_[4]->setLightColour(255, 140, 0, 255); },  // a lit cap with a legend
        [&] { caps_[4]->setLightColour(20, 10, 0, 255); },
        [&] { lights_[2]->setLightColour(0, 0, 0, 255); },  // a light goes dark
        [&] { caps_[1]->hide(); },
        [&] {
            plate_->setStyleSheet(plate_->styleSheet() + "QWidget#plate { background: #303848; }");
        },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        changes[i]();
        const Difference d = compare(shown(), painted());
        EXPECT_LE(d.most, 2) << "change " << i << " at " << d.at.x() << "," << d.at.y();
    }
}

TEST_F(DevicePictureTest, KeysUnderThePictureStillTakeTheMouse) {
    // The window hands a mouse event to the widget found here.
    for (QWidget* key : {static_cast<QWidget*>(caps_[0]), static_cast<QWidget*>(lights_[6])}) {
        EXPECT_EQ(root_.childAt(key->geometry().center() + plate_->pos()), key);
    }
    EXPECT_EQ(DevicePicture::of(plate_), picture_);
    EXPECT_EQ(caps_[0]->picture(), picture_);
}

}  // namespace
}  // namespace halvex::test
