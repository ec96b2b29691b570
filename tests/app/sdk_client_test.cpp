// A published client of the SDK protocol, written by others (the npm package
// openrgb-sdk, installed at test time into the build folder), against the window's SDK
// server over the four emulated devices: it lists the controllers with their zones and
// LED counts, and the colours it sets reach the emulated keyboard. Skipped only when the
// npm registry cannot be reached.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "app/sdk_service.h"
#include "devices/tervalin_usb_device.h"
#include "emulator/emulator.h"
#include "emulator/firmware.h"
#include "sdk_frames.h"
#include "support/window_fixture.h"

namespace halvex::app {
namespace sdk_client_test {

constexpr char kPackage[] = "openrgb-sdk";
constexpr char kVersion[] = "0.6.0";

struct Installed {
    bool ok = false;
    bool unreachable = false;  // the registry did not answer
    std::string output;
};

std::string installedVersion(const QString& folder) {
    QFile file(folder + QStringLiteral("/node_modules/openrgb-sdk/package.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(file.readAll())
        .object()
        .value(QStringLiteral("version"))
        .toString()
        .toStdString();
}

// The package in the build folder, installed once with npm.
Installed installClient() {
    const QString folder = QStringLiteral(HALVEX_SDK_CLIENT_DIR);
    if (installedVersion(folder) == kVersion) {
        return {true, false, {}};
    }
    const QString npm = QStandardPaths::findExecutable(QStringLiteral("npm"));
    if (npm.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty()) {
        return {false, false, "Node.js with npm is not installed (scripts/setup.sh installs it)"};
    }
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(npm, {QStringLiteral("install"), QStringLiteral("--no-audit"),
                    QStringLiteral("--no-fund"), QStringLiteral("--prefix"), folder,
                    QStringLiteral("%1@%2").arg(QLatin1String(kPackage), QLatin1String(kVersion))});
    const bool finished = run.waitForFinished(180000);
    Installed result;
    result.output = QString::fromUtf8(run.readAll()).toStdString();
    result.ok = finished && run.exitCode() == 0 && installedVersion(folder) == kVersion;
    for (const char* sign : {"ENOTFOUND", "EAI_AGAIN", "ECONNREFUSED", "ECONNRESET", "ETIMEDOUT",
                             "ENETUNREACH", "EHOSTUNREACH", "network request"}) {
        result.unreachable = result.unreachable || result.output.find(sign) != std::string::npos;
    }
    if (!finished) {
        run.kill();
        run.waitForFinished();
        result.unreachable = true;  // no answer in three minutes
    }
    return result;
}

class SdkPublishedClientTest : public test::MainWindowFixture {
protected:
    static void SetUpTestSuite() { installed_ = installClient(); }

    void SetUp() override {
        if (!installed_.ok) {
            if (installed_.unreachable) {
                GTEST_SKIP() << "the npm registry cannot be reached to install " << kPackage << "@"
                             << kVersion << ":\n"
                             << installed_.output;
            }
            FAIL() << "installing " << kPackage << "@" << kVersion << " failed:\n"
                   << installed_.output;
        }
        MainWindowFixture::SetUp();
        for (const char* name : {"keyboard", "mouse", "mousepad", "headset"}) {
            ASSERT_TRUE(emu_->plug(name)) << name;
        }
        settle();
        waitForDeviceWork();
        sdk_ = window_->sdkService();
        ASSERT_TRUE(sdk_->start({QStringLiteral("127.0.0.1"), 0})) << sdk_->error().toStdString();
    }

    // Runs the client; its report, once it printed it (it then waits on its input).
    QJsonObject runClient(QProcess& node, const QString& version) {
        QStringList args = {QStringLiteral(HALVEX_SDK_CLIENT_SCRIPT),
                            QStringLiteral(HALVEX_SDK_CLIENT_DIR) + QStringLiteral("/node_modules"),
                            QString::number(sdk_->port())};
        if (!version.isEmpty()) {
            args.push_back(version);
        }
        node.start(QStandardPaths::findExecutable(QStringLiteral("node")), args);
        QByteArray out;
        const bool printed = QTest::qWaitFor(
            [&] {
                out += node.readAllStandardOutput();
                return out.contains('\n') || node.state() == QProcess::NotRunning;
            },
            20000);
        EXPECT_TRUE(printed && out.contains('\n'))
            << "the client printed nothing: " << node.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(out.left(out.indexOf('\n'))).object();
    }
    static void finish(QProcess& node) {
        node.write("quit\n");
        if (!node.waitForFinished(5000)) {
            node.kill();
            node.waitForFinished();
        }
    }
    static Installed installed_;
    SdkService* sdk_ = nullptr;
};

Installed SdkPublishedClientTest::installed_;

TEST_F(SdkPublishedClientTest, ListsTheFourControllersAndSetsTheKeyboardsColours) {
    for (const QString& version : {QString(), QStringLiteral("3")}) {
        SCOPED_TRACE("protocol " + (version.isEmpty() ? std::string("as agreed") : "forced to 3"));
        QProcess node;
        const QJsonObject report = runClient(node, version);
        EXPECT_EQ(report.value(QStringLiteral("protocol")).toInt(), version.isEmpty() ? 5 : 3);
        ASSERT_EQ(report.value(QStringLiteral("count")).toInt(), 4);
        const QJsonArray devices = report.value(QStringLiteral("devices")).toArray();
        ASSERT_EQ(devices.size(), 4);
        // What the client read is what the server describes, for every controller.
        const std::vector<int> ids = sdk_->devices().controllerIds();
        std::map<int, int> ledsOfType;
        for (qsizetype i = 0; i < devices.size(); ++i) {
            const QJsonObject seen = devices[i].toObject();
            const sdk::Controller c = sdk_->devices().describe(ids[static_cast<size_t>(i)]);
            const std::string name = seen.value(QStringLiteral("name")).toString().toStdString();
            SCOPED_TRACE(name);
            EXPECT_EQ(name, c.name);
            EXPECT_EQ(seen.value(QStringLiteral("type")).toInt(), c.type);
            EXPECT_EQ(seen.value(QStringLiteral("vendor")).toString(), QStringLiteral("Ulvaro"));
            const int leds = seen.value(QStringLiteral("leds")).toInt();
            EXPECT_EQ(leds, static_cast<int>(c.leds.size()));
            EXPECT_EQ(seen.value(QStringLiteral("colours")).toInt(), leds);
            const QJsonArray zones = seen.value(QStringLiteral("zones")).toArray();
            ASSERT_EQ(zones.size(), static_cast<qsizetype>(c.zones.size()));
            int inZones = 0;
            for (qsizetype z = 0; z < zones.size(); ++z) {
                const QJsonObject zone = zones[z].toObject();
                EXPECT_EQ(zone.value(QStringLiteral("name")).toString().toStdString(),
                          c.zones[static_cast<size_t>(z)].name);
                EXPECT_EQ(zone.value(QStringLiteral("leds")).toInt(),
                          static_cast<int>(c.zones[static_cast<size_t>(z)].ledsCount));
                inZones += zone.value(QStringLiteral("leds")).toInt();
            }
            EXPECT_EQ(inZones, leds);
            const QJsonArray modes = seen.value(QStringLiteral("modes")).toArray();
            ASSERT_EQ(modes.size(), static_cast<qsizetype>(c.modes.size()));
            EXPECT_EQ(modes[0].toString(), QStringLiteral("Direct"));
            ledsOfType[seen.value(QStringLiteral("type")).toInt()] = leds;
        }
        // Keyboard (all 126 keys lit), mouse, mouse mat, headset.
        EXPECT_EQ(ledsOfType, (std::map<int, int>{{5, 126}, {6, 15}, {7, 15}, {8, 13}}));

        const std::vector<uint8_t> wanted =
            sdk_testing::KeyboardFrameOf(emu_->keyboard(), {0x21, 0x43, 0x65});
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return emu_->keyboard().region(emulator::Region::Frame) == wanted; }, 5000));
        devices::CTervalinUSBDevice* keyboard = window_->devicePage(1);
        EXPECT_TRUE(keyboard->directActive());
        EXPECT_EQ(keyboard->directClient(), QStringLiteral("Halvex test client"));
        finish(node);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !keyboard->directActive(); }, 5000));
        waitForDeviceWork();
    }
}

}  // namespace sdk_client_test
}  // namespace halvex::app
