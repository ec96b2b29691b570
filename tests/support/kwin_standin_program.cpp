// A stand-in for KWin's scripting interface, as a program of its own on the session bus
// (DBUS_SESSION_BUS_ADDRESS): it owns org.kde.KWin and serves /Scripting (loadScript,
// unloadScript) and /Scripting/Script7 (run). Every call is logged as a line of the file
// argv[1] ("load PATH PLUGIN", "unload PLUGIN", "run"), the loaded script's text is
// copied to argv[1] + ".js", and once a script runs it reports the windows named by the
// further arguments ("PID:CLASS", "-" for none) to the service the script names, as
// KWin would run it. "ready" is logged when the name is owned.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

namespace {

QString g_log;
QStringList g_reports;
QString g_script;

void log(const QString& line) {
    QFile file(g_log);
    if (file.open(QIODevice::Append)) {
        file.write((line + QLatin1Char('\n')).toUtf8());
    }
}

// The reports the script would make, to the service it names.
void report() {
    const QRegularExpression call(
        QStringLiteral("callDBus\\(\"([^\"]+)\", \"([^\"]+)\", \"([^\"]+)\""));
    const QRegularExpressionMatch found = call.match(g_script);
    if (!found.hasMatch()) {
        log(QStringLiteral("no callDBus in the script"));
        return;
    }
    for (const QString& window : g_reports) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(found.captured(1), found.captured(2), found.captured(3),
                                           QStringLiteral("WindowActivated"));
        const QStringList parts = window.split(QLatin1Char(':'));
        message << (window == QLatin1String("-") ? QString() : parts.value(0))
                << (window == QLatin1String("-") ? QString() : parts.value(1))
                << (window == QLatin1String("-") ? QString() : parts.value(1).toLower());
        QDBusConnection::sessionBus().send(message);
    }
}

class Scripting : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kwin.Scripting")
public slots:
    int loadScript(const QString& path, const QString& plugin) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            g_script = QString::fromUtf8(file.readAll());
        }
        QFile copy(g_log + QStringLiteral(".js"));
        if (copy.open(QIODevice::WriteOnly)) {
            copy.write(g_script.toUtf8());
        }
        log(QStringLiteral("load ") + path + QLatin1Char(' ') + plugin);
        return 7;
    }
    bool unloadScript(const QString& plugin) {
        log(QStringLiteral("unload ") + plugin);
        return true;
    }
};

class Script : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kwin.Script")
public slots:
    void run() {
        log(QStringLiteral("run"));
        QTimer::singleShot(0, &report);  // after the answer, as KWin runs scripts
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        return 2;
    }
    g_log = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        g_reports.push_back(QString::fromLocal8Bit(argv[i]));
    }
    Scripting scripting;
    Script script;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/Scripting"), &scripting,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerObject(QStringLiteral("/Scripting/Script7"), &script,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.kde.KWin"))) {
        return 1;
    }
    log(QStringLiteral("ready"));
    return application.exec();
}

#include "kwin_standin_program.moc"
