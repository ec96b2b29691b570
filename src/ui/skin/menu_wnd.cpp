#include "ui/skin/menu_wnd.h"

#include <QAction>
#include <QPointer>

#include "ui/skin/dialog_builder.h"
#include "ui/skin/paint_manager.h"
#include "ui/skin/resource_manager.h"
#include "ui/skin/window_message.h"

namespace halvex::ui {

CMenuWnd::CMenuWnd(std::unique_ptr<QMenu> menu, QObject* owner)
    : QObject(owner), menu_(std::move(menu)), manager_(std::make_unique<CPaintManagerUI>()) {
    manager_->Init(menu_.get());
    manager_->ApplyTexts();
    const QPointer<QObject> target(owner);
    connect(menu_.get(), &QMenu::triggered, this, [target](QAction* action) {
        PostMessage(target, kMsgMenuCommand, 0, 0, action->objectName());
    });
    // Deferred, so that the triggered signal of the closing menu still arrives.
    connect(menu_.get(), &QMenu::aboutToHide, this, &QObject::deleteLater);
}

CMenuWnd::~CMenuWnd() = default;

CMenuWnd* CMenuWnd::Init(const QString& skinFile, QPoint point, QObject* owner) {
    CDialogBuilder builder;
    std::unique_ptr<QWidget> root(builder.Create(skinFile));
    auto* menu = qobject_cast<QMenu*>(root.get());
    if (!menu) {
        return nullptr;
    }
    root.release();
    menu->setStyleSheet(CResourceManager::GetInstance().GetStyleSheet());
    // Owned by owner through Qt's parent link; deletes itself when the menu hides.
    auto* wnd = new CMenuWnd(std::unique_ptr<QMenu>(menu), owner);
    menu->popup(point);
    return wnd;
}

}  // namespace halvex::ui
