// A published client of the SDK protocol, written by others (the npm package
// openrgb-sdk, installed at test time into the build folder), against the window's SDK
// server over the four emulated devices: it lists the controllers with their zones and
// LED counts, and the colours it sets reach the emulated keyboard. Skipped only when the
// npm registry cannot be reached.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/sdk_service.h"
#include "devices/tervalin_usb_device.h"
#include "emulator/emulator.h"
#include "emulator/firmware.h"
#include "sdk_frames.h"
#include "support/child_process.h"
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

std::string textOf(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string installedVersion(const std::filesystem::path& folder) {
    const QJsonDocument json = QJsonDocument::fromJson(
        QByteArray::fromStdString(textOf(folder / "node_modules/openrgb-sdk/package.json")));
    return json.object().value(QStringLiteral("version")).toString().toStdString();
}

// The package in the build folder, installed once with npm. Programs are started with
// posix_spawn, which the thread sanitizer takes in a process that runs threads.
Installed installClient() {
    const std::filesystem::path folder = HALVEX_SDK_CLIENT_DIR;
    if (installedVersion(folder) == kVersion) {
        return {true, false, {}};
    }
    const std::string npm = test::findProgram("npm");
    if (npm.empty() || test::findProgram("node").empty()) {
        return {false, false, "Node.js with npm is not installed (scripts/setup.sh installs it)"};
    }
    std::filesystem::create_directories(folder);
    const std::filesystem::path log = folder / "install.log";
    std::filesystem::remove(log);
    test::ChildProcess run;
    Installed result;
    if (!run.start({npm, "install", "--no-audit", "--no-fund", "--prefix", folder.string(),
                    std::string(kPackage) + "@" + kVersion},
                   {}, log.string())) {
        return {false, false, "npm could not be started"};
    }
    const int status = run.wait(std::chrono::minutes(3));
    result.output = textOf(log);
    result.ok = status == 0 && installedVersion(folder) == kVersion;
    // A registry whose certificate this machine cannot verify is out of reach as well: npm
    // is never told to skip the check.
    for (const char* sign :
         {"ENOTFOUND", "EAI_AGAIN", "ECONNREFUSED", "ECONNRESET", "ETIMEDOUT", "ENETUNREACH",
          "EHOSTUNREACH", "network request", "SELF_SIGNED_CERT_IN_CHAIN",
          "DEPTH_ZERO_SELF_SIGNED_CERT", "UNABLE_TO_GET_ISSUER_CERT",
          "UNABLE_TO_VERIFY_LEAF_SIGNATURE", "CERT_HAS_EXPIRED"}) {
        result.unreachable = result.unreachable || result.output.find(sign) != std::string::npos;
    }
    if (status == -1 && run.running()) {
        run.stop(SIGKILL);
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

    // Starts the client; its report, once it printed it (it then stays connected).
    QJsonObject runClient(test::ChildProcess& node, const std::string& version,
                          const std::string& colour) {
        const std::filesystem::path out = std::filesystem::path(HALVEX_SDK_CLIENT_DIR) /
                                          ("report-" + std::to_string(::getpid()) + ".txt");
        std::filesystem::remove(out);
        std::vector<std::string> args = {test::findProgram("node"), HALVEX_SDK_CLIENT_SCRIPT,
                                         std::string(HALVEX_SDK_CLIENT_DIR) + "/node_modules",
                                         std::to_string(sdk_->port())};
        args.push_back(version);
        args.push_back(colour);
        EXPECT_TRUE(node.start(args, {}, out.string()));
        std::string text;
        const bool printed = QTest::qWaitFor(
            [&] {
                text = textOf(out);
                return text.find('\n') != std::string::npos || !node.running();
            },
            20000);
        std::filesystem::remove(out);
        const size_t line = text.find('{');
        EXPECT_TRUE(printed && line != std::string::npos) << "the client printed: " << text;
        if (line == std::string::npos) {
            return {};
        }
        return QJsonDocument::fromJson(QByteArray::fromStdString(text.substr(line))).object();
    }

    static Installed installed_;
    SdkService* sdk_ = nullptr;
};

Installed SdkPublishedClientTest::installed_;

TEST_F(SdkPublishedClientTest, ListsTheFourControllersAndSetsTheKeyboardsColours) {
    // Each client paints its own colour, so the second one's frames are not mistaken for
    // the first one's, which the keyboard still holds.
    const struct {
        std::string version;
        std::string colour;
        std::array<uint8_t, 3> rgb;
    } clients[] = {{"", "214365", {0x21, 0x43, 0x65}}, {"3", "653412", {0x65, 0x34, 0x12}}};
    for (const auto& client : clients) {
        const std::string& version = client.version;
        SCOPED_TRACE("protocol " + (version.empty() ? std::string("as agreed") : "forced to 3"));
        test::ChildProcess node;
        const QJsonObject report = runClient(node, version, client.colour);
        EXPECT_EQ(report.value(QStringLiteral("protocol")).toInt(), version.empty() ? 5 : 3);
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
            sdk_testing::KeyboardFrameOf(emu_->keyboard(), client.rgb);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return emu_->keyboard().region(emulator::Region::Frame) == wanted; }, 5000));
        devices::CTervalinUSBDevice* keyboard = window_->devicePage(1);
        EXPECT_TRUE(keyboard->directActive());
        EXPECT_EQ(keyboard->directClient(), QStringLiteral("Halvex test client"));
        node.stop(SIGTERM);  // it disconnects
        EXPECT_TRUE(QTest::qWaitFor([&] { return !keyboard->directActive(); }, 5000));
        waitForDeviceWork();
    }
}

}  // namespace sdk_client_test
}  // namespace halvex::app
