#include "ui/skin/window_message.h"

#include <QCoreApplication>

namespace halvex::ui {

QEvent::Type WindowMessageEvent::eventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostMessage(QObject* window, uint32_t message, qintptr wParam, qintptr lParam,
                 const QString& text) {
    if (!window) {
        return;
    }
    // The event queue owns the event until it is delivered.
    QCoreApplication::postEvent(
        window, new WindowMessageEvent(WindowMessage{message, wParam, lParam, text}));
}

}  // namespace halvex::ui
