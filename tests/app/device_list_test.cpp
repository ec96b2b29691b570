// The main window's device list against the emulator: items follow the devices, the
// selection follows the user and the removals, and the window-wide switches reach the
// devices.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>
#include <QAbstractButton>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QStackedWidget>
#include <QTest>
#include <algorithm>
#include <vector>

#include "app/main_wnd.h"
#include "app/power_events.h"
#include "app/registered_messages.h"
#include "devices/tervalin_keyboard_device.h"
#include "emulator/emulator.h"
#include "link/device_link.h"
#include "platform/registered_message.h"
#include "profile/json_file.h"
#include "profile/profile_file.h"
#include "support/private_bus.h"
#include "support/window_fixture.h"
#include "ui/controls/device_option.h"
#include "ui/skin/controls.h"

namespace halvex::app {
namespace {

constexpr int kMouse = 0;
constexpr int kKeyboard = 1;
constexpr int kMousePad = 2;
constexpr int kHeadset = 3;

class DeviceListTest : public test::MainWindowFixture {
protected:
    DeviceList& list() { return *window_->deviceList(); }
    bool shown(int kind) {
        return list().item(kind) != nullptr && list().item(kind)->IsConnected();
    }
    QStackedWidget* tabs(const char* name) { return qobject_cast<QStackedWidget*>(find(name)); }
    void plug(const char* name) {
        ASSERT_TRUE(emu_->plug(name)) << name;
        settle();
    }
    void unplugAndWait(const char* name, int kind) {
        ASSERT_TRUE(emu_->unplug(name)) << name;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown(kind); }, 3000)) << name;
    }
    // Once what the devices were asked to do has been done.
    uint64_t hostLightingSent() {
        waitForDeviceWork();
        return emu_->keyboard().requestCount(link::command::kHostLightingOn);
    }
};

TEST_F(DeviceListTest, ItemsFollowTheDevicesAndTheSelectionFollowsRemovals) {
    settle();
    // Nothing plugged: every item but the headset's exists, none is shown.
    ASSERT_NE(window_->deviceList(), nullptr);
    for (const int kind : {kMouse, kKeyboard, kMousePad}) {
        EXPECT_TRUE(list().has(kind)) << kind;
        EXPECT_FALSE(shown(kind)) << kind;
    }
    EXPECT_FALSE(list().has(kHeadset));
    EXPECT_TRUE(find("No_device_Link")->isVisible());
    window_->hide();

    plug("keyboard");
    EXPECT_TRUE(shown(kKeyboard));
    EXPECT_EQ(list().selectedKind(), kKeyboard);
    EXPECT_TRUE(window_->isVisible());  // an arrival activates the window
    EXPECT_FALSE(find("No_device_Link")->isVisible());
    EXPECT_EQ(tabs("device_switch")->currentWidget(), window_->devicePage(kKeyboard));

    // A second device is shown but does not take the selection; the headset gets its UI
    // when it first arrives.
    plug("mousepad");
    plug("headset");
    EXPECT_TRUE(shown(kMousePad));
    EXPECT_TRUE(shown(kHeadset));
    EXPECT_EQ(list().selectedKind(), kKeyboard);
    EXPECT_EQ(list().connectedCount(), 3);

    // The ends of the list: previous on the first and next on the last change nothing.
    list().show(kKeyboard, true, true);
    list().previous();
    EXPECT_EQ(list().selectedKind(), kKeyboard);
    list().next();
    EXPECT_EQ(list().selectedKind(), kMousePad);
    list().next();
    EXPECT_EQ(list().selectedKind(), kHeadset);
    list().next();
    EXPECT_EQ(list().selectedKind(), kHeadset);

    // The user picks the keyboard's item.
    QTest::mouseClick(list().item(kKeyboard)->selectOption(), Qt::LeftButton);
    EXPECT_EQ(list().selectedKind(), kKeyboard);

    // Unplugging the selected device selects the first other connected one.
    unplugAndWait("keyboard", kKeyboard);
    EXPECT_EQ(list().selectedKind(), kMousePad);
    unplugAndWait("mousepad", kMousePad);
    EXPECT_EQ(list().selectedKind(), kHeadset);
    // The last one: the overlay, and tab 0 of both tab layouts.
    unplugAndWait("headset", kHeadset);
    EXPECT_EQ(list().connectedCount(), 0);
    EXPECT_TRUE(find("No_device_Link")->isVisible());
    EXPECT_EQ(tabs("device_switch")->currentIndex(), 0);
    EXPECT_EQ(tabs("device_power_switch")->currentIndex(), 0);
}

TEST_F(DeviceListTest, AWirelessDeviceSeenBothWaysStaysOneItem) {
    settle();
    plug("keyboard-receiver");
    // Through the receiver the item comes once the keyboard answers there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(kKeyboard); }, 3000));
    plug("keyboard");
    EXPECT_EQ(list().connectedCount(), 1);
    EXPECT_EQ(window_->device(kKeyboard)->commandLink().mode(), link::DeviceLinkMode::Direct);
    ASSERT_TRUE(emu_->unplug("keyboard"));
    // Back to the receiver: still one item, still shown.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return window_->device(kKeyboard)->commandLink().mode() ==
                   link::DeviceLinkMode::Receiver;
        },
        3000));
    EXPECT_TRUE(shown(kKeyboard));
    EXPECT_EQ(list().connectedCount(), 1);
}

TEST_F(DeviceListTest, ItemsCarryTheirKindsPictures) {
    settle();
    EXPECT_EQ(list().item(kKeyboard)->pictureSet(), QStringLiteral("kb"));
    EXPECT_EQ(list().item(kMouse)->pictureSet(), QStringLiteral("ms"));
    EXPECT_EQ(list().item(kMousePad)->pictureSet(), QStringLiteral("hard_mp"));
    EXPECT_EQ(list().item(kKeyboard)->selectOption()->toolTip(), QStringLiteral("Keyboard"));
    struct Case {
        int type, role;
        const char* set;
    };
    for (const Case c : {Case{1, 0, "kb"}, Case{2, 255, "ms"}, Case{3, 0, "hard_mp"},
                         Case{3, 1, "soft_mp"}, Case{3, 255, ""}, Case{4, 0, "hd"},
                         Case{7, 0, "hd"}, Case{5, 0, "hub"}, Case{9, 0, "unknow"}}) {
        EXPECT_EQ(ui::CDeviceOptionUI::PictureSet(c.type, c.role), QString::fromLatin1(c.set))
            << c.type << " " << c.role;
    }
}

TEST_F(DeviceListTest, LightingControlReachesTheDevices) {
    settle();
    plug("keyboard");
    auto* keyboard = window_->devicePage(kKeyboard);
    ASSERT_NE(keyboard, nullptr);
    const uint64_t before = hostLightingSent();
    // The user releases the lighting: nothing is sent to the keyboard; taking it back
    // sends the host-lighting command.
    // The button says who drives the lighting, whichever way it changed; its tip says what
    // a click does.
    QWidget* button = find("control_light_status");
    const QString ours = ui::GetText(button);
    const QString ourTip = button->toolTip();
    EXPECT_EQ(ours, QStringLiteral("Lighting: Halvex"));
    QTest::mouseClick(qobject_cast<QAbstractButton*>(button), Qt::LeftButton);
    EXPECT_FALSE(window_->lightingControl());
    EXPECT_FALSE(keyboard->hostLighting());
    EXPECT_EQ(hostLightingSent(), before);
    const QString theirs = ui::GetText(button);
    EXPECT_EQ(theirs, QStringLiteral("Lighting: other programs"));
    EXPECT_NE(button->toolTip(), ourTip);
    // Another program hands it back (the message as the bus delivers it).
    window_->SendMessage(UWM_LIGHT_CONTROL_MSG, 1, 1);
    EXPECT_TRUE(window_->lightingControl());
    EXPECT_TRUE(keyboard->hostLighting());
    EXPECT_EQ(hostLightingSent(), before + 1);
    EXPECT_EQ(ui::GetText(button), ours);
    EXPECT_EQ(button->toolTip(), ourTip);
    window_->SendMessage(UWM_LIGHT_CONTROL_MSG, 1, 0);
    EXPECT_EQ(ui::GetText(button), theirs);
    QTest::mouseClick(qobject_cast<QAbstractButton*>(button), Qt::LeftButton);
    EXPECT_TRUE(window_->lightingControl());
    EXPECT_EQ(ui::GetText(button), ours);
    window_->SendMessage(UWM_LIGHT_CONTROL_MSG, 2, 0);  // not a lighting-control message
    EXPECT_TRUE(window_->lightingControl());
}

// A catalogued device whose node refuses to be opened (no udev rule gives it to the user)
// is not "no device": the overlay and the device strip say what is missing and where the
// rule goes; once the node may be opened the device comes as any other.
TEST_F(DeviceListTest, ADeviceThatMayNotBeOpenedIsSaidNotHidden) {
    settle();
    QWidget* overlay = find("No_device_Link");
    ASSERT_NE(overlay, nullptr);
    const auto text = [&](const char* name) { return ui::GetText(find(name)); };
    EXPECT_EQ(text("nodevice_text"), QStringLiteral("No device connected"));
    EXPECT_TRUE(find("device_denied_note")->isHidden());

    emu_->backend()->setAccessDenied(0x320F, 0x5055, true);
    ASSERT_TRUE(emu_->plug("keyboard"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->deniedInterfaces().empty(); }, 3000));
    QCoreApplication::processEvents();
    EXPECT_EQ(window_->deniedInterfaces().size(), 2u);  // the command and notification collections
    EXPECT_FALSE(shown(kKeyboard));
    EXPECT_FALSE(overlay->isHidden());
    EXPECT_EQ(text("nodevice_text"),
              QStringLiteral("A device is plugged in that Halvex may not open"));
    EXPECT_TRUE(
        text("nodevice_hint").contains(QStringLiteral("/usr/lib/udev/rules.d/60-halvex.rules")))
        << text("nodevice_hint").toStdString();
    QWidget* note = find("device_denied_note");
    EXPECT_FALSE(note->isHidden());
    EXPECT_TRUE(note->toolTip().contains(QStringLiteral("60-halvex.rules")));

    // Once the rule applies, the keyboard is served and the notes go.
    emu_->backend()->setAccessDenied(0x320F, 0x5055, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(kKeyboard); }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->deniedInterfaces().empty(); }, 3000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(note->isHidden());
    EXPECT_EQ(text("nodevice_text"), QStringLiteral("No device connected"));
}

// logind's Inhibit as a stand-in: each call gets the writing end of a pipe whose reading
// end it keeps, so the test sees when the program gives an inhibitor back.
class StandInLogind : public QDBusVirtualObject {
public:
    ~StandInLogind() override {
        for (int fd : held_) {
            ::close(fd);
        }
    }
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QLatin1String("Inhibit")) {
            return false;
        }
        calls.push_back(message.arguments());
        int ends[2];
        if (::pipe(ends) != 0) {
            return false;
        }
        held_.push_back(ends[0]);
        connection.send(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(ends[1]))));
        ::close(ends[1]);
        return true;
    }
    // Whether inhibitor `i` is still held by the program.
    bool held(size_t i) const {
        pollfd p{held_.at(i), POLLIN, 0};
        return ::poll(&p, 1, 0) == 0;
    }
    std::vector<QList<QVariant>> calls;

private:
    std::vector<int> held_;
};

// Suspend and resume as logind says them, on a bus of the test's own standing in for the
// system bus. The bus daemon is started before the window and its threads: a process
// forked while other threads hold locks confuses the thread sanitizer.
class PowerTest : public DeviceListTest {
protected:
    void SetUp() override {
        bus_ = std::make_unique<test::PrivateBus>();
        DeviceListTest::SetUp();
    }
    void TearDown() override {
        DeviceListTest::TearDown();
        for (const char* name : {"power-listener", "power-logind", "power-stranger"}) {
            QDBusConnection::disconnectFromBus(QString::fromLatin1(name));
        }
        bus_.reset();
    }
    std::unique_ptr<test::PrivateBus> bus_;
};

TEST_F(PowerTest, SuspendClearsHostLightingAndResumeSendsItAgain) {
    if (!bus_->available()) {
        GTEST_SKIP() << bus_->reason().toStdString();
    }
    const QString address = bus_->address();
    QDBusConnection listener =
        QDBusConnection::connectToBus(address, QStringLiteral("power-listener"));
    QDBusConnection logind = QDBusConnection::connectToBus(address, QStringLiteral("power-logind"));
    StandInLogind inhibitors;
    ASSERT_TRUE(logind.registerVirtualObject(QString::fromLatin1(PowerEvents::kPath), &inhibitors));
    ASSERT_TRUE(logind.registerService(QString::fromLatin1(PowerEvents::kService)));
    auto events = std::make_unique<PowerEvents>(listener, nullptr);
    ASSERT_TRUE(events->listening());
    PowerEvents* power = events.get();
    window_->listenForPower(std::move(events));
    settle();
    plug("keyboard");
    auto* keyboard = window_->devicePage(kKeyboard);
    const uint64_t before = hostLightingSent();

    // A delay inhibitor for sleep is held while running, named so the user can tell why.
    ASSERT_TRUE(QTest::qWaitFor([&] { return power->inhibiting(); }, 2000));
    ASSERT_EQ(inhibitors.calls.size(), 1u);
    EXPECT_EQ(
        inhibitors.calls[0],
        (QList<QVariant>{QStringLiteral("sleep"), QStringLiteral("Halvex"),
                         QStringLiteral("Releasing keyboard lighting"), QStringLiteral("delay")}));
    // It is given back only once the devices are released.
    bool heldWhileReleasing = false;
    QObject::connect(power, &PowerEvents::suspending,
                     [&] { heldWhileReleasing = inhibitors.held(0) && keyboard->framesHeld(); });

    const auto announce = [&](bool start) {
        QDBusMessage signal = QDBusMessage::createSignal(
            QString::fromLatin1(PowerEvents::kPath), QString::fromLatin1(PowerEvents::kInterface),
            QStringLiteral("PrepareForSleep"));
        signal << start;
        ASSERT_TRUE(logind.send(signal));
    };
    announce(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->awake(); }, 2000));
    EXPECT_FALSE(keyboard->hostLighting());
    EXPECT_EQ(hostLightingSent(), before);
    EXPECT_TRUE(heldWhileReleasing);
    EXPECT_FALSE(power->inhibiting());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !inhibitors.held(0); }, 2000));
    announce(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->awake(); }, 2000));
    EXPECT_TRUE(keyboard->hostLighting());
    EXPECT_FALSE(keyboard->framesHeld());
    EXPECT_EQ(hostLightingSent(), before + 1);
    // Awake again, the next sleep is delayed too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return power->inhibiting(); }, 2000));
    EXPECT_EQ(inhibitors.calls.size(), 2u);
    EXPECT_TRUE(inhibitors.held(1));

    // A program that is not logind cannot put the window to sleep.
    QDBusConnection stranger =
        QDBusConnection::connectToBus(address, QStringLiteral("power-stranger"));
    QDBusMessage fake = QDBusMessage::createSignal(QString::fromLatin1(PowerEvents::kPath),
                                                   QString::fromLatin1(PowerEvents::kInterface),
                                                   QStringLiteral("PrepareForSleep"));
    fake << true;
    ASSERT_TRUE(stranger.send(fake));
    QTest::qWait(200);
    EXPECT_TRUE(window_->awake());
}

// What the profile file on disk holds as the keyboard's effect.
int savedEffect(devices::CTervalinKeyboardDevice& keyboard) {
    const Json::Value file = profile::ReadJsonFile(keyboard.profileData().GetProfilePath());
    return profile::DeviceEntryOf(file, 0)["LightInfo"]["SelectItem"].asInt();
}

TEST_F(DeviceListTest, AGameEffectIsShownNeverSavedAndTheOwnOneComesBack) {
    settle();
    plug("keyboard");
    auto* keyboard =
        qobject_cast<devices::CTervalinKeyboardDevice*>(window_->devicePage(kKeyboard));
    ASSERT_NE(keyboard, nullptr);
    const std::vector<int> codes = keyboard->lightingModeCodes();
    for (const int code : {7, 9, 12}) {
        ASSERT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << code;
    }
    const uint32_t gameStart = platform::registerWindowMessage("Game_Start");
    const uint32_t gameKill = platform::registerWindowMessage("Game_Kill");
    auto shown = [&] { return emu_->keyboard().settingsBlock(0)[1]; };

    // The user's own effects, also those the old rule would not bring back (0, above 20).
    for (const int own : {3, 0, 25}) {
        auto light = keyboard->profileData().ReadLightInfo();
        light.selectItem = static_cast<uint8_t>(own);
        light.oldLedmode = 2;
        keyboard->applyLightRecord(light);
        waitForDeviceWork();
        ASSERT_EQ(savedEffect(*keyboard), own);
        ASSERT_EQ(shown(), own);

        // An effect the device does not offer is refused: nothing changes, no wait starts.
        window_->SendMessage(gameKill, 1, 200);
        window_->SendMessage(gameStart, 0, 256 + 7);  // not cut down to 7
        waitForDeviceWork();
        EXPECT_EQ(shown(), own) << own;
        EXPECT_EQ(keyboard->lightingState().mode, own) << own;
        EXPECT_FALSE(window_->HasWindowTimer(CMainWnd::kTimerGameRestore)) << own;

        // Game messages follow each other, a kill inside the window among them: each is
        // shown on the device and the page, none reaches the profile.
        struct Step {
            uint32_t message;
            int kind;
            int effect;
            int shows;
        };
        for (const Step& step : {Step{gameStart, 0, 7, 7}, Step{gameStart, 0, 9, 9},
                                 Step{gameKill, 2, 12, 12}, Step{gameKill, 3, 7, 12}}) {
            window_->SendMessage(step.message, step.kind, step.effect);
            waitForDeviceWork();
            EXPECT_EQ(shown(), step.shows) << own << " " << step.effect;
            EXPECT_EQ(keyboard->lightingState().mode, step.shows) << own << " " << step.effect;
            EXPECT_EQ(keyboard->profileData().ReadLightInfo().selectItem, own) << own;
            EXPECT_EQ(savedEffect(*keyboard), own) << own;
            EXPECT_TRUE(window_->HasWindowTimer(CMainWnd::kTimerGameRestore));
            QTest::qWait(100);  // messages some time apart extend the one window
        }
        // A save meanwhile (any change of the user's) keeps the user's effect.
        keyboard->saveProfile();
        EXPECT_EQ(savedEffect(*keyboard), own);
        // The window's end brings the user's own effect back.
        window_->SendMessage(ui::kWmTimer, CMainWnd::kTimerGameRestore, 0);
        waitForDeviceWork();
        EXPECT_EQ(shown(), own) << own;
        EXPECT_EQ(keyboard->lightingState().mode, own) << own;
        EXPECT_EQ(savedEffect(*keyboard), own) << own;
        EXPECT_EQ(keyboard->profileData().ReadLightInfo().oldLedmode, 2) << own;
        EXPECT_FALSE(keyboard->gameEffectShown());
    }
}

TEST_F(DeviceListTest, TheGameEffectEndsOnTheDeviceThatShowedIt) {
    settle();
    plug("keyboard");
    plug("mouse");
    auto* keyboard =
        qobject_cast<devices::CTervalinKeyboardDevice*>(window_->devicePage(kKeyboard));
    ASSERT_NE(keyboard, nullptr);
    ASSERT_EQ(list().selectedKind(), kKeyboard);
    const uint8_t own = emu_->keyboard().settingsBlock(0)[1];
    const auto mouseBlock = emu_->mouse().settingsBlock(0);
    const int game = own == 7 ? 9 : 7;
    window_->SendMessage(platform::registerWindowMessage("Game_Start"), 0, game);
    waitForDeviceWork();
    ASSERT_EQ(emu_->keyboard().settingsBlock(0)[1], game);
    // The user picks the mouse meanwhile; the keyboard still gets its own effect back and
    // the mouse is left as it was.
    QTest::mouseClick(list().item(kMouse)->selectOption(), Qt::LeftButton);
    ASSERT_EQ(list().selectedKind(), kMouse);
    window_->SendMessage(ui::kWmTimer, CMainWnd::kTimerGameRestore, 0);
    waitForDeviceWork();
    EXPECT_EQ(emu_->keyboard().settingsBlock(0)[1], own);
    EXPECT_EQ(emu_->mouse().settingsBlock(0), mouseBlock);
}

}  // namespace
}  // namespace halvex::app
