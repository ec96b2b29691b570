// The focus on KDE's Wayland desktop, against a stand-in for KWin's scripting interface (a
// program of its own) on a private bus: the watch loads and runs a script that reports to
// this connection, takes the reports KWin makes, refuses reports from anyone else, and
// unloads the script when it stops.
#include <gtest/gtest.h>

#include <signal.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QTest>

#include "app/kwin_focus.h"
#include "support/child_process.h"
#include "support/private_bus.h"
#include "support/temp_dir.h"

namespace halvex::app {
namespace {

class KWinFocusTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus_.available()) {
            GTEST_SKIP() << bus_.reason().toStdString();
        }
        ours_ = QDBusConnection::connectToBus(bus_.address(), QStringLiteral("kwin-watcher"));
        other_ = QDBusConnection::connectToBus(bus_.address(), QStringLiteral("kwin-other"));
        ASSERT_TRUE(ours_.isConnected());
    }
    void TearDown() override {
        kwin_.stop(SIGTERM);
        for (const char* name : {"kwin-watcher", "kwin-other"}) {
            QDBusConnection::disconnectFromBus(QString::fromLatin1(name));
        }
    }
    // Starts the stand-in, which reports `windows` once a script runs.
    void startKWin(const std::vector<std::string>& windows) {
        std::vector<std::string> args = {HALVEX_KWIN_STANDIN, folder_.file("kwin.log")};
        args.insert(args.end(), windows.begin(), windows.end());
        ASSERT_TRUE(
            kwin_.start(args, {"DBUS_SESSION_BUS_ADDRESS=" + bus_.address().toStdString()}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return KWinFocusWatch::present(ours_); }, 5000));
    }
    QStringList logged() const {
        QFile file(QString::fromStdString(folder_.file("kwin.log")));
        return file.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                   : QStringList();
    }
    QString script() const {
        QFile file(QString::fromStdString(folder_.file("kwin.log.js")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    test::PrivateBus bus_;
    testing::TempDir folder_;
    test::ChildProcess kwin_;
    QDBusConnection ours_{QString()};
    QDBusConnection other_{QString()};
};

TEST_F(KWinFocusTest, TheScriptReportsActivatedWindowsAndOnlyKWinIsHeard) {
    startKWin({"4321:Game.exe", "-"});
    std::vector<platform::FocusedWindow> seen;
    KWinFocusWatch watch(ours_);
    std::string error;
    ASSERT_TRUE(watch.start([&](const platform::FocusedWindow& f) { seen.push_back(f); }, error))
        << error;
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 2; }, 5000));
    EXPECT_EQ(seen[0], (platform::FocusedWindow{1, 4321, {"game.exe", "Game.exe"}}));
    EXPECT_EQ(seen[1], platform::FocusedWindow{});  // no window: nothing named

    // An earlier run's script is unloaded before this one is loaded, under its name.
    const QStringList log = logged();
    ASSERT_GE(log.size(), 4);
    EXPECT_EQ(log[1], QStringLiteral("unload ") + QString::fromLatin1(kKWinPluginName));
    EXPECT_TRUE(log[2].startsWith(QStringLiteral("load ")));
    EXPECT_TRUE(log[2].endsWith(QLatin1Char(' ') + QString::fromLatin1(kKWinPluginName)));
    EXPECT_EQ(log[3], QStringLiteral("run"));
    // It reports to this connection, on KWin 6 and KWin 5 alike.
    const QString text = script();
    EXPECT_TRUE(text.contains(QLatin1Char('"') + ours_.baseService() + QLatin1Char('"')))
        << text.toStdString();
    for (const char* part :
         {"workspace.windowActivated", "workspace.clientActivated", "String(window.pid)"}) {
        EXPECT_TRUE(text.contains(QLatin1String(part))) << part;
    }

    // Anyone else could steer the profiles: refused.
    QDBusMessage call = QDBusMessage::createMethodCall(
        ours_.baseService(), QString::fromLatin1(kFocusPath), QString::fromLatin1(kFocusInterface),
        QStringLiteral("WindowActivated"));
    call << QStringLiteral("1") << QStringLiteral("x") << QStringLiteral("x");
    const QDBusMessage stranger = other_.call(call, QDBus::BlockWithGui, 3000);
    EXPECT_EQ(stranger.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
    EXPECT_EQ(seen.size(), 2u);

    watch.stop();
    EXPECT_EQ(logged().size(), 5);
    EXPECT_EQ(logged().value(4), QStringLiteral("unload ") + QString::fromLatin1(kKWinPluginName));
    // Stopped, nothing is taken any more.
    EXPECT_NE(other_.call(call, QDBus::BlockWithGui, 3000).type(), QDBusMessage::ReplyMessage);
    EXPECT_FALSE(QFile::exists(log[2].section(QLatin1Char(' '), 1, 1)));
}

TEST_F(KWinFocusTest, WithoutKWinTheFocusIsUnavailable) {
    EXPECT_FALSE(KWinFocusWatch::present(ours_));
    KWinFocusWatch watch(ours_);
    std::string error;
    EXPECT_FALSE(watch.start([](const platform::FocusedWindow&) {}, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace halvex::app
