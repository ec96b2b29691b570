// Pop-up menus built from skin files. A menu file's root is a QMenu whose actions carry
// the item names; the chosen name goes back to the owner as kMsgMenuCommand. An open
// menu has a skin manager of its own, so a change of language re-texts it at once.
#pragma once

#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QString>
#include <memory>

namespace halvex::ui {

class CPaintManagerUI;

class CMenuWnd : public QObject {
    Q_OBJECT
public:
    // Builds the menu and pops it up at point (global coordinates). The object belongs to
    // owner and deletes itself once the menu closes; null when the file holds no menu.
    static CMenuWnd* Init(const QString& skinFile, QPoint point, QObject* owner);

    ~CMenuWnd() override;

    QMenu* GetMenu() const { return menu_.get(); }
    CPaintManagerUI& GetPaintManager() const { return *manager_; }

private:
    CMenuWnd(std::unique_ptr<QMenu> menu, QObject* owner);

    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<CPaintManagerUI> manager_;  // goes before the menu it points at
};

}  // namespace halvex::ui
