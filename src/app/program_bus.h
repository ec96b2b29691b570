// The program's object on the D-Bus session bus: the registered messages other programs
// exchange with it, as methods (received) and a signal (broadcast), one member per bus row
// of the message table (registered_messages.h). Every call becomes the window message the
// row registers, posted to the main window. The introspection text below must name the same
// members with the same registered names; a test holds them to the table.
#pragma once

#include <QDBusContext>
#include <QObject>
#include <QPointer>
#include <QString>

namespace halvex::app {

inline constexpr char kBusService[] = "org.halvex.UlvaroControlX";
inline constexpr char kBusPath[] = "/org/halvex/UlvaroControlX";
inline constexpr char kBusInterface[] = "org.halvex.UlvaroControlX";

class ProgramBus : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.halvex.UlvaroControlX")
    Q_CLASSINFO(
        "D-Bus Introspection",
        "  <interface name=\"org.halvex.UlvaroControlX\">\n"
        "    <method name=\"UWM_ACTIVATE_MSG\">\n"
        "      <annotation name=\"org.halvex.RegisteredMessage\" value=\"Ulvaro Control X\"/>\n"
        "      <arg name=\"wParam\" type=\"x\" direction=\"in\"/>\n"
        "      <arg name=\"lParam\" type=\"x\" direction=\"in\"/>\n"
        "    </method>\n"
        "    <method name=\"UWM_UPDATE_PROGRESS_MSG\">\n"
        "      <annotation name=\"org.halvex.RegisteredMessage\" "
        "value=\"{4695579F-999A-41d4-9FAF-EFFCE93EBF15}\"/>\n"
        "      <arg name=\"wParam\" type=\"x\" direction=\"in\"/>\n"
        "      <arg name=\"lParam\" type=\"x\" direction=\"in\"/>\n"
        "    </method>\n"
        "    <signal name=\"UWM_LIGHT_OWNER_MSG\">\n"
        "      <annotation name=\"org.halvex.RegisteredMessage\" "
        "value=\"{4695579F-999A-41d4-9FAF-EFFCE93EBF16}\"/>\n"
        "      <arg name=\"wParam\" type=\"x\"/>\n"
        "      <arg name=\"lParam\" type=\"x\"/>\n"
        "    </signal>\n"
        "    <method name=\"UWM_LIGHT_CONTROL_MSG\">\n"
        "      <annotation name=\"org.halvex.RegisteredMessage\" "
        "value=\"{4695579F-999A-41d4-9FAF-EFFCE93EBF17}\"/>\n"
        "      <arg name=\"wParam\" type=\"x\" direction=\"in\"/>\n"
        "      <arg name=\"lParam\" type=\"x\" direction=\"in\"/>\n"
        "    </method>\n"
        "    <method name=\"UWM_WORKTOOL_MSG\">\n"
        "      <annotation name=\"org.halvex.RegisteredMessage\" "
        "value=\"{4695579F-999A-41d4-9FAF-EFFCE93EBF18}\"/>\n"
        "      <arg name=\"wParam\" type=\"x\" direction=\"in\"/>\n"
        "      <arg name=\"lParam\" type=\"x\" direction=\"in\"/>\n"
        "    </method>\n"
        "    <method name=\"Game_Start\">\n"
        "      <annotation name=\"org.halvex.RegisteredMessage\" value=\"Game_Start\"/>\n"
        "      <arg name=\"wParam\" type=\"x\" direction=\"in\"/>\n"
        "      <arg name=\"lParam\" type=\"x\" direction=\"in\"/>\n"
        "    </method>\n"
        "    <method name=\"Game_End\">\n"
        "      <annotation name=\"org.halvex.RegisteredMessage\" value=\"Game_End\"/>\n"
        "      <arg name=\"wParam\" type=\"x\" direction=\"in\"/>\n"
        "      <arg name=\"lParam\" type=\"x\" direction=\"in\"/>\n"
        "    </method>\n"
        "    <method name=\"Game_Kill\">\n"
        "      <annotation name=\"org.halvex.RegisteredMessage\" value=\"Game_Kill\"/>\n"
        "      <arg name=\"wParam\" type=\"x\" direction=\"in\"/>\n"
        "      <arg name=\"lParam\" type=\"x\" direction=\"in\"/>\n"
        "    </method>\n"
        "    <method name=\"Game_Death\">\n"
        "      <annotation name=\"org.halvex.RegisteredMessage\" value=\"Game_Death\"/>\n"
        "      <arg name=\"wParam\" type=\"x\" direction=\"in\"/>\n"
        "      <arg name=\"lParam\" type=\"x\" direction=\"in\"/>\n"
        "    </method>\n"
        "  </interface>\n")
public:
    explicit ProgramBus(QObject* parent = nullptr);

    // Where the calls go; calls that arrive while there is none are dropped.
    void setTarget(QObject* window) { target_ = window; }
    // Broadcasts UWM_LIGHT_OWNER_MSG to every program on the bus.
    void broadcastLightOwner(qlonglong wParam, qlonglong lParam);

public slots:
    Q_SCRIPTABLE void UWM_ACTIVATE_MSG(qlonglong wParam, qlonglong lParam);
    Q_SCRIPTABLE void UWM_UPDATE_PROGRESS_MSG(qlonglong wParam, qlonglong lParam);
    Q_SCRIPTABLE void UWM_LIGHT_CONTROL_MSG(qlonglong wParam, qlonglong lParam);
    Q_SCRIPTABLE void UWM_WORKTOOL_MSG(qlonglong wParam, qlonglong lParam);
    Q_SCRIPTABLE void Game_Start(qlonglong wParam, qlonglong lParam);
    Q_SCRIPTABLE void Game_End(qlonglong wParam, qlonglong lParam);
    Q_SCRIPTABLE void Game_Kill(qlonglong wParam, qlonglong lParam);
    Q_SCRIPTABLE void Game_Death(qlonglong wParam, qlonglong lParam);

signals:
    Q_SCRIPTABLE void UWM_LIGHT_OWNER_MSG(qlonglong wParam, qlonglong lParam);

private:
    // Posts the registered message of the table's row for that bus member, for callers of
    // our own user only.
    void deliver(const char* member, qlonglong wParam, qlonglong lParam);

    QPointer<QObject> target_;
};

}  // namespace halvex::app
