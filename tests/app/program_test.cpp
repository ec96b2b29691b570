// The halvex program as a user runs it: pictures without a display, the display
// check, one instance per user on the session bus or through the lock file, and the SDK
// server asked for on the command line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <signal.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/private_bus.h"
#include "support/temp_dir.h"

namespace halvex::test {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Sanitized builds start several times slower; the limit is about a hung second instance.
constexpr qint64 kSecondInstanceLimitMs = 6000;
constexpr qint64 kQuitLimitMs = 6000;
#else
constexpr qint64 kSecondInstanceLimitMs = 1000;
constexpr qint64 kQuitLimitMs = 2000;
#endif

QString program() {
    return QStringLiteral(HALVEX_BINARY);
}

// The program's environment with no display, private runtime and bus settings, and the
// user data in the runtime folder instead of the user's own.
QProcessEnvironment baseEnvironment(const QString& runtimeDir, const QString& busAddress) {
    // Starts from the real environment, so settings such as library paths survive, and then
    // removes what would let the user's desktop or debugging setup change the result.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "HALVEX_EMULATE", "HALVEX_TRACE"}) {
        env.remove(QString::fromLatin1(name));
    }
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    env.insert(QStringLiteral("XDG_DATA_HOME"), runtimeDir + QStringLiteral("/data"));
    // Set in every case, so the user's own session bus is never used. Tests without a bus pass a
    // socket path that does not exist.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    return env;
}

// A running halvex whose trace lines are collected.
class Running {
public:
    explicit Running(const QProcessEnvironment& env, const QStringList& args = {}) {
        // The environment has to be set before start(), because a process receives it when it is
        // launched.
        process_.setProcessEnvironment(env);
        process_.start(program(), args);
    }
    ~Running() {
        // Asks the program to quit and kills it only after 5 seconds. Waiting for the end matters,
        // since a later start in the same test may need the lock this process holds.
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000)) {
                process_.kill();
                process_.waitForFinished(5000);
            }
        }
    }
    // Waits until stderr holds text.
    bool waitFor(const QString& text, int ms = 20000) {
        QElapsedTimer clock;
        clock.start();
        // Ends on the text, on the time limit or when the process exits, so a crash at startup
        // does not use up the full 20 seconds.
        while (!err_.contains(text) && clock.elapsed() < ms &&
               process_.state() != QProcess::NotRunning) {
            process_.waitForReadyRead(50);
            err_ += QString::fromUtf8(process_.readAllStandardError());
        }
        // Picks up output that arrived between the last read and the exit of the process.
        err_ += QString::fromUtf8(process_.readAllStandardError());
        return err_.contains(text);
    }
    QString err() const { return err_; }
    QProcess& process() { return process_; }

private:
    QProcess process_;
    // Grows over all calls of waitFor and is not cleared, so text seen earlier satisfies a later
    // wait at once.
    QString err_;
};

class ProgramTest : public ::testing::Test {
protected:
    testing::TempDir folder_;
    // Built from folder_, which must stay declared above it because members are initialised in
    // declaration order.
    const QString runtime_ = QString::fromStdString(folder_.path().string());
};

TEST_F(ProgramTest, ScreenshotWorksWithoutADisplay) {
    const QString shot = runtime_ + "/shot.png";
    QProcess run;
    run.setProcessEnvironment(
        baseEnvironment(runtime_, QStringLiteral("unix:path=/nonexistent/bus")));
    run.start(program(), {QStringLiteral("--screenshot"), shot});
    ASSERT_TRUE(run.waitForFinished(30000));
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    EXPECT_TRUE(QString::fromUtf8(run.readAllStandardOutput()).contains(QStringLiteral("saved")));

    const QImage image(shot);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1000, 640));
    // Dark title bar, the red accent line under it, and a lighter body.
    const QColor title = image.pixelColor(500, 10);
    EXPECT_LT(title.lightness(), 40);
    const QColor accent = image.pixelColor(60, 56);
    EXPECT_GT(accent.red(), 180);
    EXPECT_LT(accent.green(), 90);
    EXPECT_NE(image.pixelColor(500, 10), image.pixelColor(20, 300));
}

TEST_F(ProgramTest, WindowsNeedADisplay) {
    QProcess run;
    run.setProcessEnvironment(
        baseEnvironment(runtime_, QStringLiteral("unix:path=/nonexistent/bus")));
    // The base environment has no QT_QPA_PLATFORM, so no offscreen platform hides the missing
    // display. The program must exit with 1 and point to --screenshot.
    run.start(program(), {QStringLiteral("--emulate")});
    ASSERT_TRUE(run.waitForFinished(30000));
    EXPECT_EQ(run.exitCode(), 1);
    const QString err = QString::fromUtf8(run.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("no display"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("--screenshot"))) << err.toStdString();

    // The same environment without a display must not stop --version.
    QProcess version;
    version.setProcessEnvironment(run.processEnvironment());
    version.start(program(), {QStringLiteral("--version")});
    ASSERT_TRUE(version.waitForFinished(30000));
    EXPECT_EQ(version.exitCode(), 0);
    EXPECT_TRUE(version.readAllStandardOutput().startsWith("halvex "));
}

TEST_F(ProgramTest, SecondInstanceActivatesTheFirstOnTheBus) {
    PrivateBus bus;
    if (!bus.available()) {
        GTEST_SKIP() << bus.reason().toStdString();
    }
    QProcessEnvironment env = baseEnvironment(runtime_, bus.address());
    // The offscreen platform lets the window run without a display, and the trace setting below
    // makes the program write the lines that waitFor looks for.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HALVEX_TRACE"), QStringLiteral("ui"));

    Running first(env);
    // The first instance must be up before the second starts, or the two would race for the role.
    ASSERT_TRUE(first.waitFor(QStringLiteral("activate 0 0"))) << first.err().toStdString();

    QElapsedTimer clock;
    clock.start();
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(program());
    // The wait is far longer than the limit checked below, so a slow second instance fails on its
    // measured time and the messages after it are still checked.
    ASSERT_TRUE(second.waitForFinished(20000));
    const qint64 took = clock.elapsed();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_LT(took, kSecondInstanceLimitMs);
    EXPECT_TRUE(QString::fromUtf8(second.readAllStandardError())
                    .contains(QStringLiteral("another instance runs")));

    // The startup line ended in 0 0, so output collected earlier cannot satisfy this wait for 0 1.
    EXPECT_TRUE(first.waitFor(QStringLiteral("activate 0 1"), 5000)) << first.err().toStdString();
    EXPECT_EQ(first.process().state(), QProcess::Running);
}

TEST_F(ProgramTest, WithoutABusTheLockFileKeepsOneInstance) {
    QProcessEnvironment env =
        baseEnvironment(runtime_, QStringLiteral("unix:path=/nonexistent/bus"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HALVEX_TRACE"), QStringLiteral("ui"));
    {
        // The inner block ends the first process before the last start below; its destructor waits
        // for the exit.
        Running first(env);
        ASSERT_TRUE(first.waitFor(QStringLiteral("activate 0 0"))) << first.err().toStdString();
        // The lock file lies in XDG_RUNTIME_DIR, here the test's temporary folder, so a halvex the
        // user is running does not interfere.
        EXPECT_TRUE(QFile::exists(runtime_ + "/Ulvaro Control X.lock"));

        QProcess second;
        second.setProcessEnvironment(env);
        second.start(program());
        ASSERT_TRUE(second.waitForFinished(20000));
        EXPECT_EQ(second.exitCode(), 0);
        // The wording differs from the bus case, "holds" instead of "runs", which shows that the
        // lock file turned the second instance away.
        EXPECT_TRUE(QString::fromUtf8(second.readAllStandardError())
                        .contains(QStringLiteral("another instance holds")));
        EXPECT_EQ(first.process().state(), QProcess::Running);
    }
    // The lock goes with the process that held it.
    Running again(env);
    // Reaching the startup line again shows that the ended process left nothing that blocks a new
    // start.
    EXPECT_TRUE(again.waitFor(QStringLiteral("activate 0 0"))) << again.err().toStdString();
}

TEST_F(ProgramTest, StartUpRemovesTheTemporaryFilesOfInterruptedSaves) {
    // What a save killed before its rename leaves: ".NAME.tmpPID-N" of a process gone.
    QProcess ended;
    ended.start(QStringLiteral("true"));
    ASSERT_TRUE(ended.waitForFinished(5000));
    const std::string gone = std::to_string(ended.processId());
    const std::string alive = std::to_string(::getpid());
    const std::filesystem::path root = folder_.path();
    const std::vector<std::filesystem::path> stale = {
        root / "data/Ulvaro Control X" / (".ProfileList.ini.tmp" + gone + "-0"),
        root / "data/Ulvaro Control X/keyboard" / (".a1b2.Json.tmp" + gone + "-3"),
        root / "config/Ulvaro Control X" / (".settings.ini.tmp" + gone + "-1"),
        root / "config/autostart" / (".org.halvex.UlvaroControlX.desktop.tmp" + gone + "-0"),
        root / "cache/halvex/UpdateData" / (".kb.bin.tmp" + gone + "-0"),
    };
    const std::vector<std::filesystem::path> kept = {
        root / "data/Ulvaro Control X/keyboard" / (".a1b2.Json.tmp" + alive + "-3"),
        root / "config/autostart" / (".other.desktop.tmp" + gone + "-0"),
        root / "data/Ulvaro Control X/keyboard/a1b2.Json",
    };
    for (const auto& file : stale) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "half a save";
    }
    for (const auto& file : kept) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "{}";
    }
    QProcessEnvironment env =
        baseEnvironment(runtime_, QStringLiteral("unix:path=/nonexistent/bus"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HALVEX_TRACE"), QStringLiteral("ui"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), runtime_ + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), runtime_ + QStringLiteral("/cache"));
    Running run(env);
    ASSERT_TRUE(run.waitFor(QStringLiteral("activate 0 0"))) << run.err().toStdString();
    EXPECT_TRUE(run.err().contains(QStringLiteral("removed 5 temporary files")))
        << run.err().toStdString();
    for (const auto& file : stale) {
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
    }
    for (const auto& file : kept) {
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
    }
}

// The live colour frames (command 0x12) the trace shows going to the keyboard: for each,
// where its chunk ends in the frame.
std::vector<int> frameChunkEnds(const QString& trace) {
    QFile file(trace);
    std::vector<int> ends;
    if (!file.open(QIODevice::ReadOnly)) {
        return ends;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // "> path 04 sum sum command length offset-low offset-high ..."
        if (fields.size() > 8 && fields[0] == ">" && fields[2] == "04" && fields[5] == "12") {
            ends.push_back(fields[6].toInt(nullptr, 16) + fields[7].toInt(nullptr, 16) +
                           256 * fields[8].toInt(nullptr, 16));
        }
    }
    return ends;
}

// A logout sends SIGTERM: the program ends as through the tray's "Exit" while the keyboard
// streams its frames, and the next start takes the instance at once.
TEST_F(ProgramTest, ATerminationRequestEndsTheProgramInOrder) {
    PrivateBus bus;
    if (!bus.available()) {
        GTEST_SKIP() << bus.reason().toStdString();
    }
    const QString trace = runtime_ + QStringLiteral("/emulator.trace");
    QProcessEnvironment env = baseEnvironment(runtime_, bus.address());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HALVEX_TRACE"), QStringLiteral("ui"));
    env.insert(QStringLiteral("HALVEX_EMULATE"), QStringLiteral("keyboard"));
    env.insert(QStringLiteral("HALVEX_EMULATOR_TRACE"), trace);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), runtime_ + QStringLiteral("/config"));

    QDBusConnection watcher =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("quit-watcher"));
    ASSERT_TRUE(watcher.isConnected());

    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        QFile::remove(trace);
        Running first(env);
        ASSERT_TRUE(first.waitFor(QStringLiteral("activate 0 0"))) << first.err().toStdString();
        // The screen mode streams every frame to the keyboard.
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.halvex.UlvaroControlX"),
            QStringLiteral("/org/halvex/UlvaroControlX/Devices"),
            QStringLiteral("org.halvex.UlvaroControlX.Devices"), QStringLiteral("SetEffect"));
        call << QStringLiteral("keyboard") << 30;
        const QDBusMessage reply = watcher.call(call, QDBus::Block, 10000);
        ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return frameChunkEnds(trace).size() > 20; }, 10000));

        QElapsedTimer clock;
        clock.start();
        ::kill(first.process().processId(), signal);
        ASSERT_TRUE(first.process().waitForFinished(10000));
        EXPECT_LT(clock.elapsed(), kQuitLimitMs) << signal;
        EXPECT_EQ(first.process().exitStatus(), QProcess::NormalExit) << signal;
        EXPECT_EQ(first.process().exitCode(), 0) << signal;
        first.waitFor(QStringLiteral("退出测试"), 0);
        EXPECT_TRUE(first.err().contains(QStringLiteral("quit on signal"))) << signal;

        // The stream stopped between frames: its last chunk is a frame's last.
        const std::vector<int> ends = frameChunkEnds(trace);
        ASSERT_FALSE(ends.empty());
        EXPECT_EQ(ends.back(), *std::max_element(ends.begin(), ends.end())) << signal;

        // The next start takes the instance at once.
        Running again(env);
        EXPECT_TRUE(again.waitFor(QStringLiteral("activate 0 0"))) << again.err().toStdString();
        EXPECT_FALSE(again.err().contains(QStringLiteral("another instance")));
    }
}

// A port nothing listens on just now.
quint16 freePort() {
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    return probe.serverPort();
}

TEST_F(ProgramTest, TheCommandLineSwitchesTheSdkServerOnForOneRun) {
    QProcessEnvironment env =
        baseEnvironment(runtime_, QStringLiteral("unix:path=/nonexistent/bus"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HALVEX_TRACE"), QStringLiteral("ui,lighting"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), runtime_ + QStringLiteral("/config"));
    {
        Running off(env, {QStringLiteral("--emulate=keyboard")});
        ASSERT_TRUE(off.waitFor(QStringLiteral("activate 0 0"))) << off.err().toStdString();
        EXPECT_FALSE(off.err().contains(QStringLiteral("sdk: listening")));  // off by default
    }
    const QString port = QString::number(freePort());
    Running on(env, {QStringLiteral("--emulate=keyboard"), QStringLiteral("--sdk-server=") + port});
    ASSERT_TRUE(on.waitFor(QStringLiteral("sdk: listening on 127.0.0.1:") + port))
        << on.err().toStdString();
    ASSERT_TRUE(on.waitFor(QStringLiteral("keyboard served"))) << on.err().toStdString();
    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), port.toUShort());
    ASSERT_TRUE(client.waitForConnected(5000));
    // Controller count: "ORGB", device 0, packet 0, no body.
    const char request[16] = {'O', 'R', 'G', 'B'};
    client.write(request, sizeof request);
    QByteArray reply;
    while (reply.size() < 20 && client.waitForReadyRead(5000)) {
        reply += client.readAll();
    }
    ASSERT_EQ(reply.size(), 20);
    EXPECT_EQ(reply.left(4), QByteArray("ORGB"));
    EXPECT_EQ(static_cast<uint8_t>(reply[16]), 1);  // the keyboard
}

}  // namespace
}  // namespace halvex::test
