// Control timers: ticks reach the control they were set for, until killed.
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

#include "skin_fixture.h"

namespace halvex::test {
namespace {

using ui::CPaintManagerUI;

// Checks that timers set through the manager tick for the right control and id, and stop when
// killed or when their control is destroyed. SetUp registers a recorder and attaches a dialog
// holding two named buttons; the tests set timers, let the event loop run and count the recorded
// "timer" notifications. The object names matter because ticks() matches on the sender's name, not
// its pointer. TearDown removes the recorder first, since members die in reverse order and
// recorder_ goes before manager_.
class TimerTest : public SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        manager_.AddNotifier(&recorder_);
        a_ = new QPushButton(&root_);  // owned by root_
        a_->setObjectName(QStringLiteral("item_a"));
        b_ = new QPushButton(&root_);
        b_->setObjectName(QStringLiteral("item_b"));
        manager_.AttachDialog(&root_);
    }
    void TearDown() override {
        manager_.RemoveNotifier(&recorder_);
        SkinTest::TearDown();
    }
    size_t ticks(const QString& sender, int id) const {
        size_t n = 0;
        for (const auto& s : recorder_.ofType(QStringLiteral("timer"))) {
            n += (s.sender == sender && s.wParam == id) ? 1 : 0;
        }
        return n;
    }
    // Gives up silently after ms, so callers repeat the condition as an expectation afterwards.
    // qWait processes events between checks, which is what lets the timers fire.
    static void waitUntil(const std::function<bool()>& done, int ms = 2000) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms) {
            QTest::qWait(5);
        }
    }

    QWidget root_;
    CPaintManagerUI manager_;
    Recorder recorder_;
    QPushButton* a_ = nullptr;
    QPushButton* b_ = nullptr;
};

TEST_F(TimerTest, TicksGoToTheirControlUntilKilled) {
    ASSERT_TRUE(manager_.SetTimer(a_, 1001, 10));
    ASSERT_TRUE(manager_.SetTimer(b_, 1001, 10));
    ASSERT_TRUE(manager_.SetTimer(a_, 7, 15));
    waitUntil([&] {
        return ticks("item_a", 1001) >= 3 && ticks("item_a", 7) >= 2 && ticks("item_b", 1001) >= 3;
    });
    EXPECT_GE(ticks("item_a", 1001), 3u);
    EXPECT_GE(ticks("item_a", 7), 2u);
    EXPECT_GE(ticks("item_b", 1001), 3u);

    // Killing one timer leaves the others of the same control and id running.
    EXPECT_TRUE(manager_.KillTimer(a_, 1001));
    EXPECT_FALSE(manager_.HasTimer(a_, 1001));
    // Ticks already on their way get 20 ms to arrive before the baseline is taken. The 80 ms that
    // follow span about eight periods of b_'s 10 ms timer, so its count must grow while a_'s stays
    // put.
    QTest::qWait(20);
    const size_t stopped = ticks("item_a", 1001);
    const size_t other = ticks("item_b", 1001);
    QTest::qWait(80);
    EXPECT_EQ(ticks("item_a", 1001), stopped);
    EXPECT_GT(ticks("item_b", 1001), other);
    EXPECT_TRUE(manager_.HasTimer(a_, 7));

    // Killing every timer of a control, and killing what is not there.
    manager_.KillTimer(a_);
    manager_.KillTimer(b_);
    EXPECT_FALSE(manager_.KillTimer(a_, 12345));
    QTest::qWait(20);
    const size_t before = recorder_.ofType(QStringLiteral("timer")).size();
    QTest::qWait(60);
    EXPECT_EQ(recorder_.ofType(QStringLiteral("timer")).size(), before);
}

TEST_F(TimerTest, ARestartedTimerFiresAgain) {
    manager_.SetTimer(a_, 3, 10);
    waitUntil([&] { return ticks("item_a", 3) >= 1; });
    manager_.KillTimer(a_, 3);
    // Without this, the tick from the first run would satisfy the wait below and say nothing about
    // the restart.
    recorder_.clear();
    manager_.SetTimer(a_, 3, 10);
    waitUntil([&] { return ticks("item_a", 3) >= 1; });
    EXPECT_GE(ticks("item_a", 3), 1u);
}

TEST_F(TimerTest, AControlWithItsOwnHandlerTakesTheTicks) {
    struct Pulsing : QPushButton, ui::ITimerTargetUI {
        using QPushButton::QPushButton;
        bool DoTimer(int id) override {
            ids.push_back(id);
            return true;
        }
        std::vector<int> ids;
    };
    auto* pulsing = new Pulsing(&root_);  // owned by root_
    pulsing->setObjectName(QStringLiteral("pulsing"));
    manager_.SetTimer(pulsing, 100, 10);
    waitUntil([&] { return pulsing->ids.size() >= 2; });
    EXPECT_GE(pulsing->ids.size(), 2u);
    EXPECT_EQ(pulsing->ids.front(), 100);
    // The control is named, so a tick that reached the recorder would be counted here.
    EXPECT_EQ(ticks("pulsing", 100), 0u);
}

TEST_F(TimerTest, ADestroyedControlTakesItsTimersAlong) {
    auto* doomed = new QPushButton(&root_);  // owned by root_ until deleted below
    doomed->setObjectName(QStringLiteral("doomed"));
    manager_.SetTimer(doomed, 1, 5);
    delete doomed;
    EXPECT_FALSE(manager_.HasTimer(doomed, 1));
    // Six periods of the 5 ms timer, time enough for a surviving one to show itself.
    QTest::qWait(30);
    EXPECT_EQ(ticks("doomed", 1), 0u);
}

}  // namespace
}  // namespace halvex::test
