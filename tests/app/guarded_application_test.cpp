// An exception that escapes an event handler (a library throwing where nothing caught it)
// is caught where Qt delivers the event: the program goes on and later events arrive.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <stdexcept>

#include "app/guarded_application.h"

namespace halvex::app {
namespace {

class Throwing : public QObject {
public:
    int delivered = 0;

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) {
            ++delivered;
            throw std::runtime_error("Exceeded stackLimit in readValue().");
        }
        return QObject::event(event);
    }
};

TEST(GuardedApplication, AThrowingHandlerNeitherEndsTheProgramNorStopsItsEvents) {
    static int argc = 1;
    static char name[] = "app_guard_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    GuardedApplication application(argc, argv);
    Throwing target;
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    bool timerRan = false;
    QTimer::singleShot(0, [&] {
        timerRan = true;
        QCoreApplication::quit();
    });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(target.delivered, 2);
    EXPECT_TRUE(timerRan);
    // A direct send answers "not handled".
    QEvent direct(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&target, &direct));
    EXPECT_EQ(target.delivered, 3);
}

}  // namespace
}  // namespace halvex::app
