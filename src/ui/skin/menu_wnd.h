// Pop-up menus built from skin files. A menu file's root is a QMenu whose actions carry
// the item names; the chosen name goes back to the owner as kMsgMenuCommand.
#pragma once

#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QString>
#include <memory>

namespace halvex::ui {

class CMenuWnd : public QObject {
    Q_OBJECT
public:
    // Builds the menu and pops it up at point (global coordinates). The object belongs to
    // owner and deletes itself once the menu closes; null when the file holds no menu.
    static CMenuWnd* Init(const QString& skinFile, QPoint point, QObject* owner);

    QMenu* GetMenu() const { return menu_.get(); }

private:
    CMenuWnd(std::unique_ptr<QMenu> menu, QObject* owner);

    std::unique_ptr<QMenu> menu_;
};

}  // namespace halvex::ui
