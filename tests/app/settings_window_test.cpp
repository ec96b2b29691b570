// The settings window opened from the main window over the emulated keyboard and mouse,
// asking the emulated cloud service: one window at a time, its place, the devices' lines,
// the updater's progress through the program's bus object, the update badge, and closing
// it when a device changes its path.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/main_wnd.h"
#include "app/program_bus.h"
#include "app/registered_messages.h"
#include "app/sdk_service.h"
#include "emulator/cloud_service.h"
#include "platform/settings_file.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/window_fixture.h"
#include "ui/controls/update_info_list_item.h"
#include "ui/dialogs/dialog_messages.h"
#include "ui/settings_wnd.h"
#include "ui/skin/control_style.h"
#include "ui/skin/controls.h"

namespace halvex::app {
namespace {

class SettingsWindowTest : public test::MainWindowFixture {
protected:
    void SetUp() override {
        test::clearProxies(env_);
        env_.set("XDG_CONFIG_HOME", config_.path().string());
        env_.set("XDG_CACHE_HOME", cache_.path().string());
        ASSERT_TRUE(service_.start());
        env_.set("HALVEX_CLOUD_URL", service_.baseUrl());
        service_.setDownload("halvex-0.1.1.tar.gz", "the new build");
        service_.setOffers(
            {{"Ulvaro_1_UCX-KB5055_ControlX-Keyboard_1", "0103", "V1.03", "keyboard firmware",
              "https://x/kb.bin", 7},
             {"Ulvaro_1_UCX-MS50EF_ControlX-Mouse_-1", "0101", "V1.01", "mouse firmware", "", 8},
             {"Ulvaro_0_ALL_ControlX_1", "11", "V0.1.1", "halvex",
              service_.downloadUrl("halvex-0.1.1.tar.gz"), 1}});
        MainWindowFixture::SetUp();
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        service_.stop();
    }

    ui::CSetWnd* openFromTheTitleBar() {
        qobject_cast<QAbstractButton*>(find("setbtn"))->click();
        return window_->settingsWindow();
    }
    bool waitForCheck(ui::CSetWnd* settings) {
        return QTest::qWaitFor([settings] { return settings->checkFinished(); }, 10000);
    }
    static QString lineText(ui::CSetWnd* settings, size_t i, const char* part) {
        return ui::GetText(settings->line(i)->findChild<QWidget*>(QString::fromLatin1(part)));
    }
    static void click(ui::CSetWnd* settings, const char* name) {
        qobject_cast<QAbstractButton*>(settings->FindControl(QString::fromLatin1(name)))->click();
    }

    test::ScopedEnv env_;
    testing::TempDir config_;
    testing::TempDir cache_;
    emulator::CloudService service_;
};

TEST_F(SettingsWindowTest, TheSetButtonOpensOneWindowWithALinePerDeviceAndTheApplication) {
    emu_->plug("keyboard");
    emu_->plug("mouse-receiver");
    settle();
    ui::CSetWnd* settings = openFromTheTitleBar();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(settings->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(settings->parentWidget(), window_.get());
    // Below the main window's top right corner.
    const QRect owner = window_->frameGeometry();
    EXPECT_EQ(settings->pos(), QPoint(owner.right() + 1 - 630 - 30, owner.top() + 60));
    ASSERT_TRUE(waitForCheck(settings));

    // Opening again, by the button or from the tray menu, keeps the one window.
    EXPECT_EQ(openFromTheTitleBar(), settings);
    window_->SendMessage(ui::kMsgOpenSettings);
    window_->SendMessage(ui::kMsgMenuCommand, 0, 0, QStringLiteral("setwnd_menu"));
    EXPECT_EQ(window_->settingsWindow(), settings);
    EXPECT_EQ(window_->findChildren<ui::CSetWnd*>().size(), 1);

    // Model-table order: the mouse (through its receiver), the keyboard, the application.
    ASSERT_EQ(settings->lineCount(), 3u);
    EXPECT_EQ(lineText(settings, 0, "check_name_select"), QStringLiteral("MS"));
    EXPECT_EQ(lineText(settings, 0, "OldRev"), QStringLiteral("V0101"));
    EXPECT_EQ(settings->line(0)->state(), 7);
    EXPECT_EQ(lineText(settings, 1, "check_name_select"), QStringLiteral("Gaming device"));
    EXPECT_EQ(lineText(settings, 1, "OldRev"), QStringLiteral("V0102"));
    EXPECT_EQ(lineText(settings, 1, "updateRev"), QStringLiteral("V0103"));
    EXPECT_EQ(settings->line(1)->state(), 1);
    EXPECT_EQ(lineText(settings, 2, "check_name_select"), QStringLiteral("AP"));
    EXPECT_EQ(lineText(settings, 2, "updateRev"), QStringLiteral("V0.1.1"));
    EXPECT_EQ(settings->line(2)->state(), 1);
    EXPECT_EQ(settings->statusCode(), 1);
    const auto requests = service_.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(requests[0].ends_with(
        std::string("app_key=Ulvaro_1_UCX-MS50EF_ControlX-Mouse_-1&version=101\0", 58)));
    EXPECT_TRUE(
        requests[2].ends_with(std::string("app_key=Ulvaro_0_ALL_ControlX_1&version=10\0", 43)));

    // The language choice is shown beside the list.
    auto* languages = settings->FindControl(QStringLiteral("Language_combox_info"));
    EXPECT_EQ(ui::GetCurSel(languages), 0);

    // The picture for the note, next to the build's other pictures.
    QTest::qWait(50);
    const QImage picture = settings->grab().toImage();
    EXPECT_EQ(picture.size(), QSize(630, 500));
    EXPECT_TRUE(picture.save(QStringLiteral(HALVEX_SCREENSHOT_DIR "/settings-window.png")));
}

TEST_F(SettingsWindowTest, FourLinesFitTheListAndItsScrollBarIsDark) {
    emu_->plug("keyboard");
    emu_->plug("mouse");
    emu_->plug("mousepad");
    settle();
    ui::CSetWnd* settings = openFromTheTitleBar();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(waitForCheck(settings));
    ASSERT_EQ(settings->lineCount(), 4u);
    QTest::qWait(20);
    auto* list = qobject_cast<QListWidget*>(
        settings->FindControl(QStringLiteral("device_update_list_info")));
    ASSERT_NE(list, nullptr);
    const QRect shown = list->viewport()->rect();
    for (int i = 0; i < list->count(); ++i) {
        const QRect line = list->visualItemRect(list->item(i));
        EXPECT_TRUE(shown.contains(line))
            << i << ": " << line.top() << "-" << line.bottom() << " of " << shown.height();
    }
    EXPECT_FALSE(list->verticalScrollBar()->isVisible());
    EXPECT_TRUE(
        settings->grab().save(QStringLiteral(HALVEX_SCREENSHOT_DIR "/settings-window-en.png")));
    // The same in Chinese, as the language list asks for it.
    window_->SendMessage(ui::kMsgLanguageChanged, 1);
    QTest::qWait(20);
    for (int i = 0; i < list->count(); ++i) {
        EXPECT_TRUE(shown.contains(list->visualItemRect(list->item(i)))) << i;
    }
    EXPECT_TRUE(
        settings->grab().save(QStringLiteral(HALVEX_SCREENSHOT_DIR "/settings-window-cn.png")));

    // With less room the scroll bar shows, drawn dark like the window.
    list->setFixedHeight(list->height() / 2);
    QTest::qWait(20);
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    const QImage picture = bar->grab().toImage();
    int light = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            light += picture.pixelColor(x, y).lightness() > 160 ? 1 : 0;
        }
    }
    EXPECT_LT(light, picture.width() * picture.height() / 10);
    click(settings, "closebtn");
}

TEST_F(SettingsWindowTest, TheTrayMenuOpensItCentredAndEverythingUpToDateClearsTheBadge) {
    // The service answers that the application is the one it offers.
    service_.setOffers({{"Ulvaro_0_ALL_ControlX_1", "10", "V0.1.0", "halvex", "", 1}});
    settle();
    ui::setControlImage(find("setbtn"), ui::kForeImage, QStringLiteral("common/update_info.svg"));
    window_->SendMessage(ui::kMsgMenuCommand, 0, 0, QStringLiteral("setwnd_menu"));
    ui::CSetWnd* settings = window_->settingsWindow();
    ASSERT_NE(settings, nullptr);
    const QPoint centre = window_->frameGeometry().center();
    EXPECT_LE((settings->geometry().center() - centre).manhattanLength(), 2);
    ASSERT_TRUE(waitForCheck(settings));
    // Only the application: no device is connected.
    ASSERT_EQ(settings->lineCount(), 1u);
    EXPECT_EQ(lineText(settings, 0, "OldRev"), QStringLiteral("V10"));
    EXPECT_EQ(settings->statusCode(), 4);
    EXPECT_EQ(ui::controlImage(find("setbtn"), ui::kForeImage), QString());

    // Escape closes it as the close button does, which clears the main window's handle.
    QTest::keyClick(settings, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([this] { return window_->settingsWindow() == nullptr; }, 2000));
}

// The check box writes and removes the entry in the autostart folder of XDG_CONFIG_HOME,
// and shows what the folder holds when the window opens.
TEST_F(SettingsWindowTest, TheAutostartBoxWritesAndRemovesTheEntry) {
    const std::filesystem::path entry =
        config_.path() / "autostart" / "org.halvex.UlvaroControlX.desktop";
    settle();
    ui::CSetWnd* settings = openFromTheTitleBar();
    ASSERT_NE(settings, nullptr);
    auto* box =
        qobject_cast<QAbstractButton*>(settings->FindControl(QStringLiteral("autostart_check")));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(waitForCheck(settings));
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), QStringLiteral("Start with the desktop, hidden in the tray"));
    EXPECT_FALSE(box->isChecked());
    box->click();
    EXPECT_TRUE(box->isChecked());
    ASSERT_TRUE(std::filesystem::exists(entry));
    std::stringstream text;
    text << std::ifstream(entry).rdbuf();
    EXPECT_NE(text.str().find(" --hidden\n"), std::string::npos) << text.str();
    box->click();
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(std::filesystem::exists(entry));

    // Opened again, the window shows an entry written meanwhile.
    click(settings, "closebtn");
    ASSERT_TRUE(QTest::qWaitFor([this] { return window_->settingsWindow() == nullptr; }, 2000));
    std::filesystem::create_directories(entry.parent_path());
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Halvex\nExec=halvex\n";
    settings = openFromTheTitleBar();
    ASSERT_NE(settings, nullptr);
    box = qobject_cast<QAbstractButton*>(settings->FindControl(QStringLiteral("autostart_check")));
    // The window fills its controls once it is up.
    EXPECT_TRUE(QTest::qWaitFor([box] { return box->isChecked(); }, 2000));
    ASSERT_TRUE(waitForCheck(settings));
}

// The SDK server's box switches the server on and off and keeps the choice in the
// settings file (with the port that file names); the window says where it listens, or
// that it could not, and the next start follows the choice.
TEST_F(SettingsWindowTest, TheSdkServerBoxSwitchesTheServerAndKeepsTheChoice) {
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    ASSERT_TRUE(platform::writeSetting("SdkServer", "Port", std::to_string(port)));
    settle();
    SdkService* sdk = window_->sdkService();
    ASSERT_NE(sdk, nullptr);
    ui::CSetWnd* settings = openFromTheTitleBar();
    ASSERT_NE(settings, nullptr);
    auto* box =
        qobject_cast<QAbstractButton*>(settings->FindControl(QStringLiteral("sdk_server_check")));
    QWidget* state = settings->FindControl(QStringLiteral("sdk_server_state"));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(waitForCheck(settings));
    EXPECT_EQ(box->text(), QStringLiteral("OpenRGB SDK server"));
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(sdk->listening());
    EXPECT_TRUE(state->isHidden());

    box->click();
    EXPECT_TRUE(box->isChecked());
    ASSERT_TRUE(sdk->listening());
    EXPECT_EQ(sdk->port(), port);
    EXPECT_EQ(sdk->address(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(ui::GetText(state), QStringLiteral("on port %1").arg(port));
    EXPECT_FALSE(state->isHidden());
    EXPECT_EQ(platform::readSetting("SdkServer", "Enabled"), "1");
    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), port);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return client.state() == QAbstractSocket::ConnectedState; }, 3000));

    box->click();
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(sdk->listening());
    EXPECT_TRUE(state->isHidden());
    EXPECT_EQ(platform::readSetting("SdkServer", "Enabled"), "0");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return client.state() == QAbstractSocket::UnconnectedState; }, 3000));

    // Another program holds the port: the box stays on and says why nothing listens.
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, port));
    box->click();
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(sdk->listening());
    EXPECT_EQ(ui::GetText(state), QStringLiteral("port in use"));
    other.close();
    click(settings, "closebtn");
    ASSERT_TRUE(QTest::qWaitFor([this] { return window_->settingsWindow() == nullptr; }, 2000));

    // The next start listens, as the settings file says.
    window_.reset();
    window_ = std::make_unique<CMainWnd>();
    ASSERT_TRUE(window_->Create(nullptr, QString::fromLatin1(kProductTitle), CMainWnd::kStyle, 0, 0,
                                0, CMainWnd::kCreateWidth, CMainWnd::kCreateHeight));
    settle();
    ASSERT_NE(window_->sdkService(), nullptr);
    EXPECT_TRUE(window_->sdkService()->listening());
    EXPECT_EQ(window_->sdkService()->port(), port);
}

TEST_F(SettingsWindowTest, TheCableArrivingForAPeripheralOnItsReceiverClosesTheWindow) {
    emu_->plug("keyboard-receiver");
    settle();
    ui::CSetWnd* settings = openFromTheTitleBar();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(waitForCheck(settings));
    // Through the receiver: its version and key number -1.
    EXPECT_EQ(lineText(settings, 0, "OldRev"), QStringLiteral("V0101"));
    EXPECT_NE(service_.requests()[0].find("ControlX-Keyboard_-1&version=101"), std::string::npos);
    emu_->plug("keyboard");
    EXPECT_TRUE(QTest::qWaitFor([this] { return window_->settingsWindow() == nullptr; }, 5000));
}

TEST_F(SettingsWindowTest, TheUpdatersProgressFromTheBusObjectReachesTheWindow) {
    // The program's bus object, which the session bus calls for the external updater (the
    // bus itself is covered by the program bus tests; a bus daemon started from this
    // threaded test would blind the thread sanitizer).
    ProgramBus bus;
    bus.setTarget(window_.get());
    // The application alone is offered an update; no device needs to take part.
    settle();
    bus.UWM_UPDATE_PROGRESS_MSG(4, 10);  // no settings window: it goes nowhere
    QCoreApplication::processEvents();

    ui::CSetWnd* settings = openFromTheTitleBar();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(waitForCheck(settings));
    ASSERT_EQ(settings->lineCount(), 1u);
    click(settings, "update_fw_and_ap");
    click(settings, "update_OK_btn");
    // Update downloads the offered file first.
    ASSERT_TRUE(QTest::qWaitFor([settings] { return settings->line(0)->state() == 5; }, 10000));
    std::stringstream downloaded;
    downloaded
        << std::ifstream(cache_.path() / "halvex" / "UpdateData" / "halvex-0.1.1.tar.gz").rdbuf();
    EXPECT_EQ(downloaded.str(), "the new build");

    bus.UWM_UPDATE_PROGRESS_MSG(4, 60);
    EXPECT_TRUE(QTest::qWaitFor([settings] { return settings->line(0)->progress() == 60; }, 2000));
    EXPECT_EQ(window_->settingsWindow(), settings);  // a line is in its update: still open

    // The last report finishes the line; then nothing is in an update any more, so the
    // report's close request is granted. What the line showed is read as it closes.
    int stateAtClose = -1;
    QString installedAtClose;
    QObject::connect(settings, &ui::WindowImplBase::closed, [&] {
        stateAtClose = settings->line(0)->state();
        installedAtClose = lineText(settings, 0, "OldRev");
    });
    bus.UWM_UPDATE_PROGRESS_MSG(1, 0);
    EXPECT_TRUE(QTest::qWaitFor([this] { return window_->settingsWindow() == nullptr; }, 2000));
    EXPECT_EQ(stateAtClose, 7);
    EXPECT_EQ(installedAtClose, QStringLiteral("V0.1.1"));
}

}  // namespace
}  // namespace halvex::app
