// The smaller controls of the program's own: the delete mark of the image button, the
// picture part and cursor of the select button, the record indicator's pulse, the ring's
// sweep and colours, the hosted window following its control, and the list elements'
// notifications.
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include "skin_fixture.h"
#include "ui/controls/custom_buttons.h"
#include "ui/skin/resource_manager.h"

namespace halvex::test {
namespace {

using namespace ui;

// Drives the program's smaller controls with events sent straight to them, then reads back their
// rectangles, states, painted pixels and notifications. The fixture loads the shipped skin's
// resources, attaches a paint manager to a bare root widget and registers a recorder with it.
// Controls are made under that root after the manager is attached, and what they send still
// arrives at the recorder. Counts run since the last clear, so tests that repeat a case clear the
// recorder before each round.
class CustomButtonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& resources = CResourceManager::GetInstance();
        // The resource manager is shared by the whole process, so what an earlier test left is
        // dropped first. The path comes next, because res.xml is given by its bare name.
        resources.Release();
        resources.SetResourcePath(QStringLiteral(HALVEX_DATA_DIR "/skin"));
        ASSERT_TRUE(resources.LoadResource(QStringLiteral("res.xml")));
        root_.resize(400, 300);
        manager_.AttachDialog(&root_);
        manager_.AddNotifier(&recorder_);
    }
    void TearDown() override {
        // The recorder is declared after the manager and so is destroyed before it; it is taken
        // off the manager while both still exist.
        manager_.RemoveNotifier(&recorder_);
        CResourceManager::GetInstance().Release();
    }

    // Delivers the event at once and to this widget alone, without looking up what lies under the
    // point. That allows a position outside the target, as a release has after the mouse was
    // dragged away.
    static void mouse(QWidget* target, QEvent::Type type, QPoint at) {
        // Qt reports the buttons held after the event, so a release carries none although the left
        // button caused it.
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }
    static void clickAt(QWidget* target, QPoint at) {
        mouse(target, QEvent::MouseButtonPress, at);
        mouse(target, QEvent::MouseButtonRelease, at);
    }
    size_t seen(const char* type) const {
        return recorder_.ofType(QString::fromLatin1(type)).size();
    }

    CPaintManagerUI manager_;
    QWidget root_;
    Recorder recorder_;
};

TEST_F(CustomButtonsTest, TheDeleteMarkSendsHandDeleteOnlyWhileDeletingIsAllowed) {
    auto* button = new CHandImgButtonUI(&root_);
    button->setObjectName(QStringLiteral("macro_image"));
    button->setGeometry(0, 0, 120, 100);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });

    struct Case {
        int dpi;
        QRect mark;  // 20 x 20, 30 and 29 units in from the right and bottom edges
    };
    // The mark scales with the DPI but the button stays 120 x 100. At 96 it starts at 120 - 30 =
    // 90 and 100 - 29 = 71. At 192 the distances double, giving 120 - 60 = 60 and 100 - 58 = 42,
    // with sides of 40.
    for (const Case& row : {Case{96, {90, 71, 20, 20}}, Case{192, {60, 42, 40, 40}}}) {
        SCOPED_TRACE(row.dpi);
        manager_.SetDPI(row.dpi);
        EXPECT_EQ(button->deleteRect(), row.mark);
        recorder_.clear();
        clicks = 0;
        clickAt(button, row.mark.center());
        EXPECT_EQ(seen(CHandImgButtonUI::kDeleteNotify), 1u);
        EXPECT_EQ(clicks, 0);
        // This point lies outside the mark at both scales, so it is a normal click and the delete
        // count stays where it was.
        clickAt(button, QPoint(5, 5));
        EXPECT_EQ(clicks, 1);
        EXPECT_EQ(seen(CHandImgButtonUI::kDeleteNotify), 1u);
    }
    manager_.SetDPI(96);
    recorder_.clear();
    clicks = 0;
    button->setDeleteAllowed(false);
    // The mark's rectangle is still reported while deleting is off, but a click there now counts
    // as a click on the button.
    clickAt(button, button->deleteRect().center());
    EXPECT_EQ(seen(CHandImgButtonUI::kDeleteNotify), 0u);
    EXPECT_EQ(clicks, 1);

    // A press that ends outside the button is no click; a double click presses too.
    mouse(button, QEvent::MouseButtonPress, QPoint(5, 5));
    EXPECT_TRUE(button->isDown());
    mouse(button, QEvent::MouseButtonRelease, QPoint(300, 300));
    EXPECT_FALSE(button->isDown());
    EXPECT_EQ(clicks, 1);
    mouse(button, QEvent::MouseButtonDblClick, QPoint(5, 5));
    EXPECT_TRUE(button->isDown());
}

TEST_F(CustomButtonsTest, EnteringAndLeavingSendMsEnterAndMsLeave) {
    auto* withMark = new CHandImgButtonUI(&root_);
    auto* select = new CHandImgSelectButtonUI(&root_);
    // The casts give the braced list one element type; it could not be deduced from two different
    // pointer types.
    for (QWidget* control : {static_cast<QWidget*>(withMark), static_cast<QWidget*>(select)}) {
        recorder_.clear();
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(control, &enter);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(control, &leave);
        // Exactly two, so neither event may send anything besides its own notification.
        ASSERT_EQ(recorder_.seen.size(), 2u);
        EXPECT_EQ(recorder_.seen[0].type, QStringLiteral("msenter"));
        EXPECT_EQ(recorder_.seen[1].type, QStringLiteral("msleave"));
    }
}

TEST_F(CustomButtonsTest, TheSelectButtonDrawsThePartOfItsPictureThatFitsAndTakesItsCursor) {
    auto* button = new CHandImgSelectButtonUI(&root_);
    // Without a picture there is no source part, and the rectangle is null.
    EXPECT_EQ(button->sourceRect(), QRect());
    button->setProperty("handimage", QStringLiteral("common/skin/ember.png"));
    // The size is read from the file, so the expectations below hold for a picture of other
    // dimensions too.
    const QSize picture = QPixmap(QStringLiteral("skin:common/skin/ember.png")).size();
    ASSERT_FALSE(picture.isEmpty());
    button->resize(picture.width() / 2, picture.height() * 2);
    // Each side takes the smaller of button and picture, starting at the top left. With a picture
    // of 100 x 40 the button would be 50 x 80 and the part 50 x 40. A button larger both ways
    // takes the whole picture.
    EXPECT_EQ(button->sourceRect(), QRect(0, 0, picture.width() / 2, picture.height()));
    button->resize(picture * 2);
    EXPECT_EQ(button->sourceRect(), QRect(QPoint(0, 0), picture));

    struct Case {
        const char* name;
        Qt::CursorShape shape;
    };
    // One name is in capitals and the others in small letters; both spellings must be accepted.
    for (const Case& row : {Case{"hand", Qt::PointingHandCursor}, Case{"IBEAM", Qt::IBeamCursor},
                            Case{"sizewe", Qt::SizeHorCursor}, Case{"no", Qt::ForbiddenCursor}}) {
        button->setCursorName(QString::fromLatin1(row.name));
        EXPECT_EQ(button->cursor().shape(), row.shape) << row.name;
    }
    button->setCursorName(QStringLiteral("pointer"));  // no such name: the default cursor
    EXPECT_EQ(button->cursor().shape(), Qt::ArrowCursor);
    // The arrow alone would not prove this: the attribute shows that the button's own cursor was
    // removed, not replaced by an arrow.
    EXPECT_FALSE(button->testAttribute(Qt::WA_SetCursor));
}

TEST_F(CustomButtonsTest, TheRecordIndicatorPulsesBetweenEightyAndFullWhileRecording) {
    // Made on the stack although it has a parent. It is destroyed at the end of the test and
    // leaves the parent's children then, so root_ does not delete it again.
    CRedioMacroButtonUI button(&root_);
    EXPECT_FALSE(button.isRecording());
    std::vector<int> fades;
    for (int i = 0; i < 20; ++i) {
        // Stepping by hand needs no timer. Each step moves by 20 and is held at the ends: 95 would
        // fall to 75 and stops at 80, 240 would rise to 260 and stops at 255.
        button.step();
        fades.push_back(button.fade());
    }
    // Down from full to 80, up past 254 (held at 255), down again.
    const std::vector<int> expected = {235, 215, 195, 175, 155, 135, 115, 95,  80,  100,
                                       120, 140, 160, 180, 200, 220, 240, 255, 235, 215};
    EXPECT_EQ(fades, expected);

    button.setRecording(true);
    EXPECT_TRUE(button.isRecording());
    const int before = button.fade();
    QTest::qWait(3 * CRedioMacroButtonUI::kIntervalMs);
    // The fade stood at 215 on its way down. That value returns only after a full cycle of 18
    // steps, so a few timer ticks cannot bring it back by chance.
    EXPECT_NE(button.fade(), before);
    button.setRecording(false);
    EXPECT_FALSE(button.isRecording());
    const int stopped = button.fade();
    QTest::qWait(3 * CRedioMacroButtonUI::kIntervalMs);
    EXPECT_EQ(button.fade(), stopped);
}

TEST_F(CustomButtonsTest, TheRingSweepsItsShareOfTheRangeFromTwelveOClock) {
    CCircleProgressUI ring(&root_);
    ring.resize(60, 60);
    ring.setProperty("bkcolor", QStringLiteral("#000080"));
    ring.setProperty(CCircleProgressUI::kForeColor, QStringLiteral("#ff0000"));
    struct Case {
        int min, max, value;
        double sweep;
    };
    // The sweep is the value's share of the range times 360: for 50 to 150 and value 100 that is
    // 50 / 100, or 180 degrees. An empty range gives 0 instead of a division by zero.
    for (const Case& row : {Case{0, 100, 25, 90.0}, Case{0, 100, 100, 360.0},
                            Case{50, 150, 100, 180.0}, Case{0, 0, 0, 0.0}}) {
        ring.setRange(row.min, row.max);
        ring.setValue(row.value);
        EXPECT_DOUBLE_EQ(ring.sweepDegrees(), row.sweep) << row.value;
    }
    ring.setRange(0, 100);
    ring.setValue(25);
    const QImage image = ring.grab().toImage();
    // The value's quarter runs clockwise from twelve o'clock; the rest is track; the middle
    // is white.
    EXPECT_EQ(image.pixelColor(40, 5), QColor(255, 0, 0)) << "upper right";
    // Both points lie 10 pixels to the side of the centre line and 25 above the centre, about 22
    // degrees from twelve o'clock. Only the right one falls within the 90 degrees of value 25.
    EXPECT_EQ(image.pixelColor(20, 5), QColor(0, 0, 128)) << "upper left";
    EXPECT_EQ(image.pixelColor(30, 30), QColor(Qt::white)) << "middle";
}

TEST_F(CustomButtonsTest, TheHostedWindowShowsHidesAndMovesWithItsControl) {
    // A child counts as visible only while its parents are shown, so the root comes first.
    root_.show();
    auto* host = new CWndUI(&root_);
    host->setGeometry(10, 20, 100, 50);
    host->show();
    QWidget inner(&root_);
    host->attach(&inner);
    // The inner widget is a sibling of its host under the same root, so the host's geometry
    // applies to it unchanged.
    EXPECT_EQ(inner.geometry(), QRect(10, 20, 100, 50));
    host->move(40, 60);
    host->resize(80, 30);
    EXPECT_EQ(inner.geometry(), QRect(40, 60, 80, 30));
    host->hide();
    EXPECT_FALSE(inner.isVisible());
    host->show();
    EXPECT_TRUE(inner.isVisible());

    QWidget separate;  // a window of its own goes over the control on the screen
    host->attach(&separate);
    // A top-level window is placed in screen coordinates, so the host's corner has to be mapped
    // before comparing.
    EXPECT_EQ(separate.geometry().topLeft(), host->mapToGlobal(QPoint(0, 0)));
    EXPECT_TRUE(separate.isVisible());
    host->hide();
    EXPECT_FALSE(separate.isVisible());
}

TEST_F(CustomButtonsTest, ListElementsBuildTheirContentAndSendActivateAndMenu) {
    CComboEditContainerElementUI element(&root_);
    ASSERT_NE(element.content(), nullptr);
    EXPECT_NE(element.findChild<QLabel*>(QStringLiteral("text1")), nullptr);
    EXPECT_NE(element.findChild<QLabel*>(QStringLiteral("text2")), nullptr);
    EXPECT_NE(element.findChild<QLineEdit*>(QStringLiteral("delay_edit")), nullptr);

    auto* item = new CCloudShareListItemUI(&root_);
    mouse(item, QEvent::MouseButtonDblClick, QPoint(1, 1));
    QTest::keyClick(item, Qt::Key_Return);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(1, 1), item->mapToGlobal(QPoint(1, 1)));
    QCoreApplication::sendEvent(item, &menu);
    // The double click and the Return key each send one.
    EXPECT_EQ(seen("itemactivate"), 2u);
    EXPECT_EQ(seen("menu"), 1u);
}

}  // namespace
}  // namespace halvex::test
