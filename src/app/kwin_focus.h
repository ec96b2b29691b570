// The focused window on KDE's Wayland desktop, where no program may ask the window system
// which window has the focus: a small script loaded into KWin through its D-Bus scripting
// interface tells this program over the session bus whenever another window is
// activated. Only KWin (the owner of org.kde.KWin) is listened to.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <memory>

#include "platform/window_focus.h"

class QTemporaryFile;

namespace halvex::app {

inline constexpr char kKWinService[] = "org.kde.KWin";
inline constexpr char kKWinScriptingPath[] = "/Scripting";
inline constexpr char kKWinScriptingInterface[] = "org.kde.kwin.Scripting";
inline constexpr char kKWinScriptInterface[] = "org.kde.kwin.Script";
// Where the script reports.
inline constexpr char kFocusPath[] = "/org/halvex/UlvaroControlX/Focus";
inline constexpr char kFocusInterface[] = "org.halvex.UlvaroControlX.Focus";
inline constexpr char kKWinPluginName[] = "halvex-focus";

// Receives the script's calls; exported while the watch runs.
class KWinFocusReceiver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.halvex.UlvaroControlX.Focus")
public:
    explicit KWinFocusReceiver(platform::FocusWatch::Report report) : report_(std::move(report)) {}

public slots:
    // The activated window's process id (as text: numbers in KWin's scripts are not
    // integers on the bus), class and name; all empty when no window has the focus.
    Q_SCRIPTABLE void WindowActivated(const QString& pid, const QString& resourceClass,
                                      const QString& resourceName);

private:
    platform::FocusWatch::Report report_;
};

class KWinFocusWatch final : public platform::FocusWatch {
public:
    // `bus` is the session bus (tests hand in a private one).
    explicit KWinFocusWatch(QDBusConnection bus = QDBusConnection::sessionBus());
    ~KWinFocusWatch() override;

    // Reports come on the thread the bus delivers to (the window's).
    bool start(Report report, std::string& error) override;
    void stop() override;

    // Whether KWin's scripting interface is on the bus.
    static bool present(const QDBusConnection& bus);
    // The script for a receiver at the connection named `service`.
    static QString script(const QString& service);

private:
    QDBusConnection bus_;
    std::unique_ptr<KWinFocusReceiver> receiver_;
    std::unique_ptr<QTemporaryFile> file_;  // KWin reads it after the load returns
    bool loaded_ = false;
};

}  // namespace halvex::app
