// Menus built from skin files and the tray icon hand their choices to the window as
// messages.
#include <QAction>
#include <QPointer>
#include <QTest>
#include <thread>

#include "skin_fixture.h"
#include "ui/skin/menu_wnd.h"
#include "ui/skin/tray_icon.h"
#include "ui/skin/window_message.h"

namespace halvex::test {
namespace {

// Collects the window messages posted to it.
class MessageSink : public QObject {
public:
    // Posted events reach this override only once the thread handles its queue, so each test calls
    // processEvents() before it looks at messages. Whatever is not a window message goes on to
    // QObject, which keeps its normal handling.
    bool event(QEvent* event) override {
        if (event->type() == ui::WindowMessageEvent::eventType()) {
            messages.push_back(static_cast<ui::WindowMessageEvent*>(event)->message());
            return true;
        }
        return QObject::event(event);
    }
    std::vector<ui::WindowMessage> messages;
};

class MenuTrayTest : public SkinTest {};

TEST_F(MenuTrayTest, ChosenMenuItemReachesTheOwnerByName) {
    ui::CResourceManager::GetInstance().LoadLanguage(QStringLiteral("lang_a.xml"));
    MessageSink owner;
    // QPointer turns null when the object it watches is destroyed, so the menu can still be asked
    // about after it has closed.
    QPointer<ui::CMenuWnd> menu =
        ui::CMenuWnd::Init(QStringLiteral("XML\\Menus\\test_menu.xml"), QPoint(10, 10), &owner);
    ASSERT_NE(menu, nullptr);
    const auto actions = menu->GetMenu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->objectName(), QStringLiteral("first_item"));
    EXPECT_EQ(actions[0]->text(), QStringLiteral("First"));  // language text

    menu->GetMenu()->hide();  // the menu closes before the chosen item is triggered
    actions[1]->trigger();
    QCoreApplication::processEvents();
    // processEvents() leaves deferred deletions waiting, so they are flushed by hand; without this
    // a menu that deletes itself with deleteLater() would still exist at the isNull() check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(owner.messages.size(), 1u);
    EXPECT_EQ(owner.messages[0].message, ui::kMsgMenuCommand);
    EXPECT_EQ(owner.messages[0].text, QStringLiteral("exit"));
    EXPECT_TRUE(menu.isNull());  // gone once closed
}

TEST_F(MenuTrayTest, FilesWithoutAMenuGiveNone) {
    MessageSink owner;
    EXPECT_EQ(ui::CMenuWnd::Init(QStringLiteral("XML_PAGE"), QPoint(), &owner), nullptr);
    EXPECT_EQ(ui::CMenuWnd::Init(QStringLiteral("missing.xml"), QPoint(), &owner), nullptr);
    // A failed Init must not leave a half-built menu behind as a child of the owner.
    EXPECT_TRUE(owner.children().isEmpty());
}

TEST(TrayIconTest, ClicksBecomeTheCallbackMessage) {
    MessageSink window;
    ui::CTrayIcon tray;
    tray.CreateTrayIcon(&window, QIcon(), QStringLiteral("Ulvaro Control X"));
    ASSERT_TRUE(tray.IsCreated());
    EXPECT_EQ(tray.GetIcon()->toolTip(), QStringLiteral("Ulvaro Control X"));
    // The signals are emitted directly, so no real tray or mouse is needed. Three activations give
    // two messages: Trigger becomes a left button up, Context a right button up, and MiddleClick
    // adds nothing.
    emit tray.GetIcon()->activated(QSystemTrayIcon::Trigger);
    emit tray.GetIcon()->activated(QSystemTrayIcon::Context);
    emit tray.GetIcon()->activated(QSystemTrayIcon::MiddleClick);  // not a callback click
    QCoreApplication::processEvents();
    ASSERT_EQ(window.messages.size(), 2u);
    EXPECT_EQ(window.messages[0].message, ui::kMsgTrayIcon);
    EXPECT_EQ(window.messages[0].lParam, ui::kWmLButtonUp);
    EXPECT_EQ(window.messages[1].lParam, ui::kWmRButtonUp);
    tray.DeleteTrayIcon();
    EXPECT_FALSE(tray.IsCreated());
}

TEST(WindowMessageTest, PostedMessagesArriveInOrderOnTheUiThread) {
    MessageSink window;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            ui::PostMessage(&window, 3090, i, 0);
        }
    });
    // Joining first means all three messages are queued before any is delivered. The sink's list
    // is then filled on the test's own thread, in posting order: wParam 0, 1, 2.
    worker.join();
    QCoreApplication::processEvents();
    ASSERT_EQ(window.messages.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(window.messages[static_cast<size_t>(i)].wParam, i);
    }
}

}  // namespace
}  // namespace halvex::test
