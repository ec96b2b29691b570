// The rubber band of a device picture: which keys it selects and what it tells the window.
#include <QMouseEvent>
#include <QTest>
#include <map>
#include <set>

#include "skin_fixture.h"
#include "ui/controls/device_key_button.h"
#include "ui/controls/select_panel.h"

namespace halvex::test {
namespace {

using ui::CDeviceKeyButtonUI;
using ui::CSelectPanelUI;

// Mouse events go straight to the panel, and the result is read back as the names of the selected
// keys and as the notifications kept by recorder_. recorder_ is declared after manager_ and so is
// destroyed before it, which is why TearDown takes it out of the manager first. root_ owns the
// panel, and the panel owns the keys.
class SelectPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        panel_ = new CSelectPanelUI(&root_);
        panel_->setObjectName(QStringLiteral("SelectPanel"));
        panel_->setGeometry(0, 0, 300, 120);
        // Three caps in a row with their lights behind, and a child that is no key.
        const struct {
            int id;
            QRect cap;
        } keys[] = {{1, {10, 10, 30, 30}}, {2, {50, 10, 30, 30}}, {3, {200, 10, 30, 30}}};
        for (const auto& k : keys) {
            auto* light = new CDeviceKeyButtonUI(panel_);
            light->setObjectName(QStringLiteral("light_%1").arg(k.id));
            light->setProperty("keystyle", QStringLiteral("glow"));
            // The light reaches 3 pixels past its cap on every side: cap 1 covers x 10 to 39, its
            // light x 7 to 42. A band can therefore touch a light and miss the cap.
            light->setGeometry(k.cap.adjusted(-3, -3, 3, 3));
            auto* cap = new CDeviceKeyButtonUI(panel_);
            cap->setObjectName(QStringLiteral("key_%1").arg(k.id));
            cap->setGeometry(k.cap);
        }
        other_ = new QWidget(panel_);
        other_->setGeometry(100, 60, 20, 20);
        manager_.AttachDialog(&root_);
        manager_.AddNotifier(&recorder_);
    }
    void TearDown() override { manager_.RemoveNotifier(&recorder_); }

    // sendEvent delivers at once and to the panel itself, even where a cap lies under the point,
    // so callers can check the result on the next line. The last argument is the state after the
    // event: releasing the only button held passes NoButton.
    void send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), QPointF(panel_->mapToGlobal(at)), button, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(panel_, &event);
    }
    void drag(QPoint from, QPoint to) {
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    std::set<QString> selected() const {
        std::set<QString> names;
        for (auto* key : panel_->findChildren<CDeviceKeyButtonUI*>()) {
            if (key->isKeySelected()) {
                names.insert(key->objectName());
            }
        }
        return names;
    }
    size_t selectEnds() const {
        return recorder_.ofType(QStringLiteral("click_select_end")).size();
    }

    ui::CPaintManagerUI manager_;
    QWidget root_;
    CSelectPanelUI* panel_ = nullptr;
    QWidget* other_ = nullptr;
    Recorder recorder_;
};

TEST_F(SelectPanelTest, IsKnownAsASelectPanel) {
    EXPECT_TRUE(CSelectPanelUI::isSelectPanel(panel_));
    EXPECT_FALSE(CSelectPanelUI::isSelectPanel(other_));
    EXPECT_EQ(panel_->property("skinClass").toString(), QStringLiteral("SelectPanel"));
}

TEST_F(SelectPanelTest, EachBandSelectsExactlyTheKeysItTouches) {
    using Names = std::set<QString>;
    // All cases run on the same panel, so each later one also shows that the choice before it is
    // gone. The rim case covers x 5 to 8: light 1 starts at 7, cap 1 only at 10. The horizontal
    // band has the same y at both ends and must still hit light 2 (x 47 to 82), while light 1 ends
    // at 42, before the band starts.
    const struct {
        const char* what;
        QPoint from;
        QPoint to;
        Names expected;
    } cases[] = {
        {"two keys", {5, 5}, {60, 45}, {"key_1", "light_1", "key_2", "light_2"}},
        {"the same two dragged the other way",
         {60, 45},
         {5, 5},
         {"key_1", "light_1", "key_2", "light_2"}},
        {"one key replaces the last choice", {190, 30}, {210, 110}, {"key_3", "light_3"}},
        {"only the light's rim", {5, 5}, {8, 100}, {"light_1"}},
        {"nothing but the plain child", {95, 55}, {290, 110}, {}},
        {"a horizontal line through a key", {45, 25}, {90, 25}, {"key_2", "light_2"}},
    };
    size_t ends = 0;
    for (const auto& c : cases) {
        drag(c.from, c.to);
        EXPECT_EQ(selected(), c.expected) << c.what;
        // One notification per drag, also for the band that selects nothing. The recorder is not
        // cleared in between, so the count runs up to 6.
        EXPECT_EQ(selectEnds(), ++ends) << c.what;
        EXPECT_FALSE(panel_->isSelecting()) << c.what;
    }
    const auto end = recorder_.ofType(QStringLiteral("click_select_end")).back();
    EXPECT_EQ(end.sender, QStringLiteral("SelectPanel"));
}

TEST_F(SelectPanelTest, APressWithoutADragChangesNothingAndSendsNothing) {
    drag({5, 5}, {60, 45});
    // Drops the notification of the drag above, so that the empty recorder below speaks for the
    // click alone.
    recorder_.clear();
    send(QEvent::MouseButtonPress, {150, 100}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {150, 100}, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(recorder_.seen.empty());
    EXPECT_EQ(selected(), (std::set<QString>{"key_1", "light_1", "key_2", "light_2"}));

    // Moving with no button down draws no band either.
    send(QEvent::MouseMove, {250, 100}, Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(panel_->isSelecting());
    // Nor does the right button.
    send(QEvent::MouseButtonPress, {150, 100}, Qt::RightButton, Qt::RightButton);
    // With the left button this path would touch keys 1 and 2 and end in a notification.
    send(QEvent::MouseMove, {5, 5}, Qt::NoButton, Qt::RightButton);
    send(QEvent::MouseButtonRelease, {5, 5}, Qt::RightButton, Qt::NoButton);
    EXPECT_TRUE(recorder_.seen.empty());
}

TEST_F(SelectPanelTest, TheBandIsDrawnAboveTheKeysWhileDragging) {
    root_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root_));
    send(QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, {60, 45}, Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(panel_->isSelecting());
    EXPECT_EQ(panel_->selectionRect(), QRect(QPoint(5, 5), QPoint(60, 45)));
    // The band is the last child, so it lies over every key.
    auto* band = qobject_cast<QWidget*>(panel_->children().back());
    ASSERT_NE(band, nullptr);
    EXPECT_FALSE(CDeviceKeyButtonUI::isDeviceKeyButton(band));
    EXPECT_TRUE(band->isVisible());
    EXPECT_EQ(band->geometry(), panel_->selectionRect());
    send(QEvent::MouseButtonRelease, {60, 45}, Qt::LeftButton, Qt::NoButton);
    // The pointer taken during the drag is used again here, so the release must hide the band and
    // not delete it.
    EXPECT_FALSE(band->isVisible());
}

TEST_F(SelectPanelTest, ArrowKeysMarkTheNearestKeyAndSpaceOrEnterClicksIt) {
    // A fourth key under the second, a little to the right.
    auto* below = new CDeviceKeyButtonUI(panel_);
    below->setObjectName(QStringLiteral("key_4"));
    below->setGeometry(60, 70, 30, 30);
    root_.show();
    std::map<QString, int> clicks;
    // The lights are connected as well, so a click that reached one would turn up as an extra name
    // in the map.
    for (auto* key : panel_->findChildren<CDeviceKeyButtonUI*>()) {
        QObject::connect(key, &QPushButton::clicked,
                         [&clicks, key] { ++clicks[key->objectName()]; });
    }
    const auto marked = [this] {
        return panel_->markedKey() ? panel_->markedKey()->objectName() : QStringLiteral("none");
    };
    EXPECT_EQ(marked(), QStringLiteral("none"));
    QTest::keyClick(panel_, Qt::Key_Return);  // nothing marked: nothing clicked
    EXPECT_TRUE(clicks.empty());

    // Lights behind the caps are never marked; the top left key comes first.
    const struct {
        Qt::Key key;
        const char* then;
    } steps[] = {{Qt::Key_Right, "key_1"}, {Qt::Key_Right, "key_2"}, {Qt::Key_Right, "key_3"},
                 {Qt::Key_Right, "key_3"}, {Qt::Key_Left, "key_2"},  {Qt::Key_Down, "key_4"},
                 {Qt::Key_Down, "key_4"},  {Qt::Key_Up, "key_2"},    {Qt::Key_Left, "key_1"}};
    // With no key further on, the mark stays where it is. Left from key_3 goes to key_2 in the
    // same row, although key_4 is 10 pixels nearer across but 60 lower. Up from key_4 goes to
    // key_2, 10 pixels to the side, and not to key_1, 50 pixels to the side.
    for (const auto& step : steps) {
        QTest::keyClick(panel_, step.key);
        EXPECT_EQ(marked(), QString::fromLatin1(step.then)) << step.then;
    }
    QTest::keyClick(panel_, Qt::Key_Space);
    QTest::keyClick(panel_, Qt::Key_Right);
    // Qt::Key_Enter is the keypad key, with a code of its own beside Key_Return. The steps ended
    // on key_1, so Space clicked that one and this clicks key_2.
    QTest::keyClick(panel_, Qt::Key_Enter);
    EXPECT_EQ(clicks,
              (std::map<QString, int>{{QStringLiteral("key_1"), 1}, {QStringLiteral("key_2"), 1}}));
    EXPECT_TRUE(panel_->focusPolicy() & Qt::TabFocus);
}

}  // namespace
}  // namespace halvex::test
