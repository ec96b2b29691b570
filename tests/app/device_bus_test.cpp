// The device interface on a private session bus, served by the main window over the
// emulator: every method with good and bad arguments, the signals, and calls from
// another user.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/device_bus.h"
#include "app/device_control.h"
#include "app/main_wnd.h"
#include "app/power_events.h"
#include "app/program_bus.h"
#include "device_bus_fixture.h"
#include "devices/keyboard_block.h"
#include "devices/mouse_block.h"
#include "devices/tervalin_keyboard_device.h"
#include "emulator/emulator.h"
#include "emulator/firmware.h"
#include "link/device_link.h"
#include "profile/json_access.h"
#include "profile/json_file.h"
#include "support/child_process.h"
#include "support/private_bus.h"
#include "support/window_fixture.h"
#include "ui/dialogs/message_box.h"

namespace halvex::app {

void PrintTo(const BusDevice& d, std::ostream* os) {
    *os << "(" << d.device.toStdString() << ", " << d.transport.toStdString() << ", " << d.battery
        << ", " << d.profile.toStdString() << ")";
}

namespace {

constexpr int kKeyboardPage = 1;

class SignalLog : public QObject {
    Q_OBJECT
public slots:
    void arrived(const QString& device, const QString& transport) {
        lines.push_back("arrived " + device + " " + transport);
    }
    void left(const QString& device) { lines.push_back("left " + device); }
    void profile(const QString& device, const QString& name) {
        lines.push_back("profile " + device + " " + name);
    }

public:
    QStringList lines;
};

class DeviceBusTest : public test_bus::DeviceBusFixture {
protected:
    DeviceBusTest() : DeviceBusFixture("dev") {}
    void SetUp() override {
        DeviceBusFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        for (const auto& [member, slot] :
             {std::pair{"DeviceArrived", SLOT(arrived(QString, QString))},
              std::pair{"DeviceLeft", SLOT(left(QString))},
              std::pair{"ProfileChanged", SLOT(profile(QString, QString))}}) {
            ASSERT_TRUE(client_.connect(QString(), QString::fromLatin1(kDevicesPath),
                                        QString::fromLatin1(kDevicesInterface),
                                        QString::fromLatin1(member), &signals_, slot));
        }
        settle();
    }
    QDBusMessage call(const char* method, const QVariantList& args) {
        return DeviceBusFixture::call(QString::fromLatin1(method), args, 5000);
    }
    BusDeviceList listDevices() {
        const QDBusMessage reply = call("ListDevices", {});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << describe(reply);
        return reply.arguments().isEmpty() ? BusDeviceList()
                                           : qdbus_cast<BusDeviceList>(reply.arguments().at(0));
    }
    void plug(const char* name) {
        ASSERT_TRUE(emu_->plug(name)) << name;
        settle();
    }
    devices::CTervalinKeyboardDevice* keyboard() {
        return qobject_cast<devices::CTervalinKeyboardDevice*>(window_->devicePage(kKeyboardPage));
    }
    std::vector<uint8_t> keyboardBlock() { return emu_->keyboard().settingsBlock(0); }
    // What the profile gives the keyboard: its settings block and key table.
    struct Held {
        std::vector<uint8_t> settings;
        std::vector<uint8_t> keys;
        bool operator==(const Held&) const = default;
    };
    Held keyboardHolds() {
        const auto keys = emu_->keyboard().region(emulator::Region::KeyTable);
        return {keyboardBlock(), {keys.begin(), keys.end()}};
    }
    // The keyboard forgets its lighting and key table, as one that lost power may.
    void scrambleKeyboard() {
        emu_->keyboard().withFirmware([](emulator::Firmware& firmware) {
            const auto settings = firmware.mutableRegion(emulator::Region::Settings);
            // The lighting (bytes 1-8) and the Win key lock, which the profile holds.
            std::fill(settings.begin() + 1, settings.begin() + 9, uint8_t{0x0B});
            settings[devices::block::kWinLock] ^= 1;
            const auto keys = firmware.mutableRegion(emulator::Region::KeyTable);
            std::fill(keys.begin(), keys.end(), uint8_t{0});
        });
    }
    uint64_t sent(uint8_t command) { return emu_->keyboard().requestCount(command); }
    // Runs a client of the bus to its end, answering its calls meanwhile (the service
    // lives on this thread): its exit status and what it printed.
    // `environment` replaces the default: this bus, and no emulation of the client's own.
    std::pair<int, std::string> runClient(const std::vector<std::string>& args,
                                          std::vector<std::string> environment = {}) {
        if (environment.empty()) {
            environment = {"DBUS_SESSION_BUS_ADDRESS=" + bus_->address().toStdString(),
                           "HALVEX_EMULATE="};
        }
        const testing::TempDir folder;
        test::ChildProcess child;
        EXPECT_TRUE(child.start(args, environment, folder.file("out.txt")));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !child.running(); }, 15000));
        const int status = child.wait(std::chrono::seconds(1));
        std::stringstream text;
        text << std::ifstream(folder.file("out.txt")).rdbuf();
        return {status, text.str()};
    }
    bool waitForSignals(int count) {
        return QTest::qWaitFor([&] { return signals_.lines.size() >= count; }, 3000);
    }

    SignalLog signals_;
};

TEST_F(DeviceBusTest, ListsTheConnectedDevicesWithTransportBatteryAndProfile) {
    EXPECT_TRUE(listDevices().isEmpty());
    plug("keyboard");
    // A battery that holds its level while the test runs.
    const auto now = emulator::EmulatedPeripheral::Clock::now();
    emu_->mouse().setClock([now] { return now; });
    emu_->mouse().setBattery(57);
    plug("mouse-receiver");
    // The battery is read on the mouse's own status timer.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto list = listDevices();
            return list.size() == 2 && list[0].battery == 57;
        },
        8000));
    EXPECT_EQ(listDevices(), (BusDeviceList{{QStringLiteral("mouse"), QStringLiteral("receiver"),
                                             57, QStringLiteral("profile1")},
                                            {QStringLiteral("keyboard"), QStringLiteral("cable"),
                                             -1, QStringLiteral("profile1")}}));

    ASSERT_EQ(keyboard()->profilePanel()->AddProfile(), profile::ProfileResult::Done);
    const QDBusMessage profiles = call("ListProfiles", {QStringLiteral("KEYBOARD")});
    ASSERT_EQ(profiles.type(), QDBusMessage::ReplyMessage) << describe(profiles);
    ASSERT_EQ(profiles.arguments().size(), 2);
    EXPECT_EQ(profiles.arguments()[0].toStringList(),
              (QStringList{QStringLiteral("profile1"), QStringLiteral("profile2")}));
    EXPECT_EQ(profiles.arguments()[1].toInt(), 0);

    // A device that is not connected, or not a device, is named in the error.
    for (const QString& device :
         {QStringLiteral("MousePad"), QStringLiteral("toaster"), QString(), QString(5000, 'x')}) {
        const QDBusMessage reply = call("ListProfiles", {device});
        EXPECT_EQ(reply.errorName(), QString::fromLatin1(kErrorNoDevice)) << describe(reply);
        EXPECT_LT(reply.errorMessage().size(), 200);
    }
}

TEST_F(DeviceBusTest, SwitchesProfilesAsTheProfileStripDoes) {
    plug("keyboard");
    auto* panel = keyboard()->profilePanel();
    ASSERT_EQ(panel->AddProfile(), profile::ProfileResult::Done);
    // The second profile's lighting differs, so the switch shows on the device.
    const std::string first = panel->GetCurrentUUID();
    {
        profile::CKeyboardProfiledata second;
        second.SetProfilePath(panel->GetProfilePath(1));
        second.LoadProfile(panel->GetProfilePath(1));
        auto light = second.ReadLightInfo();
        light.selectItem = 6;
        light.red = 0x40;
        second.WriteLightInfo(light);
        second.SaveProfile();
    }
    const uint64_t settingsBefore = sent(link::command::kWriteSettings);
    const uint64_t keysBefore = sent(link::command::kWriteKeyTable);

    const QDBusMessage reply =
        call("SwitchProfile", {QStringLiteral("keyboard"), QStringLiteral("PROFILE2")});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << describe(reply);
    EXPECT_NE(panel->GetCurrentUUID(), first);
    EXPECT_EQ(keyboard()->lightingState().mode, 6);
    EXPECT_EQ(keyboardBlock()[1], 6);
    EXPECT_EQ(keyboardBlock()[6], 0x40);
    EXPECT_GT(sent(link::command::kWriteSettings), settingsBefore);
    EXPECT_GT(sent(link::command::kWriteKeyTable), keysBefore);
    ASSERT_TRUE(waitForSignals(2));  // the keyboard's arrival, then the switch
    EXPECT_EQ(signals_.lines.last(), QStringLiteral("profile keyboard profile2"));

    const struct {
        const char* device;
        const char* profile;
        const char* error;
    } bad[] = {
        {"keyboard", "profile9", kErrorNoProfile},
        {"keyboard", "", "org.freedesktop.DBus.Error.InvalidArgs"},
        {"keyboard", "   ", "org.freedesktop.DBus.Error.InvalidArgs"},
        {"mouse", "profile1", kErrorNoDevice},
    };
    for (const auto& c : bad) {
        const QDBusMessage refused =
            call("SwitchProfile", {QString::fromLatin1(c.device), QString::fromLatin1(c.profile)});
        EXPECT_EQ(refused.errorName(), QString::fromLatin1(c.error))
            << c.device << " " << c.profile << ": " << describe(refused);
    }
    EXPECT_EQ(keyboardBlock()[1], 6);

    // The window's own switch is told too.
    panel->SelectProfile(0, false);
    window_->SendMessage(ui::kWmTimer, CMainWnd::kTimerProfileSwitch, 0);
    ASSERT_TRUE(waitForSignals(3));
    EXPECT_EQ(signals_.lines.last(), QStringLiteral("profile keyboard profile1"));
}

TEST_F(DeviceBusTest, LightingCallsWriteWhatTheyAskAndRefuseBadArguments) {
    plug("keyboard");
    const QString kb = QStringLiteral("keyboard");
    const struct {
        const char* method;
        QVariantList args;
        size_t byte;  // of the settings block
        int value;
    } good[] = {
        {"SetEffect", {kb, 2}, 1, 2},
        {"SetEffect", {kb, 29}, 1, 0xFE},  // the music mode is driven by the host
        {"SetEffect", {kb, 7}, 1, 7},
        {"SetBrightness", {kb, 3}, 2, 3},
        {"SetSpeed", {kb, 4}, 3, 0},  // stored as 4 - speed
        {"SetSpeed", {kb, 1}, 3, 3},
        {"SetColour", {kb, QStringLiteral("12ab9F")}, 6, 0x12},
        {"SetColour", {kb, QStringLiteral("#00ff80")}, 8, 0x80},
        {"SetLighting", {kb, -1, 0, -1, QString()}, 2, 0},
        {"SetLighting", {kb, 3, -1, 2, QStringLiteral("a0b0c0")}, 1, 3},
    };
    for (const auto& c : good) {
        const QDBusMessage reply = call(c.method, c.args);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << c.method << ": " << describe(reply);
        EXPECT_EQ(keyboardBlock()[c.byte], c.value) << c.method;
    }
    // The last call changed three things in one write, and the profile keeps them.
    const auto light = keyboard()->profileData().ReadLightInfo();
    EXPECT_EQ(light.selectItem, 3);
    EXPECT_EQ(light.light, 0);
    EXPECT_EQ(light.speed, 2);
    EXPECT_EQ(keyboardBlock()[3], 2);
    EXPECT_EQ((std::vector<uint8_t>{keyboardBlock()[6], keyboardBlock()[7], keyboardBlock()[8]}),
              (std::vector<uint8_t>{0xa0, 0xb0, 0xc0}));
    EXPECT_EQ(keyboard()->lightingState().mode, 3);

    const QString invalid = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
    const struct {
        const char* method;
        QVariantList args;
        QString error;
    } bad[] = {
        {"SetEffect", {kb, -1}, invalid},
        {"SetEffect", {kb, 31}, invalid},
        {"SetEffect", {kb, 28}, invalid},  // in the list but not offered
        {"SetEffect", {kb, 0}, invalid},
        {"SetBrightness", {kb, 5}, invalid},
        {"SetBrightness", {kb, -1}, invalid},
        {"SetSpeed", {kb, 1000000}, invalid},
        {"SetColour", {kb, QStringLiteral("12345")}, invalid},
        {"SetColour", {kb, QStringLiteral("zzzzzz")}, invalid},
        {"SetColour", {kb, QStringLiteral("#1234567")}, invalid},
        {"SetColour", {kb, QStringLiteral("12 456")}, invalid},
        {"SetLighting", {kb, -1, -1, -1, QString()}, invalid},  // nothing to change
        {"SetLighting", {kb, -2, -1, -1, QString()}, invalid},
        {"SetLighting", {kb, 2, 9, -1, QString()}, invalid},  // all or nothing
        {"SetLighting", {kb, 2, -1, -1, QStringLiteral("red")}, invalid},
        {"SetEffect", {QStringLiteral("mouse"), 2}, QString::fromLatin1(kErrorNoDevice)},
        {"SetBrightness", {QStringLiteral("HD"), 2}, QString::fromLatin1(kErrorNoDevice)},
        // Arguments of the wrong type never reach the program.
        {"SetEffect",
         {kb, QStringLiteral("2")},
         QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod")},
    };
    const std::vector<uint8_t> before = keyboardBlock();
    const uint64_t writes = sent(link::command::kWriteSettings);
    for (const auto& c : bad) {
        const QDBusMessage reply = call(c.method, c.args);
        EXPECT_EQ(reply.errorName(), c.error) << c.method << ": " << describe(reply);
    }
    EXPECT_EQ(keyboardBlock(), before);
    EXPECT_EQ(sent(link::command::kWriteSettings), writes);
    EXPECT_EQ(keyboard()->profileData().ReadLightInfo(), light);
}

TEST_F(DeviceBusTest, ApplyWritesTheCurrentProfileAgain) {
    plug("keyboard");
    const Held held = keyboardHolds();
    scrambleKeyboard();
    ASSERT_NE(keyboardHolds(), held);
    const QDBusMessage reply = call("Apply", {QStringLiteral("Keyboard")});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << describe(reply);
    EXPECT_EQ(keyboardHolds(), held);
    EXPECT_EQ(call("Apply", {QStringLiteral("mouse")}).errorName(),
              QString::fromLatin1(kErrorNoDevice));
    // The mouse's block gets the screen's size, as the mouse's own profile load writes it.
    plug("mouse");
    emu_->mouse().withFirmware([](emulator::Firmware& firmware) {
        const auto settings = firmware.mutableRegion(emulator::Region::Settings);
        std::fill(settings.begin() + devices::mouseblock::kScreenWidth,
                  settings.begin() + devices::mouseblock::kScreenHeight + 2, uint8_t{0});
    });
    const QDBusMessage applied = call("Apply", {QStringLiteral("mouse")});
    ASSERT_EQ(applied.type(), QDBusMessage::ReplyMessage) << describe(applied);
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const auto mouse = emu_->mouse().settingsBlock(0);
    EXPECT_EQ(mouse[devices::mouseblock::kScreenWidth] |
                  mouse[devices::mouseblock::kScreenWidth + 1] << 8,
              screen.width());
    EXPECT_EQ(mouse[devices::mouseblock::kScreenHeight] |
                  mouse[devices::mouseblock::kScreenHeight + 1] << 8,
              screen.height());
    // The mouse's lighting goes through the same path as the keyboard's.
    const QDBusMessage effect = call("SetEffect", {QStringLiteral("mouse"), 2});
    ASSERT_EQ(effect.type(), QDBusMessage::ReplyMessage) << describe(effect);
    devices::CTervalinUSBDevice* mousePage = window_->devicePage(0);
    ASSERT_NE(mousePage, nullptr);
    ASSERT_NE(mousePage->basicProfile(), nullptr);
    EXPECT_EQ(mousePage->basicProfile()->ReadLightInfo().selectItem, 2);
    EXPECT_EQ(call("Apply", {}).errorName(),
              QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"));
}

// A device that slept or was away may come back without what the profile gave it: the
// profile is written again after the computer wakes up and when the device returns.
TEST_F(DeviceBusTest, TheProfileIsWrittenAgainAfterASleepAndAReturn) {
    // The private bus stands in for the system bus with a logind of the test's own.
    QDBusConnection listener =
        QDBusConnection::connectToBus(bus_->address(), QStringLiteral("power-listener"));
    QDBusConnection logind =
        QDBusConnection::connectToBus(bus_->address(), QStringLiteral("power-logind"));
    ASSERT_TRUE(logind.registerService(QString::fromLatin1(PowerEvents::kService)));
    auto events = std::make_unique<PowerEvents>(listener, nullptr);
    ASSERT_TRUE(events->listening());
    window_->listenForPower(std::move(events));
    settle();
    plug("keyboard");
    // A lighting of the user's own, unlike what the emulated keyboard starts with.
    ASSERT_EQ(
        call("SetLighting", {QStringLiteral("keyboard"), 5, 2, 1, QStringLiteral("336699")}).type(),
        QDBusMessage::ReplyMessage);
    const Held held = keyboardHolds();
    ASSERT_EQ(held.settings[1], 5);

    const auto announce = [&](bool start) {
        QDBusMessage signal = QDBusMessage::createSignal(
            QString::fromLatin1(PowerEvents::kPath), QString::fromLatin1(PowerEvents::kInterface),
            QStringLiteral("PrepareForSleep"));
        signal << start;
        ASSERT_TRUE(logind.send(signal));
    };
    announce(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->awake(); }, 2000));
    // Asleep, nothing is written: it would be lost.
    EXPECT_EQ(call("SetBrightness", {QStringLiteral("keyboard"), 4}).errorName(),
              QString::fromLatin1(kErrorAsleep));
    scrambleKeyboard();
    ASSERT_NE(keyboardHolds(), held);
    announce(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->awake(); }, 2000));
    waitForDeviceWork();
    EXPECT_EQ(keyboardHolds(), held);

    // Unplugged, the keyboard loses its settings; the first read after its return takes
    // them into the profile, and the profile as it was wins.
    ASSERT_TRUE(emu_->unplug("keyboard"));
    settle();
    scrambleKeyboard();
    ASSERT_NE(keyboardHolds(), held);
    plug("keyboard");
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyboardHolds() == held; }, 3000));
    EXPECT_EQ(keyboard()->profileData().ReadLightInfo().selectItem, 5);
    EXPECT_EQ(keyboard()->lightingState().mode, 5);
}

TEST_F(DeviceBusTest, ArrivalsAndDeparturesAreSignalled) {
    plug("keyboard");
    plug("mouse");
    ASSERT_TRUE(emu_->unplug("keyboard"));
    ASSERT_TRUE(waitForSignals(3));
    EXPECT_EQ(signals_.lines, (QStringList{QStringLiteral("arrived keyboard cable"),
                                           QStringLiteral("arrived mouse cable"),
                                           QStringLiteral("left keyboard")}));
}

// The caller's user id comes from the bus daemon; a second user is made with setpriv,
// which needs root. The decision itself is checked without a second user below.
TEST_F(DeviceBusTest, CallsFromAnotherUserAreRefused) {
    plug("keyboard");
    const std::string dbusSend = test::findProgram("dbus-send");
    const std::string setpriv = test::findProgram("setpriv");
    if (::geteuid() != 0 || dbusSend.empty() || setpriv.empty()) {
        GTEST_SKIP() << "needs root, setpriv and dbus-send to call as another user";
    }
    const auto run = [&](bool otherUser) {
        std::vector<std::string> args;
        if (otherUser) {
            args = {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
        }
        const std::vector<std::string> call = {
            dbusSend,          "--bus=" + bus_->address().toStdString(),
            "--print-reply",   std::string("--dest=") + kBusService,
            kDevicesPath,      std::string(kDevicesInterface) + ".SetSpeed",
            "string:keyboard", "int32:1"};
        args.insert(args.end(), call.begin(), call.end());
        return runClient(args);
    };
    const auto before = keyboardBlock();
    const auto [stranger, strangerText] = run(true);
    EXPECT_NE(stranger, 0);
    EXPECT_NE(strangerText.find("AccessDenied"), std::string::npos) << strangerText;
    EXPECT_EQ(keyboardBlock(), before);
    // The same call from this user goes through.
    const auto [own, ownText] = run(false);
    EXPECT_EQ(own, 0) << ownText;
    EXPECT_EQ(keyboardBlock()[3], 3);
}

// A lighting change the keyboard does not take, asked over the bus and through halvexctl:
// damaged on its way (status 0xFF) or lost (no reply) once, which is sent again and goes
// through; damaged twice, refused (0xFE), never answered, or the cable pulled as it
// arrives, which fail. The caller hears which (an error on the bus, exit status 1), and
// afterwards the profile (in the program and on disk) and the keyboard hold the same
// brightness: the new one when the keyboard took it, else the one before.
TEST_F(DeviceBusTest, AWriteTheKeyboardDoesNotTakeIsToldAndTheProfileKeepsWhatItHolds) {
    using Kind = emulator::FaultPlan::Kind;
    const struct {
        const char* what;
        Kind kind;
        int times;
        uint8_t status;
        bool takes;
    } cases[] = {
        {"damaged once", Kind::Status, 1, 0xFF, true},
        {"lost once", Kind::NoReply, 1, 0, true},
        {"damaged twice", Kind::Status, 2, 0xFF, false},
        {"refused", Kind::Status, 1, 0xFE, false},
        {"never answered", Kind::NoReply, 1000, 0, false},
        {"cable pulled", Kind::Unplug, 1, 0, false},
    };
    const auto brightnessOnDisk = [&] {
        const Json::Value file = profile::ReadJsonFile(keyboard()->profileName());
        return profile::IntOf(profile::Member(
            profile::Member(profile::Element(profile::Member(file, "Device"), 0), "LightInfo"),
            "Light"));
    };
    // The brightness the keyboard, the profile and its file hold, when they agree; -1 not.
    const auto agreed = [&] {
        const int device = keyboardBlock()[devices::block::kBrightness];
        const bool same = keyboard()->profileData().ReadLightInfo().light == device &&
                          brightnessOnDisk() == device &&
                          keyboard()->lightingState().brightness == device;
        return same ? device : -1;
    };
    plug("keyboard");
    for (const bool throughCtl : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (throughCtl ? " (halvexctl)" : " (bus)"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return agreed() >= 0; }, 5000));
            const int before = agreed();
            const int wanted = (before + 1) % 5;
            emu_->keyboard().injectFault(
                {c.kind, link::command::kWriteSettings, 0, c.times, c.status});
            if (throughCtl) {
                const int mode = keyboard()->profileData().ReadLightInfo().selectItem;
                const auto [status, text] =
                    runClient({HALVEXCTL_PATH, "lighting", "set", std::to_string(mode),
                               "--brightness", std::to_string(wanted)});
                EXPECT_EQ(status, c.takes ? 0 : 1) << text;
            } else {
                const QDBusMessage reply =
                    call("SetLighting", {QStringLiteral("keyboard"), -1, wanted, -1, QString()});
                if (c.takes) {
                    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << describe(reply);
                } else {
                    EXPECT_EQ(reply.errorName(), QString::fromLatin1(kErrorFailed))
                        << describe(reply);
                }
            }
            emu_->keyboard().clearFaults();
            if (c.kind == Kind::Unplug) {
                // Back again, the keyboard gets the profile as it was when it left.
                ASSERT_TRUE(
                    QTest::qWaitFor([&] { return !keyboard()->commandLink().isOpen(); }, 3000));
                plug("keyboard");
            }
            const int expected = c.takes ? wanted : before;
            EXPECT_TRUE(QTest::qWaitFor([&] { return agreed() == expected; }, 5000))
                << "keyboard " << int{keyboardBlock()[devices::block::kBrightness]} << ", profile "
                << int{keyboard()->profileData().ReadLightInfo().light} << ", file "
                << brightnessOnDisk() << ", expected " << expected;
        }
    }
}

// Writing the profile again with the cable pulled while the key table goes out fails, and
// halvexctl says so; back again, the keyboard gets the profile.
TEST_F(DeviceBusTest, AnApplyCutShortByAPulledCableFails) {
    plug("keyboard");
    const Held held = keyboardHolds();
    for (const bool throughCtl : {false, true}) {
        SCOPED_TRACE(throughCtl ? "halvexctl" : "bus");
        scrambleKeyboard();
        emu_->keyboard().injectFault(
            {emulator::FaultPlan::Kind::Unplug, link::command::kWriteKeyTable});
        if (throughCtl) {
            const auto [status, text] = runClient({HALVEXCTL_PATH, "apply"});
            EXPECT_EQ(status, 1) << text;
        } else {
            const QDBusMessage reply = call("Apply", {QStringLiteral("keyboard")});
            EXPECT_EQ(reply.errorName(), QString::fromLatin1(kErrorFailed)) << describe(reply);
        }
        emu_->keyboard().clearFaults();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !keyboard()->commandLink().isOpen(); }, 3000));
        plug("keyboard");
        EXPECT_TRUE(QTest::qWaitFor([&] { return keyboardHolds() == held; }, 5000));
    }
}

// While the keyboard does not answer, an Apply waits for it; the device list is answered
// meanwhile, and the Apply hears that its writes failed.
TEST_F(DeviceBusTest, TheDeviceListIsAnsweredWhileAKeyboardThatDoesNotAnswerIsWritten) {
    plug("keyboard");
    // The settings block is lost, and when sent again lost again.
    emu_->keyboard().injectFault(
        {emulator::FaultPlan::Kind::NoReply, link::command::kWriteSettings, 0, 2});
    QDBusMessage apply = QDBusMessage::createMethodCall(
        QString::fromLatin1(kBusService), QString::fromLatin1(kDevicesPath),
        QString::fromLatin1(kDevicesInterface), QStringLiteral("Apply"));
    apply << QStringLiteral("keyboard");
    const QDBusPendingCall pending = client_.asyncCall(apply, 60000);
    QTest::qWait(100);  // the Apply is in
    const BusDeviceList listed = listDevices();
    EXPECT_FALSE(pending.isFinished());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].device, QStringLiteral("keyboard"));
    // A second device interface call is answered as well.
    EXPECT_EQ(call("ListProfiles", {QStringLiteral("keyboard")}).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_FALSE(pending.isFinished());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 30000));
    EXPECT_EQ(pending.reply().errorName(), QString::fromLatin1(kErrorFailed));
}

// Calls that come faster than the keyboard takes its settings are all answered; changes
// waiting for the keyboard merge, so the keyboard gets fewer writes than there were calls,
// and at the end it and the profile hold the last one.
TEST_F(DeviceBusTest, AFloodOfChangesMergesAndEveryCallIsAnswered) {
    plug("keyboard");
    const uint64_t writes = sent(link::command::kWriteSettings);
    std::vector<QDBusPendingCall> calls;
    // Within the bus daemon's limit of calls waiting for their answer (128).
    constexpr int kCalls = 100;
    for (int i = 0; i < kCalls; ++i) {
        QDBusMessage msg = QDBusMessage::createMethodCall(
            QString::fromLatin1(kBusService), QString::fromLatin1(kDevicesPath),
            QString::fromLatin1(kDevicesInterface), QStringLiteral("SetBrightness"));
        msg << QStringLiteral("keyboard") << (i % 4);
        calls.push_back(client_.asyncCall(msg, 30000));
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(calls.begin(), calls.end(),
                               [](const QDBusPendingCall& c) { return c.isFinished(); });
        },
        30000));
    for (const QDBusPendingCall& c : calls) {
        EXPECT_EQ(c.reply().type(), QDBusMessage::ReplyMessage)
            << c.reply().errorName().toStdString();
    }
    const uint64_t made = sent(link::command::kWriteSettings) - writes;
    EXPECT_GT(made, 0u);
    EXPECT_LT(made, static_cast<uint64_t>(kCalls));
    const int last = (kCalls - 1) % 4;
    EXPECT_EQ(keyboardBlock()[devices::block::kBrightness], last);
    EXPECT_EQ(keyboard()->profileData().ReadLightInfo().light, last);
}

// More callers than the keyboard takes while its write waits for a lost reply: the ones
// past the bound hear Busy at once and their changes never reach the profile; the ones
// that waited hear their write's result, and the keyboard and the profile end alike.
TEST_F(DeviceBusTest, CallersPastTheBoundHearBusyAndLeaveTheProfileAlone) {
    plug("keyboard");
    emu_->keyboard().injectFault(
        {emulator::FaultPlan::Kind::NoReply, link::command::kWriteSettings, 0, 2});
    // Three clients: the bus daemon lets one have 128 calls waiting.
    std::vector<QDBusConnection> clients;
    for (int c = 0; c < 3; ++c) {
        clients.push_back(
            QDBusConnection::connectToBus(bus_->address(), QStringLiteral("flood-%1").arg(c)));
        ASSERT_TRUE(clients.back().isConnected());
    }
    std::vector<QDBusPendingCall> calls;
    for (int i = 0; i < 300; ++i) {
        QDBusMessage msg = QDBusMessage::createMethodCall(
            QString::fromLatin1(kBusService), QString::fromLatin1(kDevicesPath),
            QString::fromLatin1(kDevicesInterface), QStringLiteral("SetBrightness"));
        msg << QStringLiteral("keyboard") << (i % 5);
        calls.push_back(clients[static_cast<size_t>(i % 3)].asyncCall(msg, 30000));
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(calls.begin(), calls.end(),
                               [](const QDBusPendingCall& c) { return c.isFinished(); });
        },
        30000));
    std::map<QString, int> answers;
    for (const QDBusPendingCall& c : calls) {
        ++answers[c.reply().type() == QDBusMessage::ReplyMessage ? QStringLiteral("done")
                                                                 : c.reply().errorName()];
    }
    EXPECT_GT(answers[QString::fromLatin1(kErrorBusy)], 0);
    EXPECT_GT(answers[QStringLiteral("done")], 0);
    EXPECT_EQ(answers[QStringLiteral("done")] + answers[QString::fromLatin1(kErrorBusy)] +
                  answers[QString::fromLatin1(kErrorFailed)],
              300);
    waitForDeviceWork();
    const int held = keyboardBlock()[devices::block::kBrightness];
    EXPECT_EQ(keyboard()->profileData().ReadLightInfo().light, held);
    profile::CKeyboardProfiledata saved;
    saved.LoadProfile(keyboard()->profileName());
    EXPECT_EQ(saved.ReadLightInfo().light, held);
    for (int c = 0; c < 3; ++c) {
        QDBusConnection::disconnectFromBus(QStringLiteral("flood-%1").arg(c));
    }
}

// halvexctl hands its device commands to the running program, which makes them as its
// window does.
TEST_F(DeviceBusTest, HalvexctlWritesThroughTheRunningProgram) {
    plug("keyboard");
    const auto ctl = [&](std::vector<std::string> args) {
        args.insert(args.begin(), HALVEXCTL_PATH);
        return runClient(args);
    };
    auto [status, text] = ctl({"lighting", "set", "2", "--speed", "4"});
    ASSERT_EQ(status, 0) << text;
    EXPECT_EQ(keyboardBlock()[1], 2);
    EXPECT_EQ(keyboardBlock()[3], 0);  // stored as 4 - speed
    EXPECT_EQ(keyboard()->profileData().ReadLightInfo().selectItem, 2);
    EXPECT_EQ(keyboard()->profileData().ReadLightInfo().speed, 4);
    EXPECT_EQ(keyboard()->lightingState().mode, 2);

    ASSERT_EQ(keyboard()->profilePanel()->AddProfile(), profile::ProfileResult::Done);
    std::tie(status, text) = ctl({"profile", "list"});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text, "keyboard\tprofile1\tcurrent\nkeyboard\tprofile2\t-\n");
    std::tie(status, text) = ctl({"--device", "Keyboard", "profile", "switch", "Profile2"});
    EXPECT_EQ(status, 0) << text;
    std::tie(status, text) = ctl({"profile", "list"});
    EXPECT_EQ(text, "keyboard\tprofile1\t-\nkeyboard\tprofile2\tcurrent\n");

    const Held held = keyboardHolds();
    scrambleKeyboard();
    std::tie(status, text) = ctl({"apply"});
    EXPECT_EQ(status, 0) << text;
    EXPECT_EQ(keyboardHolds(), held);

    // Refusals: 2 bad usage, 3 no such device connected.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;
    } refused[] = {
        {{"profile", "switch", "profile9"}, 2, "no profile called"},
        {{"lighting", "set", "28"}, 2, "not offered"},
        {{"lighting", "set", "40"}, 2, "not in the device's list"},
        {{"--device", "mouse", "apply"}, 3, "no connected device"},
        {{"--device", "toaster", "profile", "list"}, 2, "no device is called"},
        {{"lighting", "set", "2", "--speed", "5"}, 2, "speed must be from 0 to 4"},
        {{"lighting", "set", "2", "--colour", "12345g"}, 2, "colour must be"},
        {{"profile", "rename", "x"}, 2, "unknown command"},
        {{"--path", "/dev/hidraw0", "apply"}, 2, "go through Halvex"},
    };
    const auto before = keyboardHolds();
    for (const auto& c : refused) {
        std::tie(status, text) = ctl(c.args);
        EXPECT_EQ(status, c.status) << c.args.back() << ": " << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
    }
    EXPECT_EQ(keyboardHolds(), before);
}

// The mouse pad and the headset have lighting records too: halvexctl changes them through
// the running program, each in its own settings block (mode code, brightness, 4 - speed,
// colour at bytes 1-8).
TEST_F(DeviceBusTest, HalvexctlSetsTheLightingOfThePadAndTheHeadset) {
    plug("mousepad");
    plug("headset");
    const auto ctl = [&](std::vector<std::string> args) {
        args.insert(args.begin(), HALVEXCTL_PATH);
        return runClient(args);
    };
    const struct {
        const char* device;
        emulator::PeripheralKind kind;
        const char* mode;
        uint8_t code;
    } cases[] = {
        {"MousePad", emulator::PeripheralKind::MousePad, "2", 2},
        {"HD", emulator::PeripheralKind::Headset, "7", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        auto [status, text] = ctl({"--device", c.device, "lighting", "set", c.mode, "--brightness",
                                   "1", "--speed", "3", "--colour", "102030"});
        ASSERT_EQ(status, 0) << text;
        const auto block = emu_->peripheral(c.kind).settingsBlock(0);
        ASSERT_GE(block.size(), 9u);
        EXPECT_EQ((std::vector<uint8_t>(block.begin() + 1, block.begin() + 9)),
                  (std::vector<uint8_t>{c.code, 1, 1, block[4], block[5], 0x10, 0x20, 0x30}));
        // One value at a time, over the bus as well.
        const QDBusMessage reply = call("SetBrightness", {QString::fromLatin1(c.device), 4});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << describe(reply);
        EXPECT_EQ(emu_->peripheral(c.kind).settingsBlock(0)[2], 4);
        // Effects the device does not offer are refused and change nothing.
        std::tie(status, text) = ctl({"--device", c.device, "lighting", "set", "5"});
        EXPECT_EQ(status, 2) << text;
        EXPECT_NE(text.find("not offered"), std::string::npos) << text;
        EXPECT_EQ(emu_->peripheral(c.kind).settingsBlock(0)[1], c.code);
    }
    // Both are listed with their profiles, so commands without --device reach them too.
    auto [status, text] = ctl({"profile", "list"});
    EXPECT_EQ(status, 0) << text;
    EXPECT_EQ(text, "mousepad\tprofile1\tcurrent\nheadset\tprofile1\tcurrent\n");
}

// Without a running program halvexctl runs the program's window hidden in its own
// process, on the emulation HALVEX_EMULATE names: the keyboard gets the same settings
// block as through the running program. With the program on the bus, the client's
// emulation stays unused.
TEST_F(DeviceBusTest, HalvexctlWithoutTheProgramWritesWhatTheProgramWrites) {
    plug("keyboard");
    const testing::TempDir folder;
    for (const char* sub : {"run", "data", "config"}) {
        std::filesystem::create_directory(folder.path() / sub);
    }
    std::filesystem::permissions(folder.path() / "run", std::filesystem::perms::owner_all);
    const std::vector<std::string> args = {HALVEXCTL_PATH, "lighting", "set", "2", "--speed", "4"};

    auto [status, text] = runClient(
        args, {"DBUS_SESSION_BUS_ADDRESS=" + bus_->address().toStdString(),
               "HALVEX_EMULATE=keyboard", "HALVEX_EMULATOR_STATE=" + folder.file("unused")});
    ASSERT_EQ(status, 0) << text;
    const std::vector<uint8_t> throughProgram = keyboardBlock();
    EXPECT_EQ(throughProgram[1], 2);
    EXPECT_EQ(throughProgram[3], 0);  // stored as 4 - speed
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "unused"));

    std::tie(status, text) = runClient(
        args, {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + folder.file("no-bus"),
               "XDG_RUNTIME_DIR=" + folder.file("run"), "XDG_DATA_HOME=" + folder.file("data"),
               "XDG_CONFIG_HOME=" + folder.file("config"), "HALVEX_EMULATE=keyboard",
               "HALVEX_EMULATOR_STATE=" + folder.file("state")});
    ASSERT_EQ(status, 0) << text;
    emulator::Emulator saved({folder.file("state"), {}});
    EXPECT_EQ(saved.keyboard().settingsBlock(0), throughProgram);
    // The program's single instance was held meanwhile (no bus: the lock file).
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "run" / "Ulvaro Control X.lock"));
}

}  // namespace
}  // namespace halvex::app

#include "device_bus_test.moc"
