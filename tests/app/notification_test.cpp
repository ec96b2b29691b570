// Desktop notifications against a stand-in notification service on a private bus: a
// wireless device's battery falling low, a failed write, an update found, a profile that
// came on by itself; each switched off in the settings file stays quiet.
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QTest>

#include "app/auto_profile.h"
#include "app/desktop_notifier.h"
#include "devices/key_table_page.h"
#include "emulator/emulated_peripheral.h"
#include "link/device_link.h"
#include "profile/profile_records.h"
#include "support/private_bus.h"
#include "support/window_fixture.h"
#include "ui/dialogs/message_box.h"
#include "ui/notification_settings.h"

namespace halvex::app {
namespace {

// org.freedesktop.Notifications as a stand-in: every Notify call is kept.
class StandInNotifications : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QLatin1String("Notify")) {
            return false;
        }
        calls.push_back(message.arguments());
        connection.send(message.createReply(static_cast<uint>(calls.size())));
        return true;
    }
    std::vector<QList<QVariant>> calls;
};

constexpr int kNotifiedMouseRow = 0;
constexpr int kNotifiedKeyboardRow = 1;

class DesktopNotificationTest : public test::MainWindowFixture {
protected:
    void SetUp() override {
        bus_ = std::make_unique<test::PrivateBus>();
        if (!bus_->available()) {
            GTEST_SKIP() << bus_->reason().toStdString();
        }
        MainWindowFixture::SetUp();
        service_ = QDBusConnection::connectToBus(bus_->address(), QStringLiteral("notify-service"));
        ASSERT_TRUE(service_.registerVirtualObject(QString::fromLatin1(DesktopNotifier::kPath),
                                                   &notifications_));
        ASSERT_TRUE(service_.registerService(QString::fromLatin1(DesktopNotifier::kService)));
        window_->useNotificationBus(
            QDBusConnection::connectToBus(bus_->address(), QStringLiteral("notify-client")));
        for (auto kind : {ui::NotificationKind::Battery, ui::NotificationKind::WriteFailed,
                          ui::NotificationKind::Update, ui::NotificationKind::AutoProfile}) {
            ASSERT_TRUE(ui::setNotificationEnabled(kind, true));
        }
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        service_ = QDBusConnection(QString());
        for (const char* name : {"notify-service", "notify-client"}) {
            QDBusConnection::disconnectFromBus(QString::fromLatin1(name));
        }
        bus_.reset();
    }
    // The notifications the service got, once `expected` came (or 2 s passed).
    size_t received(size_t expected) {
        [[maybe_unused]] const bool came =
            QTest::qWaitFor([&] { return notifications_.calls.size() >= expected; }, 2000);
        return settled();
    }
    // The notifications the service got, once the bus had time to deliver any more.
    size_t settled() {
        QTest::qWait(100);
        return notifications_.calls.size();
    }

    std::unique_ptr<test::PrivateBus> bus_;
    QDBusConnection service_{QString()};
    StandInNotifications notifications_;
};

TEST_F(DesktopNotificationTest, ABatteryFallingLowIsToldOncePerFall) {
    // A still clock: the battery holds what the test sets.
    const auto now = emulator::EmulatedPeripheral::Clock::now();
    emu_->mouse().setClock([now] { return now; });
    emu_->mouse().setBattery(50);
    emu_->plug("mouse-receiver");
    settle();
    auto* mouse = qobject_cast<devices::KeyTablePage*>(window_->devicePage(kNotifiedMouseRow));
    ASSERT_NE(mouse, nullptr);
    const auto readAt = [&](int percent) {
        emu_->mouse().setBattery(percent);
        mouse->readStatus();
        waitForDeviceWork();  // the status is read on the device's own thread
        ASSERT_EQ(mouse->status()[0], percent);
    };
    // The start-up's reading says nothing, however low.
    readAt(50);
    EXPECT_EQ(settled(), 0u);

    readAt(20);
    ASSERT_EQ(received(1), 1u);
    const QList<QVariant>& call = notifications_.calls[0];
    ASSERT_EQ(call.size(), 8);
    EXPECT_EQ(call[0].toString(), QStringLiteral("Halvex"));
    EXPECT_EQ(call[2].toString(), QStringLiteral("org.halvex.UlvaroControlX"));
    EXPECT_TRUE(call[4].toString().contains(QStringLiteral("20 %")))
        << call[4].toString().toStdString();
    EXPECT_TRUE(call[4].toString().contains(QStringLiteral("Mouse")))
        << call[4].toString().toStdString();
    const QVariantMap hints = qdbus_cast<QVariantMap>(call[6]);
    EXPECT_EQ(hints.value(QStringLiteral("desktop-entry")).toString(),
              QStringLiteral("org.halvex.UlvaroControlX"));

    // A second read at 20 % and further reads above 5 % say nothing; 5 % is told again.
    readAt(20);
    readAt(12);
    EXPECT_EQ(settled(), 1u);
    readAt(4);
    ASSERT_EQ(received(2), 2u);
    EXPECT_TRUE(notifications_.calls[1][4].toString().contains(QStringLiteral("4 %")));

    // Charged and drained again, the fall is told again, unless switched off.
    readAt(80);
    readAt(20);
    EXPECT_EQ(received(3), 3u);
    ASSERT_TRUE(ui::setNotificationEnabled(ui::NotificationKind::Battery, false));
    readAt(80);
    readAt(20);
    EXPECT_EQ(settled(), 3u);
}

TEST_F(DesktopNotificationTest, FailedWritesAndUpdatesAreToldUpdatesOnce) {
    settle();  // the window speaks the chosen language from its initialisation on
    DesktopNotifier* notifier = window_->desktopNotifier();
    ASSERT_NE(notifier, nullptr);
    window_->deviceWriteFailed(1);  // the keyboard's row, named as the user reads it
    notifier->updateFound(QStringLiteral("keyboard firmware"), QStringLiteral("V1.03"));
    notifier->updateFound(QStringLiteral("keyboard firmware"), QStringLiteral("V1.03"));
    ASSERT_EQ(received(2), 2u);
    EXPECT_TRUE(notifications_.calls[0][4].toString().contains(QStringLiteral("Keyboard")))
        << notifications_.calls[0][4].toString().toStdString();
    EXPECT_TRUE(notifications_.calls[1][4].toString().contains(QStringLiteral("V1.03")));
    // A newer version is news again; a kind switched off is not.
    notifier->updateFound(QStringLiteral("keyboard firmware"), QStringLiteral("V1.04"));
    ASSERT_TRUE(ui::setNotificationEnabled(ui::NotificationKind::WriteFailed, false));
    notifier->deviceWriteFailed(QStringLiteral("Keyboard"));
    EXPECT_EQ(received(3), 3u);
    EXPECT_EQ(settled(), 3u);
}

// A profile that a rule brought on names the device, the profile and the program; the
// profile to return to names no program; switched off, neither is told.
TEST_F(DesktopNotificationTest, AProfileComingOnByItselfIsTold) {
    settle();
    AutoProfile* autoProfile = window_->autoProfile();
    ASSERT_NE(autoProfile, nullptr);
    const QString keyboard = AutoProfile::nameOfKind(kNotifiedKeyboardRow);
    emit autoProfile->profileCameOn(keyboard, QStringLiteral("Racing"), QStringLiteral("Game.exe"));
    emit autoProfile->profileCameOn(keyboard, QStringLiteral("Desk"), QString());
    ASSERT_EQ(received(2), 2u);
    const struct {
        const char* shown;
        const char* absent;
    } bodies[] = {{"Racing", "Desk"}, {"Desk", "Game.exe"}};
    for (size_t i = 0; i < std::size(bodies); ++i) {
        const QString body = notifications_.calls[i][4].toString();
        EXPECT_TRUE(body.contains(QStringLiteral("Keyboard"))) << body.toStdString();
        EXPECT_TRUE(body.contains(QString::fromLatin1(bodies[i].shown))) << body.toStdString();
        EXPECT_FALSE(body.contains(QString::fromLatin1(bodies[i].absent))) << body.toStdString();
    }
    EXPECT_TRUE(notifications_.calls[0][4].toString().contains(QStringLiteral("Game.exe")));
    EXPECT_NE(notifications_.calls[0][3].toString(), notifications_.calls[0][4].toString());
    ASSERT_TRUE(ui::setNotificationEnabled(ui::NotificationKind::AutoProfile, false));
    emit autoProfile->profileCameOn(keyboard, QStringLiteral("Racing"), QStringLiteral("Game.exe"));
    EXPECT_EQ(settled(), 2u);
}

// A change of the window's that the keyboard refuses after its retries reaches the desktop,
// with the window hidden too; one it takes does not.
TEST_F(DesktopNotificationTest, AChangeTheKeyboardRefusesIsToldOnTheDesktop) {
    emu_->plug("keyboard");
    settle();
    auto* keyboard = window_->devicePage(kNotifiedKeyboardRow);
    ASSERT_NE(keyboard, nullptr);
    // Shown as well, the window's own message is answered at once.
    int messages = 0;
    ui::SetMessageHandler([&messages](QWidget*, const QString&, ui::MessageButtons) {
        ++messages;
        return true;
    });
    profile::LightInfoRecord wanted = keyboard->basicProfile()->ReadLightInfo();
    wanted.light = static_cast<uint8_t>((wanted.light + 1) % 5);
    emu_->keyboard().injectFault(
        {emulator::FaultPlan::Kind::Status, link::command::kWriteSettings, 0, 1, 0xFE});
    keyboard->applyLightChange(wanted);
    waitForDeviceWork();
    ASSERT_EQ(received(1), 1u);
    EXPECT_TRUE(notifications_.calls[0][4].toString().contains(QStringLiteral("Keyboard")))
        << notifications_.calls[0][4].toString().toStdString();
    keyboard->applyLightChange(wanted);
    waitForDeviceWork();
    EXPECT_EQ(settled(), 1u);
    ui::SetMessageHandler({});
    EXPECT_LE(messages, 1);
}

}  // namespace
}  // namespace halvex::app
