// The main window shell built from the shipped skin.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "app/control_classes.h"
#include "app/main_wnd.h"
#include "app/registered_messages.h"
#include "ui/skin/control_factory.h"
#include "ui/skin/controls.h"
#include "ui/skin/menu_wnd.h"
#include "ui/skin/resource_manager.h"

namespace halvex::app {
namespace {

class MainWndTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& resources = ui::CResourceManager::GetInstance();
        resources.SetResourcePath(QStringLiteral(HALVEX_DATA_DIR "/skin"));
        ASSERT_TRUE(resources.LoadResource(QStringLiteral("res.xml")));
        registerControlClasses();
        registerActivateMessage();
        registerProgramMessages();
        window_ = std::make_unique<CMainWnd>();
        ASSERT_TRUE(window_->Create(nullptr, QString::fromLatin1(kProductTitle), CMainWnd::kStyle,
                                    0, 0, 0, CMainWnd::kCreateWidth, CMainWnd::kCreateHeight));
    }
    void TearDown() override {
        window_.reset();
        ui::CResourceManager::GetInstance().Release();
        ui::CControlFactory::GetInstance().Clear();
    }
    void settle() {
        QCoreApplication::processEvents();
        QTest::qWait(150);  // the 100 ms sizing timer
        QCoreApplication::processEvents();
    }
    QWidget* find(const char* name) { return window_->FindControl(QString::fromLatin1(name)); }
    std::unique_ptr<CMainWnd> window_;
};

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
    EXPECT_FALSE(window_->isVisible());
    EXPECT_TRUE(window_->startupSettled());
    EXPECT_EQ(window_->size(), QSize(1000, 640));
    EXPECT_EQ(ui::GetText(find("nodevice_text")), QStringLiteral("No device connected"));
    EXPECT_EQ(find("closebtn")->toolTip(), QStringLiteral("Close to the tray"));

    ui::PostMessage(window_.get(), UWM_ACTIVATE_MSG, 0, 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(find("No_device_Link")->isVisible());
    EXPECT_EQ(qobject_cast<QStackedWidget*>(find("device_switch"))->currentIndex(), 0);
}

TEST_F(MainWndTest, TrayClicksToggleTheWindow) {
    settle();
    ASSERT_FALSE(window_->isVisible());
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
    window_->SendMessage(ui::kMsgTrayIcon, 0, ui::kWmLButtonUp);
    ASSERT_TRUE(window_->isVisible());
    window_->SendMessage(ui::kMsgMenuCommand, 0, 0, QStringLiteral("about_menu"));
    EXPECT_TRUE(window_->isVisible());
    window_->SendMessage(ui::kMsgMenuCommand, 0, 0, QStringLiteral("exit"));
    EXPECT_FALSE(window_->isVisible());
    EXPECT_FALSE(window_->tray().IsCreated());
}

TEST_F(MainWndTest, TitleBarButtons) {
    settle();
    window_->SendMessage(UWM_ACTIVATE_MSG, 0, 0);
    ASSERT_TRUE(window_->isVisible());
    QTest::mouseClick(qobject_cast<QPushButton*>(find("nodevice_ok_btn")), Qt::LeftButton);
    EXPECT_FALSE(window_->isVisible());
    window_->SendMessage(UWM_ACTIVATE_MSG, 0, 0);
    ASSERT_TRUE(window_->isVisible());
    // With no tray to hide into, the close button ends the program instead.
    QTest::mouseClick(qobject_cast<QPushButton*>(find("closebtn")), Qt::LeftButton);
    EXPECT_FALSE(window_->isVisible());
}

}  // namespace
}  // namespace halvex::app
