// Window messages: numbered requests with two parameters posted to or sent to a window
// on the user-interface thread, as the program's windows exchange them.
#pragma once

#include <QEvent>
#include <QObject>
#include <QString>
#include <cstdint>

namespace halvex::ui {

// Message numbers the skin library itself uses.
inline constexpr uint32_t kWmTimer = 0x0113;       // wParam: window timer id
inline constexpr uint32_t kMsgTrayIcon = 1025;     // lParam: kWmLButtonUp / kWmRButtonUp
inline constexpr uint32_t kMsgMenuCommand = 1145;  // text: the chosen menu item's name
inline constexpr qintptr kWmLButtonUp = 0x0202;
inline constexpr qintptr kWmRButtonUp = 0x0205;

struct WindowMessage {
    uint32_t message = 0;
    qintptr wParam = 0;
    qintptr lParam = 0;
    QString text;  // payload of messages that carry a name
};

class WindowMessageEvent : public QEvent {
public:
    explicit WindowMessageEvent(WindowMessage message)
        : QEvent(eventType()), message_(std::move(message)) {}
    static QEvent::Type eventType();
    const WindowMessage& message() const { return message_; }

private:
    WindowMessage message_;
};

// Queues the message for the window's thread; safe from any thread.
void PostMessage(QObject* window, uint32_t message, qintptr wParam = 0, qintptr lParam = 0,
                 const QString& text = QString());

}  // namespace halvex::ui
