#include "app/screen_cast_portal.h"

#include <fcntl.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>

#include "platform/settings_file.h"
#include "platform/trace.h"

namespace halvex::app {

namespace {

// Source types of SelectSources: monitors only.
constexpr uint kMonitor = 1;
// Persist mode: until the user revokes the permission.
constexpr uint kPersistUntilRevoked = 2;

void note(const QString& text) {
    trace::line(trace::Category::Audio, "screen portal: " + text.toStdString());
}

// A token the settings file can keep on one line and hand back unchanged.
bool keepableToken(const QString& token) {
    if (token.isEmpty() || token.size() > ScreenCastPortal::kMaxTokenLength) {
        return false;
    }
    for (const QChar c : token) {
        const char16_t u = c.unicode();
        if (u < 0x21 || u > 0x7E || u == ';' || u == '#' || u == '=' || u == '[' || u == ']') {
            return false;
        }
    }
    return true;
}

QString savedToken() {
    const auto value =
        platform::readSetting(ScreenCastPortal::kSettingsSection, ScreenCastPortal::kTokenKey);
    const QString token = value ? QString::fromStdString(*value) : QString();
    return keepableToken(token) ? token : QString();
}

// The node of the first stream of a Start answer's "streams" (a(ua{sv})); 0 when none.
uint32_t firstStreamNode(const QVariant& streams) {
    if (!streams.canConvert<QDBusArgument>()) {
        return 0;
    }
    const auto argument = streams.value<QDBusArgument>();
    if (argument.currentType() != QDBusArgument::ArrayType) {
        return 0;
    }
    uint32_t node = 0;
    argument.beginArray();
    while (!argument.atEnd()) {
        if (argument.currentType() != QDBusArgument::StructureType) {
            break;
        }
        uint id = 0;
        QVariantMap properties;
        argument.beginStructure();
        argument >> id >> properties;
        argument.endStructure();
        if (node == 0) {
            node = id;
        }
    }
    argument.endArray();
    return node;
}

}  // namespace

ScreenCastPortal::ScreenCastPortal(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

ScreenCastPortal::~ScreenCastPortal() {
    close();
}

QString ScreenCastPortal::newToken() {
    return QStringLiteral("halvex%1_%2").arg(QCoreApplication::applicationPid()).arg(++tokens_);
}

QString ScreenCastPortal::requestPathFor(const QString& token) const {
    // The portal names a request after the caller's unique name and the caller's token.
    QString sender = bus_.baseService();
    sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + QLatin1Char('/') +
           token;
}

void ScreenCastPortal::setState(State state, const QString& reason) {
    state_ = state;
    reason_ = reason;
    if (!reason.isEmpty()) {
        note(reason);
    }
    emit stateChanged();
}

void ScreenCastPortal::listen(const QString& path) {
    requestPath_ = path;
    // Only the portal's own answers count: the bus matches the sender.
    bus_.connect(QString::fromLatin1(kService), path, QString::fromLatin1(kRequestInterface),
                 QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
}

void ScreenCastPortal::stopListening() {
    if (requestPath_.isEmpty()) {
        return;
    }
    bus_.disconnect(QString::fromLatin1(kService), requestPath_,
                    QString::fromLatin1(kRequestInterface), QStringLiteral("Response"), this,
                    SLOT(onResponse(uint, QVariantMap)));
    requestPath_.clear();
}

void ScreenCastPortal::request() {
    if (state_ == State::Asking || state_ == State::Ready) {
        return;
    }
    if (!bus_.isConnected()) {
        setState(State::Unavailable, QStringLiteral("no session bus"));
        return;
    }
    setState(State::Asking);
    note(QStringLiteral("asking for the screen"));
    const QString token = newToken();
    const QVariantMap options{{QStringLiteral("handle_token"), token},
                              {QStringLiteral("session_handle_token"), newToken()}};
    ask(Step::CreateSession, QStringLiteral("CreateSession"), {options}, token);
}

void ScreenCastPortal::ask(Step step, const QString& method, const QList<QVariant>& arguments,
                           const QString& token) {
    step_ = step;
    // Listening starts before the call, so an answer that comes at once is not missed.
    listen(requestPathFor(token));
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kInterface), method);
    call.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    const uint64_t generation = generation_;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, step, generation](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (generation == generation_ && step == step_) {
                    onAsked(finished, step);
                }
            });
}

void ScreenCastPortal::onAsked(QDBusPendingCallWatcher* call, Step) {
    const QDBusPendingReply<QDBusObjectPath> reply = *call;
    if (reply.isError()) {
        stopListening();
        step_ = Step::None;
        setState(State::Unavailable,
                 QStringLiteral("no screen-sharing portal: ") + reply.error().message());
        return;
    }
    // Portals before version 0.9 chose the request's path themselves.
    const QString path = reply.value().path();
    if (path != requestPath_) {
        stopListening();
        listen(path);
    }
}

void ScreenCastPortal::onResponse(uint response, const QVariantMap& results) {
    const Step step = step_;
    stopListening();
    step_ = Step::None;
    if (state_ != State::Asking) {
        return;
    }
    if (response != 0) {
        const bool made = step != Step::CreateSession;
        const QString why = !made ? QStringLiteral("the portal made no session")
                            : response == 1
                                ? QStringLiteral("the user refused to share the screen")
                                : QStringLiteral("the desktop refused to share the screen");
        close();
        setState(made ? State::Refused : State::Unavailable, why);
        return;
    }
    switch (step) {
        case Step::CreateSession:
            session_ = results.value(QStringLiteral("session_handle")).toString();
            if (session_.isEmpty()) {
                setState(State::Unavailable, QStringLiteral("the portal named no session"));
                return;
            }
            bus_.connect(QString::fromLatin1(kService), session_,
                         QString::fromLatin1(kSessionInterface), QStringLiteral("Closed"), this,
                         SLOT(onSessionClosed()));
            selectSources();
            return;
        case Step::SelectSources:
            startSession();
            return;
        case Step::Start: {
            const QString token = results.value(QStringLiteral("restore_token")).toString();
            if (keepableToken(token) &&
                !platform::writeSetting(kSettingsSection, kTokenKey, token.toStdString())) {
                note(QStringLiteral("the restore token could not be saved"));
            }
            const uint32_t node = firstStreamNode(results.value(QStringLiteral("streams")));
            if (node == 0) {
                setState(State::Unavailable, QStringLiteral("the portal shared no stream"));
                return;
            }
            {
                std::lock_guard lock(mutex_);
                node_ = node;
            }
            openRemote();
            return;
        }
        case Step::None:
            return;
    }
}

void ScreenCastPortal::selectSources() {
    const QString token = newToken();
    QVariantMap options{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("types"), kMonitor},
                        {QStringLiteral("multiple"), false},
                        {QStringLiteral("persist_mode"), kPersistUntilRevoked}};
    if (const QString restore = savedToken(); !restore.isEmpty()) {
        options.insert(QStringLiteral("restore_token"), restore);
    }
    ask(Step::SelectSources, QStringLiteral("SelectSources"),
        {QVariant::fromValue(QDBusObjectPath(session_)), options}, token);
}

void ScreenCastPortal::startSession() {
    const QString token = newToken();
    const QVariantMap options{{QStringLiteral("handle_token"), token}};
    ask(Step::Start, QStringLiteral("Start"),
        {QVariant::fromValue(QDBusObjectPath(session_)), QString(), options}, token);
}

void ScreenCastPortal::openRemote() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
        QStringLiteral("OpenPipeWireRemote"));
    call.setArguments({QVariant::fromValue(QDBusObjectPath(session_)), QVariantMap()});
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    const uint64_t generation = generation_;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (generation != generation_ || state_ != State::Asking) {
                    return;
                }
                const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
                // The reply's descriptor goes with it: a copy of our own is kept.
                const int fd = reply.isError() || !reply.value().isValid()
                                   ? -1
                                   : ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
                if (fd < 0) {
                    setState(State::Unavailable,
                             QStringLiteral("no connection to the media server: ") +
                                 (reply.isError() ? reply.error().message()
                                                  : QStringLiteral("no descriptor")));
                    return;
                }
                {
                    std::lock_guard lock(mutex_);
                    remote_.reset(fd);
                }
                note(QStringLiteral("sharing the screen"));
                setState(State::Ready);
            });
}

ScreenCastPortal::Stream ScreenCastPortal::takeStream() {
    std::lock_guard lock(mutex_);
    Stream stream;
    stream.remote = std::move(remote_);
    stream.node = node_;
    return stream;
}

void ScreenCastPortal::close() {
    ++generation_;
    const bool asking = state_ == State::Asking;
    const QString pending = requestPath_;
    stopListening();
    step_ = Step::None;
    if (asking && !pending.isEmpty()) {
        // A question still open goes away with its dialog.
        bus_.send(QDBusMessage::createMethodCall(QString::fromLatin1(kService), pending,
                                                 QString::fromLatin1(kRequestInterface),
                                                 QStringLiteral("Close")));
    }
    if (!session_.isEmpty()) {
        bus_.disconnect(QString::fromLatin1(kService), session_,
                        QString::fromLatin1(kSessionInterface), QStringLiteral("Closed"), this,
                        SLOT(onSessionClosed()));
        bus_.send(QDBusMessage::createMethodCall(QString::fromLatin1(kService), session_,
                                                 QString::fromLatin1(kSessionInterface),
                                                 QStringLiteral("Close")));
        session_.clear();
    }
    {
        std::lock_guard lock(mutex_);
        remote_.reset();
        node_ = 0;
    }
    state_ = State::Idle;
}

void ScreenCastPortal::onSessionClosed() {
    streamEnded();
}

void ScreenCastPortal::streamEnded() {
    if (state_ != State::Ready && state_ != State::Asking) {
        return;
    }
    close();
    setState(State::Ended, QStringLiteral("the desktop ended screen sharing"));
}

}  // namespace halvex::app
