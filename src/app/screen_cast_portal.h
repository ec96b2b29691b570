// Screen sharing through the desktop portal (org.freedesktop.portal.ScreenCast on the
// session bus), the way a Wayland session hands out the screen: a session for one
// monitor, its PipeWire stream and a connection to the media server. The desktop asks the
// user the first time; the restore token it gives back is kept in the settings file, so
// later sessions are granted without asking. Everything runs on the user-interface thread
// but takeStream(), which the screen sampler's thread calls.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <mutex>

#include "platform/unique_fd.h"

class QDBusPendingCallWatcher;

namespace halvex::app {

class ScreenCastPortal : public QObject {
    Q_OBJECT
public:
    static constexpr char kService[] = "org.freedesktop.portal.Desktop";
    static constexpr char kPath[] = "/org/freedesktop/portal/desktop";
    static constexpr char kInterface[] = "org.freedesktop.portal.ScreenCast";
    static constexpr char kRequestInterface[] = "org.freedesktop.portal.Request";
    static constexpr char kSessionInterface[] = "org.freedesktop.portal.Session";
    // Where the restore token is kept: section and key of the settings file.
    static constexpr char kSettingsSection[] = "ScreenCast";
    static constexpr char kTokenKey[] = "RestoreToken";
    // Longer tokens are not kept (the desktop's are short identifiers).
    static constexpr int kMaxTokenLength = 512;

    enum class State {
        Idle,         // no session
        Asking,       // the portal is asked (and maybe the user)
        Ready,        // stream() gives the screen
        Refused,      // the user (or the desktop) said no
        Unavailable,  // no portal, or it cannot share the screen
        Ended,        // the desktop ended the session
    };

    explicit ScreenCastPortal(QDBusConnection bus, QObject* parent = nullptr);
    ~ScreenCastPortal() override;
    ScreenCastPortal(const ScreenCastPortal&) = delete;
    ScreenCastPortal& operator=(const ScreenCastPortal&) = delete;

    // Asks for a session unless one is asked for or ready.
    void request();
    // Ends the session and any question under way; the state goes back to Idle.
    void close();
    // The stream went away while it was read: the session is over.
    void streamEnded();
    State state() const { return state_; }
    // What went wrong, for the trace.
    QString reason() const { return reason_; }

    struct Stream {
        platform::UniqueFd remote;  // a connection of its own to the media server
        uint32_t node = 0;
    };
    // The session's connection; one connection is one client of the media server, so it
    // is handed out once. No connection unless the state is Ready. Any thread.
    Stream takeStream();

signals:
    void stateChanged();

private slots:
    void onResponse(uint response, const QVariantMap& results);
    void onSessionClosed();

private:
    enum class Step { None, CreateSession, SelectSources, Start };

    void ask(Step step, const QString& method, const QList<QVariant>& arguments,
             const QString& token);
    void onAsked(QDBusPendingCallWatcher* call, Step step);
    void selectSources();
    void startSession();
    void openRemote();
    void setState(State state, const QString& reason = {});
    void listen(const QString& path);
    void stopListening();
    QString newToken();
    QString requestPathFor(const QString& token) const;

    QDBusConnection bus_;
    State state_ = State::Idle;
    Step step_ = Step::None;
    QString reason_;
    QString session_;
    QString requestPath_;  // of the question under way
    uint64_t tokens_ = 0;
    uint64_t generation_ = 0;   // answers to an older session are dropped
    mutable std::mutex mutex_;  // guards the two below
    platform::UniqueFd remote_;
    uint32_t node_ = 0;
};

}  // namespace halvex::app
