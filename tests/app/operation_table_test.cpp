// Every kind of operation of the table through the device interface on a private bus and
// through halvexctl against the running window, over the emulated devices: what reached
// each device, byte for byte. Also the table itself: its names agree with the catalogue
// and the bus answers calls that do not fit a row as the library would.
#include <gtest/gtest.h>

#include <json/reader.h>
#include <json/value.h>
#include <QDBusConnection>
#include <QDBusMessage>

#include <QTest>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "app/auto_profile.h"
#include "app/device_bus.h"
#include "app/device_control.h"
#include "app/main_wnd.h"
#include "app/operation_table.h"
#include "app/program_bus.h"
#include "device_bus_fixture.h"
#include "devices/key_names.h"
#include "devices/keyboard_block.h"
#include "devices/keyboard_keys.h"
#include "devices/mouse_block.h"
#include "devices/tervalin_hs6533_device.h"
#include "devices/tervalin_keyboard_device.h"
#include "devices/tervalin_mouse_device.h"
#include "emulator/firmware.h"
#include "link/catalogue.h"
#include "panels/device_profile_ui.h"
#include "support/child_process.h"
#include "support/private_bus.h"
#include "support/window_fixture.h"
#include "ui/dialogs/message_box.h"
#include "ui/skin/resource_manager.h"

namespace halvex::app {
namespace {

using HeldBytes = std::vector<uint8_t>;

class OperationTableTest : public test_bus::DeviceBusFixture {
protected:
    OperationTableTest() : DeviceBusFixture("ops") {}
    void SetUp() override {
        DeviceBusFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        for (const char* name : {"keyboard", "mouse", "headset"}) {
            ASSERT_TRUE(emu_->plug(name)) << name;
        }
        settle();
    }

    QDBusMessage call(const std::string& member, const QVariantList& args) {
        return DeviceBusFixture::call(QString::fromStdString(member), args, 10000);
    }
    // halvexctl against the window on the private bus: its status and what it printed.
    std::pair<int, std::string> ctl(std::vector<std::string> args) {
        args.insert(args.begin(), HALVEXCTL_PATH);
        const testing::TempDir folder;
        test::ChildProcess child;
        EXPECT_TRUE(child.start(
            args, {"DBUS_SESSION_BUS_ADDRESS=" + bus_->address().toStdString(), "HALVEX_EMULATE="},
            folder.file("out.txt")));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !child.running(); }, 15000));
        const int status = child.wait(std::chrono::seconds(1));
        std::stringstream text;
        text << std::ifstream(folder.file("out.txt")).rdbuf();
        return {status, text.str()};
    }
    devices::CTervalinKeyboardDevice* keyboard() {
        return qobject_cast<devices::CTervalinKeyboardDevice*>(
            window_->devicePage(ops::kindOfName("keyboard")));
    }
    devices::CTervalinMouseDevice* mouse() {
        return qobject_cast<devices::CTervalinMouseDevice*>(
            window_->devicePage(ops::kindOfName("mouse")));
    }
    devices::CTervalinHS6533Device* headset() {
        return qobject_cast<devices::CTervalinHS6533Device*>(
            window_->devicePage(ops::kindOfName("headset")));
    }
    // The three bytes the keyboard holds for key `name` in its key table.
    HeldBytes keyboardKey(const char* name) {
        const int id = devices::FindKeyId(devices::KeyboardKeySet(), name);
        EXPECT_GE(id, 0) << name;
        const size_t position = keyboard()->keyMaps().position[static_cast<size_t>(id)];
        const auto table = emu_->keyboard().region(emulator::Region::KeyTable);
        return {table.begin() + static_cast<long>(3 * position),
                table.begin() + static_cast<long>(3 * position + 3)};
    }
    HeldBytes keyboardBytes(std::initializer_list<size_t> at) {
        const auto block = emu_->keyboard().settingsBlock(0);
        HeldBytes bytes;
        for (const size_t i : at) {
            bytes.push_back(block[i]);
        }
        return bytes;
    }
    HeldBytes mouseBytes(size_t from, size_t count) {
        const auto block = emu_->mouse().settingsBlock(0);
        return {block.begin() + static_cast<long>(from),
                block.begin() + static_cast<long>(from + count)};
    }
    unsigned mouseStep(unsigned dpi) { return devices::stepOfDpi(dpi, mouse()->dpiScale()); }
    std::string macroFile() {
        const std::string path = macroFolder_.file("Two keys.mac");
        std::ofstream(path) << R"({"Events": [{"Action": 1, "Button": 4, "Type": 1, "Delay": 20},
                                              {"Action": 0, "Button": 4, "Type": 1, "Delay": 20}]})";
        return path;
    }

    testing::TempDir macroFolder_;
};

// One operation asked twice with other values, over the bus and then through halvexctl;
// after each, the bytes the device holds.
struct OperationCase {
    const char* name;
    std::string member;
    QVariantList bus;
    std::vector<std::string> ctl;
    std::function<HeldBytes()> held;
    HeldBytes afterBus;
    HeldBytes afterCtl;
};

TEST_F(OperationTableTest, EveryKindOfWriteReachesTheDeviceByBusAndByHalvexctl) {
    const QString kb = QStringLiteral("keyboard");
    const QString ms = QStringLiteral("mouse");
    namespace kbb = devices::block;
    namespace mb = devices::mouseblock;
    namespace st = devices::dpistage;
    const auto le16 = [](unsigned v) {
        return std::pair{static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)};
    };
    const auto [sleepLow, sleepHigh] = le16(60);
    const size_t stage2 = devices::dpiStageOffset(1);
    const size_t stage3 = devices::dpiStageOffset(2);
    const auto [s1600Low, s1600High] = le16(mouseStep(1600));
    const auto [s800Low, s800High] = le16(mouseStep(800));
    // The code of the effect the window's list calls "Static".
    uint8_t staticCode = 0;
    for (const auto& mode : keyboard()->lists().modes) {
        if (ui::CResourceManager::GetInstance().GetText(QString::fromStdString(mode.name)) ==
            QLatin1String("Static")) {
            staticCode = static_cast<uint8_t>(mode.code);
        }
    }
    ASSERT_NE(staticCode, 0);
    ASSERT_EQ(call("ImportMacro", {kb, QString::fromStdString(macroFile())}).type(),
              QDBusMessage::ReplyMessage);

    const OperationCase cases[] = {
        {"system settings",
         "SetKeyboardSettings",
         {kb, 3, 1, 4, -1, -1},
         {"--device", "keyboard", "keyboard", "set", "--report-rate", "250", "--win-lock", "off",
          "--sleep", "1min"},
         [&] {
             return keyboardBytes({kbb::kPollingRate, kbb::kWinLock, kbb::kSleep, kbb::kSleep + 1});
         },
         {3, 1, 0xFF, 0xFF},
         {1, 0, sleepLow, sleepHigh}},
        {"a key",
         "SetKey",
         {kb, QStringLiteral("F5"), QStringLiteral("media:volume-up")},
         {"--device", "keyboard", "keys", "set", "f5", "key:LCtrl+C"},
         [&] { return keyboardKey("F5"); },
         {0x30, 0xE9, 0x00},
         {0x20, 0x01, 0x06}},
        {"a macro on a key",
         "BindMacro",
         {kb, QStringLiteral("F6"), 1, -1, -1},
         {"--device", "keyboard", "macro", "bind", "F6", "1", "--mode", "toggle"},
         [&] { return keyboardKey("F6"); },
         {0x70, 0x00, 0x00},
         {0x70, 0x00, 0x02}},
        {"a DPI stage",
         "SetDpiStage",
         {ms, 2, 1600, -1, QStringLiteral("00ff00")},
         {"dpi", "set", "2", "--dpi", "800", "--colour", "112233"},
         [&] { return mouseBytes(stage2 + st::kDpiX, 7); },
         {s1600Low, s1600High, s1600Low, s1600High, 0x00, 0xFF, 0x00},
         {s800Low, s800High, s800Low, s800High, 0x11, 0x22, 0x33}},
        {"another stage switched off",
         "SetDpiStage",
         {ms, 3, -1, 0, QString()},
         {"dpi", "set", "3", "--enabled", "on"},
         [&] { return mouseBytes(stage3 + st::kActive, 1); },
         {0},
         {1}},
        {"the current stage",
         "SetCurrentDpiStage",
         {ms, 4},
         {"dpi", "current", "1"},
         [&] { return mouseBytes(mb::kCurrentDpiStage, 1); },
         {3},
         {0}},
        {"report rate and lift-off",
         "SetMouseSettings",
         {ms, 2, 1},
         {"mouse", "set", "--report-rate", "1000", "--lift-off", "1mm"},
         [&] {
             HeldBytes b = mouseBytes(mb::kReportRate, 1);
             const HeldBytes lift = mouseBytes(mb::kCorrectMinSq, 2);
             b.insert(b.end(), lift.begin(), lift.end());
             return b;
         },
         {2, 4, 16},
         {3, 2, 8}},
        {"lighting by number and by name",
         "SetLighting",
         {kb, 2, 1, -1, QString()},
         {"--device", "keyboard", "lighting", "set", "Static", "--brightness", "3"},
         [&] {
             return keyboardBytes({kbb::kMode, kbb::kBrightness});
         },
         {2, 1},
         {staticCode, 3}},
    };
    for (const OperationCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QDBusMessage reply = call(c.member, c.bus);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << describe(reply);
        EXPECT_EQ(c.held(), c.afterBus);
        const auto [status, text] = ctl(c.ctl);
        ASSERT_EQ(status, 0) << text;
        EXPECT_EQ(c.held(), c.afterCtl);
    }
    // The profile keeps what the device got.
    EXPECT_EQ(mouse()->currentDpiStage(), 0);
    EXPECT_EQ(keyboard()->profileData().CurrentKeyboardSettings().pollingRate, 1);
}

TEST_F(OperationTableTest, MacrosAreImportedListedAndDeletedOnlyWhenNoKeyPlaysThem) {
    const QString kb = QStringLiteral("keyboard");
    auto [status, text] = ctl({"--device", "keyboard", "macro", "import", macroFile()});
    ASSERT_EQ(status, 0) << text;
    std::tie(status, text) = ctl({"--device", "keyboard", "macro", "list"});
    EXPECT_EQ(text, "keyboard\t1\tTwo keys\t2\n");
    ASSERT_EQ(call("BindMacro", {kb, QStringLiteral("F6"), 1, -1, 3}).type(),
              QDBusMessage::ReplyMessage);
    // The key plays it three times; the macro memory holds its two steps.
    const int id = devices::FindKeyId(devices::KeyboardKeySet(), "F6");
    EXPECT_EQ(keyboard()->profileData().KeyList()[static_cast<size_t>(id)].current.code,
              (profile::KeyAssignment{0x71, 0, 3}));
    const auto memory = emu_->keyboard().region(emulator::Region::Macros);
    EXPECT_NE(std::count(memory.begin(), memory.end(), uint8_t{0}),
              static_cast<long>(memory.size()));
    std::tie(status, text) = ctl({"--device", "keyboard", "macro", "delete", "1"});
    EXPECT_EQ(status, 2);
    EXPECT_NE(text.find("played by a key"), std::string::npos) << text;
    ASSERT_EQ(call("SetKey", {kb, QStringLiteral("F6"), QStringLiteral("default")}).type(),
              QDBusMessage::ReplyMessage);
    std::tie(status, text) = ctl({"--device", "keyboard", "macro", "delete", "1"});
    EXPECT_EQ(status, 0) << text;
    std::tie(status, text) = ctl({"--device", "keyboard", "macro", "list"});
    EXPECT_EQ(text, "");
    std::tie(status, text) = ctl({"--device", "keyboard", "keys", "set", "F6", "macro:1"});
    EXPECT_EQ(status, 2);
    EXPECT_NE(text.find("no macros"), std::string::npos) << text;
}

TEST_F(OperationTableTest, TheHeadsetsSoundSettingsFollowTheBusAndHalvexctl) {
    const QString hs = QStringLiteral("headset");
    ASSERT_EQ(call("SetEqualizerPreset", {hs, 3}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(headset()->sound().settings().eqType, 3);
    auto [status, text] = ctl({"eq", "bands", "1,2,3,4,5,6,7,8,9,-10"});
    ASSERT_EQ(status, 0) << text;
    EXPECT_EQ(headset()->sound().view().bands, (headset::EqGains{1, 2, 3, 4, 5, 6, 7, 8, 9, -10}));
    EXPECT_EQ(headset()->sound().settings().eqType, headset::kCustomEqType);
    const bool micOn = headset()->sound().settings().micInSelect != 0;
    std::tie(status, text) =
        ctl({"mic", "set", "--level", "40", "--enabled", micOn ? "off" : "on"});
    ASSERT_EQ(status, 0) << text;
    EXPECT_EQ(headset()->sound().settings().micInValue, 40);
    EXPECT_EQ(headset()->sound().settings().micInSelect != 0, !micOn);
    const QDBusMessage monitor = call("SetMonitoring", {hs, 55, -1});
    ASSERT_EQ(monitor.type(), QDBusMessage::ReplyMessage) << describe(monitor);
    EXPECT_EQ(headset()->sound().settings().micMonitorValue, 55);
    // A kind's operation on another kind is refused before anything runs.
    EXPECT_EQ(call("SetEqualizerPreset", {QStringLiteral("keyboard"), 3}).errorName(),
              QString::fromLatin1(kErrorNotSupported));
    std::tie(status, text) = ctl({"--device", "mouse", "eq", "preset", "3"});
    EXPECT_EQ(status, 2);
}

TEST_F(OperationTableTest, ReadsAnswerInRowsWithTheirColumnsAndJson) {
    auto [status, text] = ctl({"--device", "mouse", "dpi", "list"});
    ASSERT_EQ(status, 0) << text;
    const auto& stages = mouse()->profileData().DpiStages();
    std::istringstream lines(text);
    std::string line;
    size_t stage = 0;
    while (std::getline(lines, line)) {
        ASSERT_LT(stage, stages.size());
        const std::string expected =
            "mouse\t" + std::to_string(stage + 1) + "\t" +
            (stages[stage].stageActive ? "yes" : "no") + "\t" +
            std::to_string(devices::dpiOfStep(stages[stage].stageDpiX, mouse()->dpiScale())) + "\t";
        EXPECT_EQ(line.substr(0, expected.size()), expected);
        ++stage;
    }
    EXPECT_EQ(stage, stages.size());
    std::tie(status, text) = ctl({"--json", "--device", "keyboard", "lighting", "list"});
    ASSERT_EQ(status, 0) << text;
    EXPECT_NE(text.find("\"word\" : \"static\""), std::string::npos) << text;
    // Rows over the bus carry the same columns.
    const QDBusMessage keys = call("ListKeys", {QStringLiteral("keyboard")});
    ASSERT_EQ(keys.type(), QDBusMessage::ReplyMessage) << describe(keys);
    EXPECT_EQ(keys.signature(), QStringLiteral("aa{sv}"));
}

// The rules that switch profiles by themselves, by bus and by halvexctl: a rule for this
// test's own program, added over the bus, brings its profile onto the keyboard (its report
// rate byte); removed by halvexctl, the profile before comes back. A device that is away
// has its rules too, and the list's JSON carries what its text shows.
TEST_F(OperationTableTest, RulesSwitchTheKeyboardByBusAndByHalvexctlAndListAsText) {
    const QString kb = QStringLiteral("keyboard");
    namespace kbb = devices::block;
    panels::CDeviceProfileUI* panel = keyboard()->profilePanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->AddProfile(), profile::ProfileResult::Done);
    const QString first = QString::fromStdString(panel->model().Entries()[0].name);
    const QString second = QString::fromStdString(panel->model().Entries()[1].name);
    // The second profile gets a report rate of its own, as a user would give it.
    const uint8_t deskRate = keyboardBytes({kbb::kPollingRate})[0];
    const uint8_t ruleRate = deskRate == 2 ? 3 : 2;
    for (const QVariantList& args :
         {QVariantList{kb, second}, QVariantList{kb, int{ruleRate}, -1, -1, -1, -1},
          QVariantList{kb, first}}) {
        const QDBusMessage reply =
            call(args.size() == 2 ? "SwitchProfile" : "SetKeyboardSettings", args);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << describe(reply);
    }
    ASSERT_EQ(keyboardBytes({kbb::kPollingRate}), HeldBytes{deskRate});
    window_->autoProfile()->setProcessSource(platform::kProcRoot, std::chrono::milliseconds(50));
    const auto rateComesTo = [&](uint8_t rate) {
        return QTest::qWaitFor(
            [&] { return keyboardBytes({kbb::kPollingRate}) == HeldBytes{rate}; }, 10000);
    };

    const QString self =
        QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").filename());
    QDBusMessage reply = call("AddAutoRule", {kb, self, 0, second});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << describe(reply);
    EXPECT_EQ(reply.arguments(), QVariantList{QString()});  // nothing to remark
    EXPECT_TRUE(rateComesTo(ruleRate)) << "the rule's profile did not come on";
    auto [status, text] = ctl({"--device", "keyboard", "profile", "auto", "remove", "1"});
    ASSERT_EQ(status, 0) << text;
    EXPECT_TRUE(rateComesTo(deskRate)) << "the profile before did not come back";

    // Over the bus a rule's profile the device lacks is kept with a remark, and a device
    // that is away (no mouse pad is plugged) keeps rules as well.
    reply = call("AddAutoRule", {kb, QStringLiteral("Game.exe"), 1, QStringLiteral("Racing")});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << describe(reply);
    EXPECT_TRUE(reply.arguments().value(0).toString().contains(QStringLiteral("no profile")));
    std::tie(status, text) =
        ctl({"--device", "mousepad", "profile", "auto", "add", "blender", "runs", "Work"});
    EXPECT_EQ(status, 0) << text;
    reply = call("SetAutoDefault", {kb, first});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << describe(reply);
    const struct {
        const char* member;
        QVariantList args;
        QString error;
    } refused[] = {
        {"AddAutoRule", {kb, QStringLiteral("bin/game"), 0, second}, "InvalidArgs"},
        {"AddAutoRule", {kb, QStringLiteral("game"), 2, second}, "InvalidArgs"},
        {"RemoveAutoRule", {kb, 5}, "InvalidArgs"},
        {"ListAutoRules", {QStringLiteral("toaster")}, QString::fromLatin1(kErrorNoDevice)},
    };
    for (const auto& c : refused) {
        reply = call(c.member, c.args);
        EXPECT_TRUE(reply.errorName().endsWith(c.error)) << c.member << ": " << describe(reply);
    }

    // halvexctl's list, as text and as JSON.
    std::tie(status, text) = ctl({"--device", "keyboard", "profile", "auto", "list"});
    ASSERT_EQ(status, 0) << text;
    EXPECT_EQ(text,
              "keyboard\t1\tGame.exe\tfocus\tRacing\tmissing\n"
              "keyboard\tdefault\t-\t-\t" +
                  first.toStdString() + "\tok\n");
    std::string json;
    std::tie(status, json) = ctl({"--json", "--device", "keyboard", "profile", "auto", "list"});
    ASSERT_EQ(status, 0) << json;
    Json::Value document;
    std::istringstream in(json);
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &document, nullptr)) << json;
    std::string fromJson;
    for (const Json::Value& device : document["devices"]) {
        for (const Json::Value& row : device["rows"]) {
            fromJson += device["device"].asString();
            for (const char* column : {"rule", "program", "condition", "profile", "state"}) {
                fromJson += "\t" + row[column].asString();
            }
            fromJson += "\n";
        }
    }
    EXPECT_EQ(fromJson, text);
    EXPECT_TRUE(document["devices"][0]["rows"][0]["rule"].isInt()) << json;
    // The rules over the bus, the away mouse pad's too.
    reply = call("ListAutoRules", {QStringLiteral("MousePad")});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << describe(reply);
    EXPECT_EQ(reply.signature(), QStringLiteral("aa{sv}"));
    const auto rows = qdbus_cast<QList<QVariantMap>>(reply.arguments().value(0));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value(QStringLiteral("program")).toString(), QStringLiteral("blender"));
    EXPECT_EQ(rows[0].value(QStringLiteral("state")).toString(), QStringLiteral("missing"));
    EXPECT_EQ(rows[1].value(QStringLiteral("rule")).toString(), QStringLiteral("default"));
}

TEST_F(OperationTableTest, TheTableAgreesWithTheCatalogueAndIntrospection) {
    for (size_t kind = 0; kind < link::kDeviceKindCount; ++kind) {
        const std::string_view catalogued = link::deviceKindTable()[kind].kindName;
        EXPECT_EQ(ops::kindOfName(catalogued), static_cast<int>(kind)) << catalogued;
        EXPECT_EQ(ops::kindOfName(ops::userNameOfKind(static_cast<int>(kind))),
                  static_cast<int>(kind));
    }
    std::set<std::string_view> members;
    std::set<std::string_view> commands;
    for (const ops::Operation& op : ops::operations()) {
        EXPECT_TRUE(members.insert(op.member).second) << op.member;
        EXPECT_TRUE(op.command.empty() || commands.insert(op.command).second) << op.command;
    }
    QDBusMessage introspect = QDBusMessage::createMethodCall(
        QString::fromLatin1(kBusService), QString::fromLatin1(kDevicesPath),
        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    const QDBusMessage xml = client_.call(introspect, QDBus::BlockWithGui, 5000);
    ASSERT_EQ(xml.type(), QDBusMessage::ReplyMessage) << describe(xml);
    const QString text = xml.arguments().value(0).toString();
    for (const ops::Operation& op : ops::operations()) {
        EXPECT_TRUE(
            text.contains(QStringLiteral("<method name=\"%1\">")
                              .arg(QString::fromUtf8(op.member.data(),
                                                     static_cast<qsizetype>(op.member.size())))))
            << op.member;
    }
    EXPECT_TRUE(text.contains(QStringLiteral("<signal name=\"DeviceArrived\">")));
}

}  // namespace
}  // namespace halvex::app
