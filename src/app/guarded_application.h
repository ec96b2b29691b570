// The program's QApplication. Qt cannot carry an exception through its event loop, so
// whatever a handler lets escape (jsoncpp, the standard library, Qt itself running out of
// memory) is caught where Qt delivers the event: the event counts as not handled, a line
// goes to stderr, and the program goes on.
#pragma once

#include <QApplication>

namespace halvex::app {

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace halvex::app
