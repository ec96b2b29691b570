#include "app/kwin_focus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QTemporaryFile>

#include "app/bus_caller.h"
#include "platform/trace.h"

namespace halvex::app {

namespace {

void note(const std::string& text) {
    trace::line(trace::Category::Ui, "kwin focus: " + text);
}

// KWin 6 names a loaded script /Scripting/ScriptN, KWin 5 /N.
QDBusMessage runScript(const QDBusConnection& bus, int id) {
    QDBusMessage reply;
    for (const QString& path :
         {QStringLiteral("/Scripting/Script%1").arg(id), QStringLiteral("/%1").arg(id)}) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(kKWinService), path, QString::fromLatin1(kKWinScriptInterface),
            QStringLiteral("run"));
        reply = bus.call(call, QDBus::Block, 5000);
        if (reply.type() == QDBusMessage::ReplyMessage) {
            break;
        }
    }
    return reply;
}

void unloadScript(const QDBusConnection& bus) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kKWinService), QString::fromLatin1(kKWinScriptingPath),
        QString::fromLatin1(kKWinScriptingInterface), QStringLiteral("unloadScript"));
    call << QString::fromLatin1(kKWinPluginName);
    bus.call(call, QDBus::Block, 5000);
}

}  // namespace

void KWinFocusReceiver::WindowActivated(const QString& pid, const QString& resourceClass,
                                        const QString& resourceName) {
    if (calledFromDBus()) {
        // Only KWin says which window has the focus; another caller could steer profiles.
        const QDBusReply<QString> owner =
            connection().interface()->serviceOwner(QString::fromLatin1(kKWinService));
        if (!owner.isValid() || owner.value() != message().service()) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("only KWin reports the focus"));
            note("refused a report from " + message().service().toStdString());
            return;
        }
        if (!admitCaller(*this, "WindowActivated")) {
            return;
        }
    }
    platform::FocusedWindow focused;
    bool isNumber = false;
    const int id = pid.left(12).toInt(&isNumber);
    focused.pid = isNumber && id > 0 ? id : 0;
    for (const QString& name : {resourceName, resourceClass}) {
        if (!name.isEmpty()) {
            focused.classes.push_back(name.left(256).toStdString());
        }
    }
    // KWin gives no window id: a window is known by its process and class.
    focused.window = focused.pid != 0 || !focused.classes.empty() ? 1 : 0;
    if (report_) {
        report_(focused);
    }
}

KWinFocusWatch::KWinFocusWatch(QDBusConnection bus) : bus_(std::move(bus)) {}

KWinFocusWatch::~KWinFocusWatch() {
    stop();
}

bool KWinFocusWatch::present(const QDBusConnection& bus) {
    return bus.isConnected() && bus.interface() &&
           bus.interface()->isServiceRegistered(QString::fromLatin1(kKWinService));
}

QString KWinFocusWatch::script(const QString& service) {
    // Numbers are sent as text, and both the KWin 6 and the KWin 5 names are served.
    QString text = QStringLiteral(
        "function halvexReport(window) {\n"
        "    callDBus(\"%1\", \"%2\", \"%3\", \"WindowActivated\",\n"
        "             window ? String(window.pid) : \"\",\n"
        "             window ? String(window.resourceClass) : \"\",\n"
        "             window ? String(window.resourceName) : \"\");\n"
        "}\n"
        "if (workspace.windowActivated) {\n"
        "    workspace.windowActivated.connect(halvexReport);\n"
        "    halvexReport(workspace.activeWindow);\n"
        "} else {\n"
        "    workspace.clientActivated.connect(halvexReport);\n"
        "    halvexReport(workspace.activeClient);\n"
        "}\n");
    return text.arg(service, QString::fromLatin1(kFocusPath), QString::fromLatin1(kFocusInterface));
}

bool KWinFocusWatch::start(Report report, std::string& error) {
    stop();
    if (!present(bus_)) {
        error = "KWin's scripting interface is not on the session bus";
        return false;
    }
    receiver_ = std::make_unique<KWinFocusReceiver>(std::move(report));
    if (!bus_.registerObject(QString::fromLatin1(kFocusPath), receiver_.get(),
                             QDBusConnection::ExportScriptableSlots)) {
        receiver_.reset();
        error = "cannot export the focus receiver";
        return false;
    }
    // The connection's own name: it answers whether or not this program owns its
    // well-known one.
    const QString folder = qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")
                               ? QDir::tempPath()
                               : qEnvironmentVariable("XDG_RUNTIME_DIR");
    file_ = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/halvex-focus-XXXXXX.js"));
    if (!file_->open() || file_->write(script(bus_.baseService()).toUtf8()) < 0 ||
        !file_->flush()) {
        error = "cannot write the focus script";
        stop();
        return false;
    }
    // A script left by an earlier run under the same name would report to a dead name.
    unloadScript(bus_);
    QDBusMessage load = QDBusMessage::createMethodCall(
        QString::fromLatin1(kKWinService), QString::fromLatin1(kKWinScriptingPath),
        QString::fromLatin1(kKWinScriptingInterface), QStringLiteral("loadScript"));
    load << file_->fileName() << QString::fromLatin1(kKWinPluginName);
    const QDBusMessage loaded = bus_.call(load, QDBus::Block, 5000);
    const QVariant id = loaded.arguments().value(0);
    if (loaded.type() != QDBusMessage::ReplyMessage || !id.canConvert<int>() || id.toInt() < 0) {
        error = "KWin did not load the focus script";
        stop();
        return false;
    }
    loaded_ = true;
    const QDBusMessage ran = runScript(bus_, id.toInt());
    if (ran.type() != QDBusMessage::ReplyMessage) {
        error = "KWin did not run the focus script: " + ran.errorMessage().toStdString();
        stop();
        return false;
    }
    note("script " + std::to_string(id.toInt()) + " runs");
    return true;
}

void KWinFocusWatch::stop() {
    if (loaded_) {
        unloadScript(bus_);
        loaded_ = false;
    }
    if (receiver_) {
        bus_.unregisterObject(QString::fromLatin1(kFocusPath));
        receiver_.reset();
    }
    file_.reset();
}

}  // namespace halvex::app
