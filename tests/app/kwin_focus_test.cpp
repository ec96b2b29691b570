// The focus on KDE's Wayland desktop, against a stand-in for KWin's scripting interface on
// a private bus: the watch loads and runs a script that reports to this connection, takes
// the reports KWin sends, refuses reports from anyone else, and unloads the script when
// it stops.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QTest>
#include <QThread>
#include <mutex>

#include "app/kwin_focus.h"
#include "support/private_bus.h"

namespace halvex::app {
namespace {

// KWin's side, served from a thread of its own: the watch waits for its answers.
class KWinStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kwin.Scripting")
public slots:
    int loadScript(const QString& path, const QString& plugin) {
        std::lock_guard lock(mutex);
        loaded = path;
        this->plugin = plugin;
        return 7;
    }
    bool unloadScript(const QString& name) {
        std::lock_guard lock(mutex);
        unloaded.push_back(name);
        return true;
    }

public:
    std::mutex mutex;
    QString loaded;
    QString plugin;
    QStringList unloaded;
    QString script;  // what the script file held when it was run
};

class KWinScriptStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kwin.Script")
public:
    explicit KWinScriptStandIn(KWinStandIn& scripting) : scripting_(scripting) {}
public slots:
    void run() {
        std::lock_guard lock(scripting_.mutex);
        QFile file(scripting_.loaded);
        if (file.open(QIODevice::ReadOnly)) {
            scripting_.script = QString::fromUtf8(file.readAll());
        }
    }

private:
    KWinStandIn& scripting_;
};

class KWinFocusTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus_.available()) {
            GTEST_SKIP() << bus_.reason().toStdString();
        }
        thread_.start();
        scripting_.moveToThread(&thread_);
        script_.moveToThread(&thread_);
        kwin_ = QDBusConnection::connectToBus(bus_.address(), QStringLiteral("kwin-standin"));
        ASSERT_TRUE(kwin_.registerObject(QStringLiteral("/Scripting"), &scripting_,
                                         QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(kwin_.registerObject(QStringLiteral("/Scripting/Script7"), &script_,
                                         QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(kwin_.registerService(QString::fromLatin1(kKWinService)));
        ours_ = QDBusConnection::connectToBus(bus_.address(), QStringLiteral("kwin-watcher"));
        other_ = QDBusConnection::connectToBus(bus_.address(), QStringLiteral("kwin-other"));
    }
    void TearDown() override {
        thread_.quit();
        thread_.wait();
        for (const char* name : {"kwin-standin", "kwin-watcher", "kwin-other"}) {
            QDBusConnection::disconnectFromBus(QString::fromLatin1(name));
        }
    }
    // A report as KWin's script makes it, from `from`.
    QDBusMessage report(QDBusConnection& from, const QString& pid, const QString& resourceClass) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            ours_.baseService(), QString::fromLatin1(kFocusPath),
            QString::fromLatin1(kFocusInterface), QStringLiteral("WindowActivated"));
        call << pid << resourceClass << resourceClass.toLower();
        return from.call(call, QDBus::BlockWithGui, 3000);
    }

    test::PrivateBus bus_;
    QThread thread_;
    KWinStandIn scripting_;
    KWinScriptStandIn script_{scripting_};
    QDBusConnection kwin_{QString()};
    QDBusConnection ours_{QString()};
    QDBusConnection other_{QString()};
};

TEST_F(KWinFocusTest, TheScriptReportsActivatedWindowsAndOnlyKWinIsHeard) {
    EXPECT_TRUE(KWinFocusWatch::present(ours_));
    std::vector<platform::FocusedWindow> seen;
    KWinFocusWatch watch(ours_);
    std::string error;
    ASSERT_TRUE(watch.start([&](const platform::FocusedWindow& f) { seen.push_back(f); }, error))
        << error;
    {
        std::lock_guard lock(scripting_.mutex);
        EXPECT_EQ(scripting_.plugin, QString::fromLatin1(kKWinPluginName));
        // An earlier run's script is unloaded before this one is loaded.
        EXPECT_EQ(scripting_.unloaded, QStringList{QString::fromLatin1(kKWinPluginName)});
        // It reports to this connection, on KWin 6 and KWin 5 alike.
        EXPECT_TRUE(
            scripting_.script.contains(QLatin1Char('"') + ours_.baseService() + QLatin1Char('"')))
            << scripting_.script.toStdString();
        for (const char* part : {"WindowActivated", "workspace.windowActivated",
                                 "workspace.clientActivated", "String(window.pid)"}) {
            EXPECT_TRUE(scripting_.script.contains(QLatin1String(part))) << part;
        }
    }

    EXPECT_EQ(report(kwin_, QStringLiteral("4321"), QStringLiteral("Game.exe")).type(),
              QDBusMessage::ReplyMessage);
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 1; }, 3000));
    EXPECT_EQ(seen[0], (platform::FocusedWindow{1, 4321, {"game.exe", "Game.exe"}}));
    // No window: nothing named.
    report(kwin_, QString(), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 2; }, 3000));
    EXPECT_EQ(seen[1], platform::FocusedWindow{});
    // Anyone else could steer the profiles: refused.
    const QDBusMessage stranger = report(other_, QStringLiteral("1"), QStringLiteral("x"));
    EXPECT_EQ(stranger.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
    QTest::qWait(50);
    EXPECT_EQ(seen.size(), 2u);

    watch.stop();
    {
        std::lock_guard lock(scripting_.mutex);
        EXPECT_EQ(scripting_.unloaded.size(), 2);
    }
    EXPECT_NE(report(kwin_, QStringLiteral("1"), QStringLiteral("x")).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(KWinFocusTest, WithoutKWinTheFocusIsUnavailable) {
    ASSERT_TRUE(kwin_.unregisterService(QString::fromLatin1(kKWinService)));
    EXPECT_FALSE(KWinFocusWatch::present(ours_));
    KWinFocusWatch watch(ours_);
    std::string error;
    EXPECT_FALSE(watch.start([](const platform::FocusedWindow&) {}, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace halvex::app

#include "kwin_focus_test.moc"
