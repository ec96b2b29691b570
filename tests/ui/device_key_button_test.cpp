// Key buttons of a device picture: notifications, the light colour the device sets on every
// frame, and the overlay images of the skin.
#include <QDir>
#include <QImage>
#include <QPalette>
#include <QTest>
#include <QTextLayout>

#include "skin_fixture.h"
#include "support/temp_dir.h"
#include "ui/controls/device_key_button.h"

namespace halvex::test {
namespace {

using ui::CDeviceKeyButtonUI;

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    // One change may lead to more than one paint, so the count is compared with zero or with at
    // least one.
    int paints = 0;

protected:
    // Returning false passes the event on, so the widget still paints while it is being counted.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

// Holds two buttons of one class under a dark root: a key with a cap, and a glow that becomes one
// through its keystyle property. No skin folder is set here; the image test sets its own. Colours
// are read by rendering a button on demand, so only the tests about mouse clicks and repaints show
// the window.
class DeviceKeyButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_.resize(200, 100);
        // Light shows against the dark plate of a device picture.
        QPalette dark = root_.palette();
        dark.setColor(QPalette::Window, Qt::black);
        root_.setPalette(dark);
        key_ = new CDeviceKeyButtonUI(&root_);
        key_->setObjectName(QStringLiteral("key_5"));
        key_->setText(QStringLiteral("Esc"));
        key_->setGeometry(10, 10, 40, 40);
        glow_ = new CDeviceKeyButtonUI(&root_);
        glow_->setObjectName(QStringLiteral("light_5"));
        glow_->setProperty("keystyle", QStringLiteral("glow"));
        glow_->setGeometry(100, 10, 46, 46);
        manager_.AttachDialog(&root_);
        manager_.AddNotifier(&recorder_);
    }
    // The recorder is destroyed before the manager, being declared later, so it is taken off
    // first.
    void TearDown() override { manager_.RemoveNotifier(&recorder_); }

    // Rendering happens during the call, whether or not the widget is shown, so the pixel reflects
    // the state set just before and no event loop has to run.
    static QColor pixel(QWidget* widget, QPoint at) {
        return widget->grab().toImage().pixelColor(at);
    }

    ui::CPaintManagerUI manager_;
    QWidget root_;
    CDeviceKeyButtonUI* key_ = nullptr;
    CDeviceKeyButtonUI* glow_ = nullptr;
    Recorder recorder_;
};

TEST_F(DeviceKeyButtonTest, IsKnownAsADeviceKeyButton) {
    EXPECT_TRUE(CDeviceKeyButtonUI::isDeviceKeyButton(key_));
    EXPECT_FALSE(CDeviceKeyButtonUI::isDeviceKeyButton(&root_));
    EXPECT_EQ(key_->property("skinClass").toString(), QStringLiteral("DeviceKeyButton"));
    EXPECT_TRUE(glow_->isGlowOnly());
    EXPECT_FALSE(key_->isGlowOnly());
}

TEST_F(DeviceKeyButtonTest, ClicksAndDoubleClicksWhileEnabledOnly) {
    root_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root_));
    QTest::mouseClick(key_, Qt::LeftButton);
    // The whole record is compared, so the sender's name and both numbers have to match as well,
    // and there may be only one click.
    EXPECT_EQ(recorder_.ofType(QStringLiteral("click")),
              (std::vector<Seen>{{QStringLiteral("click"), QStringLiteral("key_5"), 0, 0}}));
    EXPECT_TRUE(recorder_.ofType(QStringLiteral("dbclick")).empty());

    recorder_.clear();
    // A simulated double click is made of presses and releases too, so other notifications may
    // come along; only the double click's own are compared.
    QTest::mouseDClick(key_, Qt::LeftButton);
    EXPECT_EQ(recorder_.ofType(QStringLiteral("dbclick")),
              (std::vector<Seen>{{QStringLiteral("dbclick"), QStringLiteral("key_5"), 0, 0}}));

    recorder_.clear();
    key_->setEnabled(false);
    QTest::mouseClick(key_, Qt::LeftButton);
    QTest::mouseDClick(key_, Qt::LeftButton);
    // Here nothing is filtered: a disabled key may send no notification of whatever type.
    EXPECT_TRUE(recorder_.seen.empty());
}

TEST_F(DeviceKeyButtonTest, LightColourIsStoredAndScaledByItsFactor) {
    EXPECT_EQ(key_->lightColour(), CDeviceKeyButtonUI::LightColour{});
    key_->setLightColour(200, 100, 50, 128);
    EXPECT_EQ(key_->lightColour(), (CDeviceKeyButtonUI::LightColour{200, 100, 50, 128}));
    // Each part is multiplied by the factor over 255: 200 * 128 / 255 is about 100.4 and gives
    // 100, and 50 becomes 25. The stored colour above keeps the unscaled values, so nothing is
    // lost when the factor changes.
    EXPECT_EQ(key_->shownLightColour(), QColor(100, 50, 25));
    key_->setLightColour(255, 0, 0, 255);
    EXPECT_EQ(key_->shownLightColour(), QColor(255, 0, 0));
    key_->setLightColour(255, 255, 255, 0);
    EXPECT_EQ(key_->shownLightColour(), QColor(0, 0, 0));
}

TEST_F(DeviceKeyButtonTest, LightColourShowsInTheGlowAndAroundTheCap) {
    // Where each style shows its light: the glow's rim, the side of a cap below its face.
    const struct {
        CDeviceKeyButtonUI* key;
        QPoint at;
    } cases[] = {{glow_, {1, 23}}, {glow_, {23, 23}}, {key_, {20, 38}}};
    for (const auto& c : cases) {
        // Black at full factor gives the reference for this very spot, since the unlit pixel
        // differs between the styles.
        c.key->setLightColour(0, 0, 0, 255);
        const QColor dark = pixel(c.key, c.at);
        c.key->setLightColour(255, 0, 0, 255);
        const QColor red = pixel(c.key, c.at);
        EXPECT_NE(dark, red) << c.key->objectName().toStdString() << " " << c.at.x();
        // The margin of 40 asks for a clearly visible red, not a difference of a shade or two.
        EXPECT_GT(red.red(), dark.red() + 40) << c.key->objectName().toStdString();
        EXPECT_GT(red.red(), red.green() + 40) << c.key->objectName().toStdString();

        // A factor of 0 is as dark as black.
        c.key->setLightColour(255, 0, 0, 0);
        EXPECT_EQ(pixel(c.key, c.at), dark) << c.key->objectName().toStdString();
    }
}

TEST_F(DeviceKeyButtonTest, OnlyAChangedLightColourRepaints) {
    root_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root_));
    key_->setLightColour(10, 20, 30, 255);
    // Paints still due from showing the window and from the first colour are worked off before
    // counting starts; they would otherwise be counted against the frames below.
    QCoreApplication::processEvents();
    PaintCounter counter;
    key_->installEventFilter(&counter);

    for (int frame = 0; frame < 5; ++frame) {
        key_->setLightColour(10, 20, 30, 255);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(counter.paints, 0);

    // Only the factor differs, and by one, so all four values have to take part in the comparison
    // that decides about a repaint.
    key_->setLightColour(10, 20, 30, 254);
    QCoreApplication::processEvents();
    EXPECT_GE(counter.paints, 1);
    // The counter is local while the key lives on until the fixture goes, so the filter is taken
    // off first.
    key_->removeEventFilter(&counter);
}

TEST_F(DeviceKeyButtonTest, LegendsBreakBetweenWordsOnly) {
    struct Legend {
        const char* text;
        QSize key;
        int lines;  // at most, as drawn
    };
    const Legend legends[] = {
        {"计算器", {34, 32}, 1},    {"音量-", {34, 32}, 1},     {"音量+", {34, 32}, 1},
        {"Caps Lock", {56, 32}, 2}, {"Num Enter", {34, 68}, 2}, {"Esc", {34, 32}, 1},
        {"PrtSc", {34, 32}, 1},
    };
    for (const Legend& l : legends) {
        const QString text = QString::fromUtf8(l.text);
        SCOPED_TRACE(l.text);
        key_->setText(text);
        key_->resize(l.key);
        QFont font = key_->font();
        font.setPixelSize(key_->legendPixelSize());
        // Laid out as the cap draws it: the area's width, breaking at word boundaries.
        QTextLayout layout(text, font);
        QTextOption option(Qt::AlignHCenter);
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QStringList lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(key_->legendArea().width());
            lines << text.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        EXPECT_LE(lines.size(), l.lines) << lines.join(QLatin1Char('|')).toStdString();
        // Put together at the breaks with spaces, the lines give the words back unbroken.
        EXPECT_EQ(lines.join(QLatin1Char(' ')).toStdString(), text.simplified().toStdString());
    }
}

TEST_F(DeviceKeyButtonTest, SkinImagesAreDrawnWhileTheirFlagsAreOn) {
    testing::TempDir dir;
    const QDir skin(QString::fromStdString(dir.path().string()));
    const auto solid = [&](const char* name, QColor colour) {
        // The images are 8 x 8 but are sampled at (20, 20) of a 40 x 40 key. One drawn at its own
        // size in the top left corner would not reach that point.
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(skin.filePath(QString::fromLatin1(name))));
    };
    solid("light.png", QColor(0, 255, 0));
    solid("set.png", QColor(0, 0, 255));
    solid("unset.png", QColor(255, 255, 0));
    auto& resources = ui::CResourceManager::GetInstance();
    resources.SetResourcePath(skin.path());
    key_->setProperty("lightimage", QStringLiteral("light.png"));
    key_->setProperty("keysetimage", QStringLiteral("set.png"));
    key_->setProperty("keyunsetimage", QStringLiteral("unset.png"));
    const QPoint centre(20, 20);
    // All three images are named but their flags are off, so this is also the look to which the
    // key has to return each time a flag is cleared.
    const QColor plain = pixel(key_, centre);

    key_->setLightOverlay(true);
    EXPECT_EQ(pixel(key_, centre), QColor(0, 255, 0));
    key_->setLightFade(128, 200);
    const QColor faded = pixel(key_, centre);
    // With the fade the overlay lets the key show through: greener than the bare key, yet well
    // below the full 255.
    EXPECT_GT(faded.green(), plain.green());
    EXPECT_LT(faded.green(), 200);
    key_->setLightOverlay(false);
    EXPECT_EQ(pixel(key_, centre), plain);

    // The set mark lies over the unset mark when both are on.
    key_->setKeyUnset(true);
    EXPECT_EQ(pixel(key_, centre), QColor(255, 255, 0));
    // The unset flag is still on here, which is what makes the drawing order visible.
    key_->setKeySet(true);
    EXPECT_EQ(pixel(key_, centre), QColor(0, 0, 255));
    key_->setKeySet(false);
    key_->setKeyUnset(false);
    EXPECT_EQ(pixel(key_, centre), plain);

    // A name that would leave the skin folder draws nothing.
    key_->setProperty("keysetimage", QStringLiteral("../set.png"));
    key_->setKeySet(true);
    EXPECT_EQ(pixel(key_, centre), plain);
    // The resource manager outlives the temporary folder, so it is released while the folder still
    // exists.
    resources.Release();
}

}  // namespace
}  // namespace halvex::test
