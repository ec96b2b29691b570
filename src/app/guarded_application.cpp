#include "app/guarded_application.h"

#include <cstdio>
#include <exception>

namespace halvex::app {

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "halvex: an event handler failed: %s\n", e.what());
    } catch (...) {
        std::fputs("halvex: an event handler failed\n", stderr);
    }
    return false;
}

}  // namespace halvex::app
