// The screen mode as a Wayland desktop offers the screen: through a stand-in for the
// screen-sharing portal on a private bus, which hands out a private PipeWire server whose
// video source shows two colours. One server and source serve every case.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "app/audio_router.h"
#include "app/keyboard_screen.h"
#include "app/shell_router.h"
#include "devices/tervalin_keyboard_device.h"
#include "lighting/keyboard_effects.h"
#include "panels/light_control_ui.h"
#include "platform/settings_file.h"
#include "platform/trace.h"
#include "support/private_bus.h"
#include "support/private_pipewire.h"
#include "support/stand_in_portal.h"
#include "support/window_fixture.h"

namespace halvex::app {
namespace {

using test::kPictureMeansAtFullBrightness;

class ScreenPortalTest : public test::MainWindowFixture {
protected:
    static void SetUpTestSuite() {
        bus_ = new test::PrivateBus();
        pipewire_ = new test::PrivatePipeWire();
        if (pipewire_->available()) {
            node_ = pipewire_->startVideoSource(HALVEX_TEST_VIDEO_SOURCE, test::kPictureWidth,
                                                test::kPictureHeight, test::kPictureSplit,
                                                test::kPictureLeft, test::kPictureRight);
        }
    }
    static void TearDownTestSuite() {
        delete pipewire_;
        delete bus_;
        pipewire_ = nullptr;
        bus_ = nullptr;
    }

    void SetUp() override {
        if (!bus_->available()) {
            GTEST_SKIP() << bus_->reason().toStdString();
        }
        if (!pipewire_->installed()) {
            GTEST_SKIP() << pipewire_->reason();
        }
        ASSERT_TRUE(pipewire_->available()) << pipewire_->reason();
        ASSERT_NE(node_, 0u) << pipewire_->reason();
        platform::writeSetting(ScreenCastPortal::kSettingsSection, ScreenCastPortal::kTokenKey, "");
        trace::enableFromEnvironment();
        MainWindowFixture::SetUp();
        client_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus_->address(), QStringLiteral("portal-client")));
        ASSERT_TRUE(client_->isConnected());
        window_->useScreenPortal(*client_);
        emu_->plug("keyboard");
        settle();
        kb_ = qobject_cast<devices::CTervalinKeyboardDevice*>(window_->devicePage(1));
        ASSERT_NE(kb_, nullptr);
        ASSERT_TRUE(kb_->synchronised());
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        portal_.reset();
        client_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("portal-client"));
    }

    void startPortal() {
        portal_ = std::make_unique<test::StandInPortal>(
            bus_->address(), [] { return pipewire_->connect(); }, node_);
        ASSERT_TRUE(portal_->registered());
    }
    void applyLighting(int mode) { ASSERT_TRUE(test::applyKeyboardLighting(*kb_, mode, 4)); }
    std::vector<uint8_t> frameAt(int key) { return test::liveFrameAt(*emu_, *kb_, key); }
    std::string savedToken() {
        return platform::readSetting(ScreenCastPortal::kSettingsSection,
                                     ScreenCastPortal::kTokenKey)
            .value_or("");
    }
    QLabel* note() { return kb_->lightPanel()->findChild<QLabel*>("light_screen_note"); }
    AudioRouter* router() { return window_->audioRouter(); }

    static test::PrivateBus* bus_;
    static test::PrivatePipeWire* pipewire_;
    static uint32_t node_;
    std::unique_ptr<QDBusConnection> client_;
    std::unique_ptr<test::StandInPortal> portal_;
    devices::CTervalinKeyboardDevice* kb_ = nullptr;
};

test::PrivateBus* ScreenPortalTest::bus_ = nullptr;
test::PrivatePipeWire* ScreenPortalTest::pipewire_ = nullptr;
uint32_t ScreenPortalTest::node_ = 0;

TEST_F(ScreenPortalTest, TheKeyboardStreamsThePicturesMeansAndTheGrantIsKept) {
    startPortal();
    applyLighting(lighting::kKeyboardScreenMode);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frameAt(44) == kPictureMeansAtFullBrightness; }, 5000))
        << int(frameAt(44)[0]) << " " << int(frameAt(44)[1]) << " " << int(frameAt(44)[2]);
    EXPECT_TRUE(router()->sampling());
    EXPECT_EQ(portal_->asked(), 1);
    EXPECT_EQ(portal_->restored(), 0);
    EXPECT_EQ(savedToken(), "token-1");
    EXPECT_FALSE(!note()->isHidden());

    // Leaving the mode ends the sharing; coming back brings the kept token, so the user
    // is not asked again, and the new token the desktop hands out replaces it.
    applyLighting(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !router()->sampling(); }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal_->closedByClient() == 1; }, 2000));
    applyLighting(lighting::kKeyboardScreenMode);
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal_->restored() == 1; }, 3000));
    EXPECT_EQ(portal_->lastTokenReceived(), "token-1");
    EXPECT_EQ(portal_->asked(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return savedToken() == "token-2"; }, 2000)) << savedToken();
    ASSERT_TRUE(QTest::qWaitFor([&] { return router()->sampling(); }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return router()->audio().sampler().frames() > 5; }, 3000));
    EXPECT_EQ(frameAt(44), kPictureMeansAtFullBrightness);
}

TEST_F(ScreenPortalTest, ARefusalIsSaidBesideTheModeInBothLanguagesAndTheColourStays) {
    startPortal();
    applyLighting(lighting::kKeyboardScreenMode);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return frameAt(44) == kPictureMeansAtFullBrightness; }, 5000));
    applyLighting(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !router()->sampling(); }, 2000));

    // The user says no this time.
    portal_->setRefuse(true);
    applyLighting(lighting::kKeyboardScreenMode);
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal_->refused() == 1; }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !note()->isHidden(); }, 2000));
    EXPECT_EQ(router()->screenNote(), AudioRouter::ScreenNote::Refused);
    EXPECT_FALSE(router()->sampling());
    EXPECT_TRUE(note()->text().contains(QStringLiteral("refused"))) << note()->text().toStdString();
    EXPECT_TRUE(
        window_->grab().save(QStringLiteral(HALVEX_SCREENSHOT_DIR "/screen-refused-en.png")));
    window_->shell()->applyLanguage(1);
    EXPECT_TRUE(note()->text().contains(QStringLiteral("拒绝"))) << note()->text().toStdString();
    EXPECT_TRUE(
        window_->grab().save(QStringLiteral(HALVEX_SCREENSHOT_DIR "/screen-refused-cn.png")));
    window_->shell()->applyLanguage(0);
    // Asked once, not at every look at the modes; the keyboard keeps the last colour.
    QTest::qWait(500);
    EXPECT_EQ(portal_->refused(), 1);
    EXPECT_EQ(frameAt(44), kPictureMeansAtFullBrightness);

    // Leaving the mode takes the note away; choosing it again asks again.
    portal_->setRefuse(false);
    applyLighting(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !!note()->isHidden(); }, 2000));
    applyLighting(lighting::kKeyboardScreenMode);
    ASSERT_TRUE(QTest::qWaitFor([&] { return router()->sampling(); }, 3000));
    EXPECT_FALSE(!note()->isHidden());
}

TEST_F(ScreenPortalTest, NoPortalAndAnEndedSharingAreSaidToo) {
    // Nobody owns the portal's name on this bus.
    applyLighting(lighting::kKeyboardScreenMode);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return router()->screenNote() == AudioRouter::ScreenNote::Unavailable; }, 3000));
    EXPECT_TRUE(!note()->isHidden());
    EXPECT_TRUE(note()->text().contains(QStringLiteral("unavailable")))
        << note()->text().toStdString();
    applyLighting(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return note()->isHidden(); }, 2000));

    // The desktop ends the sharing (the user stopped it from the desktop's own menu).
    startPortal();
    applyLighting(lighting::kKeyboardScreenMode);
    ASSERT_TRUE(QTest::qWaitFor([&] { return router()->sampling(); }, 3000));
    EXPECT_FALSE(!note()->isHidden());
    portal_->closeSessions();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return router()->screenNote() == AudioRouter::ScreenNote::Ended; }, 3000));
    EXPECT_FALSE(router()->sampling());
    EXPECT_TRUE(note()->text().contains(QStringLiteral("ended"))) << note()->text().toStdString();
}

}  // namespace
}  // namespace halvex::app
