// Every control kind sends its notification type with its own name as sender, to the
// window and to every added receiver; changes the program makes quietly send nothing.
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <functional>

#include "skin_fixture.h"
#include "ui/skin/color_palette.h"
#include "ui/skin/controls.h"
#include "ui/skin/window_style.h"

namespace halvex::test {
namespace {

using ui::CPaintManagerUI;

// Builds one window with a control of each kind. Two recorders listen, the window's own and
// extra_, so a test can compare what both receive.
class NotificationTest : public SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        window_ = std::make_unique<TestWindow>(QStringLiteral("XML_CONTROLS"));
        ASSERT_TRUE(
            window_->Create(nullptr, QStringLiteral("test"), 0x90000000u, 0, 0, 0, 400, 600));
        window_->GetPaintManager().AddNotifier(&extra_);
        // Creating the window queues messages of its own, such as windowinit. They are delivered
        // here and then cleared, so each test starts with empty recorders.
        QCoreApplication::processEvents();
        window_->recorder.clear();
        extra_.clear();
    }
    void TearDown() override {
        // The manager belongs to the window, so extra_ is unregistered while the window still
        // exists.
        window_->GetPaintManager().RemoveNotifier(&extra_);
        window_.reset();
        SkinTest::TearDown();
    }
    template <typename T>
    T* find(const char* name) {
        // Reports a missing or wrongly typed control by name. EXPECT is used because ASSERT cannot
        // be used in a function that returns a value.
        auto* control = qobject_cast<T*>(window_->FindControl(QString::fromLatin1(name)));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // Sends the focus event straight to the control, so the result does not depend on whether the
    // test window is the active one.
    void focus(QWidget* control, QEvent::Type type) {
        QFocusEvent event(type, Qt::TabFocusReason);
        QApplication::sendEvent(control, &event);
    }
    std::unique_ptr<TestWindow> window_;
    Recorder extra_;
};

TEST_F(NotificationTest, UserActionsSendTheMappedTypes) {
    // The expected entries hold type, sender and the two parameters, and they are compared in
    // order.
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<Seen> expected;
    };
    const std::vector<Case> cases = {
        {"button click",
         [&] { QTest::mouseClick(find<QPushButton>("plain_btn"), Qt::LeftButton); },
         {{"click", "plain_btn", 0, 0}}},
        {"check box click",
         [&] {
             // One click gives three messages: the new state 1 as selectchanged, then the plain
             // click, then checkclick with the state again.
             auto* check = find<QCheckBox>("remember_check");
             QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
         },
         {{"selectchanged", "remember_check", 1, 0},
          {"click", "remember_check", 0, 0},
          {"checkclick", "remember_check", 1, 0}}},
        {"option click in a group",
         [&] {
             // On the indicator: an option without text takes clicks there only.
             auto* option = find<QRadioButton>("color_option_1");
             // The group is exclusive and color_option_0 starts out selected, so it reports 0
             // before color_option_1 reports 1; the click comes last.
             QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
         },
         {{"selectchanged", "color_option_0", 0, 0},
          {"selectchanged", "color_option_1", 1, 0},
          {"click", "color_option_1", 0, 0}}},
        {"slider key step",
         [&] {
             auto* s = find<QSlider>("slider");
             s->setValue(10);  // the program's own change: nothing
             // One key step from the quietly set 10 gives 11.
             QTest::keyClick(s, Qt::Key_Right);
         },
         {{"valuechanged", "slider", 11, 0}}},
        {"slider drag",
         [&] {
             auto* s = find<QSlider>("slider");
             // While the slider is held down, each position is reported as movevaluechanged, here
             // 40 and 45. Letting go sends one valuechanged with the final 45.
             s->setSliderDown(true);
             s->setSliderPosition(40);
             s->setSliderPosition(45);
             s->setSliderDown(false);
         },
         {{"movevaluechanged", "slider", 40, 0},
          {"movevaluechanged", "slider", 45, 0},
          {"valuechanged", "slider", 45, 0}}},
        {"combo choice",
         [&] { QTest::keyClick(find<QComboBox>("combo"), Qt::Key_Down); },
         {{"itemselect", "combo", 1, 0}}},
        {"list click and activation",
         [&] {
             auto* l = find<QListWidget>("list");
             // visualItemRect() is in viewport coordinates, so the click goes to the viewport and
             // not to the list. The second parameter of itemselect is the earlier index, -1 here
             // because nothing was selected yet.
             const QRect r = l->visualItemRect(l->item(1));
             QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
             QTest::keyClick(l, Qt::Key_Return);
         },
         {{"itemselect", "list", 1, -1},
          {"itemclick", "list", 1, 0},
          {"itemactivate", "list", 1, 0}}},
        {"edit typing, return and focus",
         [&] {
             auto* e = find<QLineEdit>("name_edit");
             focus(e, QEvent::FocusIn);
             // Two typed characters give two textchanged messages, one for each key.
             QTest::keyClicks(e, "ab");
             e->setText("program");  // the program's own change: nothing
             QTest::keyClick(e, Qt::Key_Return);
             focus(e, QEvent::FocusOut);
         },
         {{"setfocus", "name_edit", 0, 0},
          {"textchanged", "name_edit", 0, 0},
          {"textchanged", "name_edit", 0, 0},
          {"return", "name_edit", 0, 0},
          {"killfocus", "name_edit", 0, 0}}},
        {"context menu request",
         [&] {
             QWidget* w = window_->FindControl(QStringLiteral("macro_action"));
             // The message carries the global position, so the expected values are mapped from the
             // same local point (2, 3).
             QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 3),
                                     w->mapToGlobal(QPoint(2, 3)));
             QApplication::sendEvent(w, &event);
         },
         {{"menu", "macro_action",
           window_->FindControl(QStringLiteral("macro_action"))->mapToGlobal(QPoint(2, 3)).x(),
           window_->FindControl(QStringLiteral("macro_action"))->mapToGlobal(QPoint(2, 3)).y()}}},
    };
    for (const auto& c : cases) {
        // The rows share one window, so control states carry over from row to row; only the
        // recorders start empty.
        window_->recorder.clear();
        extra_.clear();
        c.act();
        EXPECT_EQ(window_->recorder.seen, c.expected) << c.what;
        EXPECT_EQ(extra_.seen, c.expected) << c.what << " (added receiver)";
    }
}

TEST_F(NotificationTest, PaletteReportsThePickedColour) {
    auto* palette = find<ui::ColorPalette>("palette");
    palette->resize(120, 60);
    palette->SelectColor(Qt::blue);  // the program's own change: nothing
    EXPECT_TRUE(window_->recorder.seen.empty());
    // Near the top-left corner of the field: hue 0 at almost full saturation.
    QTest::mousePress(palette, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseRelease(palette, Qt::LeftButton, {}, QPoint(1, 1));
    // A press and a release at the same point must count as one pick, not two.
    ASSERT_EQ(window_->recorder.seen.size(), 1u);
    const Seen& pick = window_->recorder.seen[0];
    EXPECT_EQ(pick.type, QStringLiteral("colorchanged"));
    EXPECT_EQ(pick.sender, QStringLiteral("palette"));
    // The colour travels in wParam as a QRgb, alpha included, and must match what the palette
    // itself now holds.
    const QColor picked = QColor::fromRgba(static_cast<QRgb>(pick.wParam));
    EXPECT_EQ(picked.rgba(), palette->GetSelectColor().rgba());
    // The point lies one pixel inside the corner, so the values are checked against narrow limits
    // instead of exact numbers.
    EXPECT_LT(picked.hsvHueF(), 0.02);
    EXPECT_GT(picked.hsvSaturationF(), 0.95);
    EXPECT_GT(picked.valueF(), 0.99);
}

TEST_F(NotificationTest, DoubleClickOnAButtonSendsDbClickUnlessDisabled) {
    auto* button = find<QPushButton>("plain_btn");
    QTest::mouseDClick(button, Qt::LeftButton);
    // mouseDClick() also sends ordinary presses and releases, so only the dbclick messages are
    // counted here. The disabled button below must send nothing of any type.
    EXPECT_EQ(window_->recorder.ofType(QStringLiteral("dbclick")).size(), 1u);
    window_->recorder.clear();
    button->setEnabled(false);
    QTest::mouseDClick(button, Qt::LeftButton);
    EXPECT_TRUE(window_->recorder.seen.empty());
}

TEST_F(NotificationTest, WindowInitAndWindowSizeComeFromTheRoot) {
    // A fresh window is needed because SetUp() has already cleared the windowinit of window_.
    TestWindow window(QStringLiteral("XML_CONTROLS"));
    ASSERT_TRUE(window.Create(nullptr, QStringLiteral("t"), ui::style::kPopup | ui::style::kVisible,
                              0, 0, 0, 300, 300));
    QCoreApplication::processEvents();
    // The second round delivers what the first may have posted, so a repeated windowinit would
    // show up in the count.
    QCoreApplication::processEvents();
    const auto inits = window.recorder.ofType(QStringLiteral("windowinit"));
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_EQ(inits[0].sender, QStringLiteral("root"));
    window.recorder.clear();
    window.resize(500, 420);
    const auto sizes = window.recorder.ofType(QStringLiteral("windowsize"));
    ASSERT_FALSE(sizes.empty());
    // Only the last size message is compared, since a resize may report more than one; width and
    // height are its two parameters.
    EXPECT_EQ(sizes.back(), (Seen{"windowsize", "root", 500, 420}));
    EXPECT_TRUE(window.recorder.ofType(QStringLiteral("windowinit")).empty());
}

TEST_F(NotificationTest, QuietChangesSendNothingButStillMoveBoundTabs) {
    auto* tabs = find<QStackedWidget>("tabs");
    EXPECT_EQ(tabs->currentIndex(), 0);
    // The last argument turns the notification off, yet the tab bound to the option still has to
    // switch from 0 to 1.
    ui::SetSelected(find<QRadioButton>("color_option_1"), true, false);
    EXPECT_EQ(tabs->currentIndex(), 1);
    ui::SelectItem(find<QListWidget>("list"), 1, false);
    ui::SelectItem(find<QComboBox>("combo"), 2, false);
    EXPECT_TRUE(window_->recorder.seen.empty());

    // The quiet choice of 2 above was still recorded as the current item, so this message reports
    // 0 as the new index and 2 as the old one.
    ui::SelectItem(find<QComboBox>("combo"), 0, true);
    ui::SetSelected(find<QRadioButton>("color_option_0"), true);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(window_->recorder.seen,
              (std::vector<Seen>{{"itemselect", "combo", 0, 2},
                                 {"selectchanged", "color_option_1", 0, 0},
                                 {"selectchanged", "color_option_0", 1, 0}}));
}

TEST_F(NotificationTest, ReceiverRemovedWhileHandlingGetsNoMore) {
    // Removes itself from inside Notify(), while the manager is still handing out the message. The
    // manager pointer must be set before the receiver is added.
    struct SelfRemoving : ui::INotifyUI {
        CPaintManagerUI* manager = nullptr;
        int calls = 0;
        void Notify(ui::Notification&) override {
            ++calls;
            manager->RemoveNotifier(this);
        }
    } once;
    once.manager = &window_->GetPaintManager();
    window_->GetPaintManager().AddNotifier(&once);
    auto* button = find<QPushButton>("plain_btn");
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(once.calls, 1);
    // Each click sends one message, so extra_ has two: the removal must not make another receiver
    // miss any.
    EXPECT_EQ(extra_.seen.size(), 2u);
}

}  // namespace
}  // namespace halvex::test
