#include "support/stand_in_portal.h"

#include <unistd.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>

namespace {

// One entry of Start's "streams": a(ua{sv}).
struct PortalStream {
    uint node = 0;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const PortalStream& stream) {
    argument.beginStructure();
    argument << stream.node << stream.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalStream& stream) {
    argument.beginStructure();
    argument >> stream.node >> stream.properties;
    argument.endStructure();
    return argument;
}

}  // namespace

Q_DECLARE_METATYPE(PortalStream)

namespace halvex::test {

namespace {

constexpr char kService[] = "org.freedesktop.portal.Desktop";
constexpr char kPath[] = "/org/freedesktop/portal/desktop";
constexpr char kScreenCast[] = "org.freedesktop.portal.ScreenCast";
constexpr char kRequest[] = "org.freedesktop.portal.Request";
constexpr char kSession[] = "org.freedesktop.portal.Session";

int g_portals = 0;

}  // namespace

StandInPortal::StandInPortal(const QString& busAddress, std::function<int()> connect, uint32_t node)
    : name_(QStringLiteral("stand-in-portal-%1").arg(++g_portals)),
      bus_(QDBusConnection::connectToBus(busAddress, name_)),
      connect_(std::move(connect)),
      node_(node) {
    qDBusRegisterMetaType<PortalStream>();
    qDBusRegisterMetaType<QList<PortalStream>>();
    registered_ =
        bus_.isConnected() &&
        bus_.registerVirtualObject(QString::fromLatin1(kPath), this, QDBusConnection::SubPath) &&
        bus_.registerService(QString::fromLatin1(kService));
}

StandInPortal::~StandInPortal() {
    bus_.unregisterService(QString::fromLatin1(kService));
    bus_.unregisterObject(QString::fromLatin1(kPath));
    QDBusConnection::disconnectFromBus(name_);
}

QString StandInPortal::introspect(const QString&) const {
    return {};
}

QString StandInPortal::requestPath(const QDBusMessage& message, const QVariantMap& options) const {
    QString sender = message.service();
    sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
    return QString::fromLatin1(kPath) + QStringLiteral("/request/") + sender + QLatin1Char('/') +
           options.value(QStringLiteral("handle_token")).toString();
}

void StandInPortal::respond(const QString& request, uint code, const QVariantMap& results) {
    QDBusMessage signal = QDBusMessage::createSignal(request, QString::fromLatin1(kRequest),
                                                     QStringLiteral("Response"));
    signal << code << results;
    bus_.send(signal);
}

void StandInPortal::closeSessions() {
    for (const QString& session : sessions_) {
        bus_.send(QDBusMessage::createSignal(session, QString::fromLatin1(kSession),
                                             QStringLiteral("Closed")));
    }
    sessions_.clear();
}

bool StandInPortal::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
    const QString member = message.member();
    const QList<QVariant> args = message.arguments();
    if (message.interface() == QLatin1String(kSession) && member == QLatin1String("Close")) {
        if (sessions_.removeAll(message.path()) > 0) {
            ++closedByClient_;
        }
        bus_.send(message.createReply());
        return true;
    }
    if (message.interface() == QLatin1String(kRequest) && member == QLatin1String("Close")) {
        bus_.send(message.createReply());
        return true;
    }
    if (message.interface() != QLatin1String(kScreenCast) ||
        message.path() != QLatin1String(kPath)) {
        return false;
    }
    const auto options = [&](int index) {
        return index < args.size() ? qdbus_cast<QVariantMap>(args[index]) : QVariantMap();
    };
    if (member == QLatin1String("CreateSession")) {
        const QVariantMap o = options(0);
        const QString request = requestPath(message, o);
        QString sender = message.service();
        sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString session = QString::fromLatin1(kPath) + QStringLiteral("/session/") + sender +
                                QLatin1Char('/') +
                                o.value(QStringLiteral("session_handle_token")).toString();
        sessions_ << session;
        bus_.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        respond(request, 0, {{QStringLiteral("session_handle"), session}});
        return true;
    }
    if (member == QLatin1String("SelectSources")) {
        const QVariantMap o = options(1);
        lastToken_ = o.value(QStringLiteral("restore_token")).toString();
        const QString request = requestPath(message, o);
        bus_.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        // Only monitors are asked for, one at a time.
        const bool monitor = o.value(QStringLiteral("types")).toUInt() == 1 &&
                             !o.value(QStringLiteral("multiple")).toBool();
        respond(request, monitor ? 0 : 2, {});
        return true;
    }
    if (member == QLatin1String("Start")) {
        const QVariantMap o = options(2);
        const QString request = requestPath(message, o);
        bus_.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        if (refuse_) {
            ++refused_;
            respond(request, 1, {});
            return true;
        }
        // A token it gave out grants the screen without a dialog.
        if (!lastToken_.isEmpty() && given_.contains(lastToken_)) {
            ++restored_;
        } else {
            ++asked_;
        }
        const QString token = QStringLiteral("token-%1").arg(given_.size() + 1);
        given_ << token;
        PortalStream stream{node_, {{QStringLiteral("source_type"), 1u}}};
        respond(request, 0,
                {{QStringLiteral("streams"), QVariant::fromValue(QList<PortalStream>{stream})},
                 {QStringLiteral("restore_token"), token}});
        return true;
    }
    if (member == QLatin1String("OpenPipeWireRemote")) {
        const int fd = connect_ ? connect_() : -1;
        if (fd < 0) {
            bus_.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.Failed"),
                                         QStringLiteral("no media server")));
            return true;
        }
        bus_.send(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(fd))));
        ::close(fd);
        return true;
    }
    return false;
}

}  // namespace halvex::test
