// Notifications from skin controls: a type text, the sending control and two numbers,
// always delivered on the user-interface thread.
#pragma once

#include <QString>
#include <QWidget>

namespace halvex::ui {

struct Notification {
    QString type;
    QWidget* sender = nullptr;
    qintptr wParam = 0;
    qintptr lParam = 0;

    QString senderName() const { return sender ? sender->objectName() : QString(); }
};

// Receives every notification of a paint manager it was added to.
class INotifyUI {
public:
    virtual ~INotifyUI() = default;
    virtual void Notify(Notification& msg) = 0;
};

// A control that handles its own control timers; returning false passes the tick on as
// a "timer" notification.
class ITimerTargetUI {
public:
    virtual ~ITimerTargetUI() = default;
    virtual bool DoTimer(int timerId) = 0;
};

// The notification types the controls send.
namespace notify {
inline constexpr char kClick[] = "click";
inline constexpr char kSelectChanged[] = "selectchanged";
inline constexpr char kItemSelect[] = "itemselect";
inline constexpr char kItemClick[] = "itemclick";
inline constexpr char kItemActivate[] = "itemactivate";
inline constexpr char kValueChanged[] = "valuechanged";
inline constexpr char kMoveValueChanged[] = "movevaluechanged";
inline constexpr char kTextChanged[] = "textchanged";
inline constexpr char kKillFocus[] = "killfocus";
inline constexpr char kSetFocus[] = "setfocus";
inline constexpr char kReturn[] = "return";
inline constexpr char kWindowInit[] = "windowinit";
inline constexpr char kTimer[] = "timer";
inline constexpr char kMenu[] = "menu";
inline constexpr char kCheckClick[] = "checkclick";  // a check box clicked by the user
inline constexpr char kDbClick[] = "dbclick";
inline constexpr char kColorChanged[] = "colorchanged";
inline constexpr char kWindowSize[] = "windowsize";
}  // namespace notify

}  // namespace halvex::ui
