// The main window shell built from the shipped skin.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <algorithm>
#include <chrono>

#include "app/main_wnd.h"
#include "app/registered_messages.h"
#include "app/shell_router.h"
#include "emulator/emulator.h"
#include "link/catalogue.h"
#include "support/window_fixture.h"
#include "ui/skin/control_factory.h"
#include "ui/skin/controls.h"
#include "ui/skin/menu_wnd.h"
#include "ui/skin/resource_manager.h"
#include "ui/skin/window_message.h"

namespace halvex::app {
namespace {

using MainWndTest = test::MainWindowFixture;

TEST_F(MainWndTest, CreatedWithItsTitleBarThenHiddenUntilActivated) {
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Ulvaro Control X"));
    EXPECT_EQ(window_->size(), QSize(800, 572));
    for (size_t i = 0; i < CMainWnd::kTitleBarControls.size(); ++i) {
        EXPECT_NE(window_->titleBarControl(i), nullptr) << CMainWnd::kTitleBarControls[i];
    }
    EXPECT_FALSE(find("maxbtn")->isVisibleTo(window_.get()));
    EXPECT_FALSE(find("restorebtn")->isVisibleTo(window_.get()));
    // The creation language file is in place before initialisation replaces it.
    EXPECT_EQ(ui::GetText(find("nodevice_text")), QStringLiteral("未连接设备"));

    settle();
    EXPECT_EQ(window_->size(), QSize(1000, 640));
    EXPECT_EQ(ui::GetText(find("nodevice_text")), QStringLiteral("No device connected"));
    EXPECT_EQ(find("closebtn")->toolTip(), QStringLiteral("Close to the tray"));

    // The end of the first discovery pass brings the window up, with nothing connected.
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(find("No_device_Link")->isVisible());
    EXPECT_EQ(qobject_cast<QStackedWidget*>(find("device_switch"))->currentIndex(), 0);
}

TEST_F(MainWndTest, TrayClicksToggleTheWindow) {
    settle();
    ASSERT_TRUE(window_->isVisible());
    window_->SendMessage(ui::kMsgTrayIcon, 0, ui::kWmLButtonUp);
    EXPECT_FALSE(window_->isVisible());
    window_->SendMessage(ui::kMsgTrayIcon, 0, ui::kWmLButtonUp);
    EXPECT_TRUE(window_->isVisible());
    window_->SendMessage(ui::kMsgTrayIcon, 0, ui::kWmLButtonUp);
    EXPECT_FALSE(window_->isVisible());
    // The right button opens the menu a moment later, from a window timer.
    window_->SendMessage(ui::kMsgTrayIcon, 0, ui::kWmRButtonUp);
    EXPECT_TRUE(window_->HasWindowTimer(CMainWnd::kTimerTrayMenu));
    QTest::qWait(50);
    EXPECT_FALSE(window_->HasWindowTimer(CMainWnd::kTimerTrayMenu));
    auto* menu = window_->findChild<ui::CMenuWnd*>();
    ASSERT_NE(menu, nullptr);
    QStringList names;
    for (QAction* action : menu->GetMenu()->actions()) {
        if (!action->isSeparator()) {
            names << action->objectName();
        }
    }
    EXPECT_EQ(names, (QStringList{"setwnd_menu", "about_menu", "exit"}));
    menu->GetMenu()->hide();
}

TEST_F(MainWndTest, ExitFromTheMenuClosesTheWindow) {
    settle();
    ASSERT_TRUE(window_->isVisible());
    window_->SendMessage(ui::kMsgMenuCommand, 0, 0, QStringLiteral("about_menu"));
    EXPECT_TRUE(window_->isVisible());
    window_->SendMessage(ui::kMsgMenuCommand, 0, 0, QStringLiteral("exit"));
    EXPECT_FALSE(window_->isVisible());
    EXPECT_FALSE(window_->tray().IsCreated());
}

TEST_F(MainWndTest, TitleBarButtons) {
    settle();
    ASSERT_FALSE(ui::CTrayIcon::IsAvailable());
    QSignalSpy closed(window_.get(), &ui::WindowImplBase::closed);
    // With no tray to hide into, the no-device screen's OK and the close button end the
    // program instead: a hidden window could only be called up by starting it again.
    int closings = 0;
    for (const char* button : {"nodevice_ok_btn", "closebtn"}) {
        SCOPED_TRACE(button);
        window_->SendMessage(UWM_ACTIVATE_MSG, 0, 0);
        ASSERT_TRUE(window_->isVisible());
        QTest::mouseClick(qobject_cast<QPushButton*>(find(button)), Qt::LeftButton);
        EXPECT_FALSE(window_->isVisible());
        EXPECT_EQ(closed.count(), ++closings);
    }
}

TEST_F(MainWndTest, ButtonsWithNothingBehindThemLookUnavailable) {
    settle();
    window_->SendMessage(ui::kMsgMenuCommand, 0, 0, QStringLiteral("about_menu"));
    ui::CAboutWnd* about = window_->shell()->aboutWindow();
    ASSERT_NE(about, nullptr);
    struct Button {
        QWidget* button;
        const char* tip;  // in English
        bool works;
    };
    const Button buttons[] = {
        {find("gamemodebtn"), "Game mode: not available in this version", false},
        {find("cloudbtn"), "Cloud profiles: not available in this version", false},
        {find("smarteyesbtn"), "Screen light: not available in this version", false},
        {about->FindControl(QStringLiteral("homepage_btn")), "The product has no home page yet",
         false},
        {find("skinbtn"), nullptr, true},
        {find("setbtn"), nullptr, true},
        {find("closebtn"), nullptr, true},
    };
    for (const Button& b : buttons) {
        ASSERT_NE(b.button, nullptr);
        SCOPED_TRACE(b.button->objectName().toStdString());
        EXPECT_EQ(b.button->isEnabled(), b.works);
        EXPECT_EQ(b.button->cursor().shape() == Qt::PointingHandCursor, b.works);
        if (b.tip) {
            EXPECT_EQ(b.button->toolTip().toStdString(), b.tip);
        }
    }
    about->Close(0);
}

TEST_F(MainWndTest, ArrivalsOpenLinksAndRemovalsCloseThem) {
    emu_->plug("keyboard");
    settle();
    auto* keyboard = window_->devicePage(1);
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(window_->device(1), &keyboard->connection());
    EXPECT_TRUE(keyboard->commandLink().isOpen());
    EXPECT_TRUE(keyboard->synchronised());
    // The information block came from the emulated keyboard.
    const auto info = emu_->keyboard().region(emulator::Region::Info);
    EXPECT_TRUE(std::equal(info.begin(), info.end(), keyboard->deviceInfo().begin(),
                           keyboard->deviceInfo().end()));
    EXPECT_TRUE(keyboard->notificationOpen(1));
    // Its page is the one shown.
    EXPECT_EQ(qobject_cast<QStackedWidget*>(find("device_switch"))->currentWidget(), keyboard);
    EXPECT_FALSE(find("No_device_Link")->isVisible());

    emu_->unplug("keyboard");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !keyboard->commandLink().isOpen(); }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !keyboard->notificationOpen(1); }, 2000));
    EXPECT_TRUE(window_->interfaceSlots().isFree(0));
    EXPECT_TRUE(find("No_device_Link")->isVisible());
}

TEST_F(MainWndTest, AWindowStartedHiddenWaitsToBeCalledUp) {
    window_->setStartHidden(true);
    emu_->plug("keyboard");
    settle();
    // Start-up and the arrival served the keyboard without showing the window.
    ASSERT_NE(window_->devicePage(1), nullptr);
    EXPECT_TRUE(window_->devicePage(1)->synchronised());
    EXPECT_FALSE(window_->isVisible());
    window_->SendMessage(UWM_ACTIVATE_MSG, 0, 0);  // start-up's own: still hidden
    EXPECT_FALSE(window_->isVisible());
    window_->SendMessage(UWM_ACTIVATE_MSG, 0, 1);  // another instance calls it up
    EXPECT_TRUE(window_->isVisible());
}

TEST_F(MainWndTest, ClosingTheWindowStopsDiscoveryMidHandover) {
    emu_->plug("keyboard");
    QCoreApplication::processEvents();
    // The arrival waits for the UI thread, which is busy closing: the wait is given up
    // instead of deadlocking, well within the stop bound.
    QTest::qWait(50);
    const auto start = std::chrono::steady_clock::now();
    window_->SendMessage(ui::kMsgMenuCommand, 0, 0, QStringLiteral("exit"));
    window_.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
}

}  // namespace
}  // namespace halvex::app
