/*
 * An application-wide event filter watches focus events and sets a property on the widget
 * according to the reason for the change. Tab, Backtab and shortcut reasons set it; other reasons
 * and loss of focus clear it.
 */
#include "ui/skin/focus_mark.h"

#include <QApplication>
#include <QFocusEvent>
#include <QStyle>
#include <QWidget>

namespace halvex::ui {

namespace {

class FocusMark : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut) {
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) {
            return false;
        }
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        const bool mark = event->type() == QEvent::FocusIn &&
                          (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                           reason == Qt::ShortcutFocusReason);
        // An unset property reads as false, so widgets focused by mouse are not restyled for
        // nothing.
        if (widget->property(kKeyFocus).toBool() != mark) {
            widget->setProperty(kKeyFocus, mark);
            // Qt does not re-evaluate property selectors when a dynamic property changes;
            // polishing again makes it do so.
            widget->style()->unpolish(widget);
            widget->style()->polish(widget);
            widget->update();
        }
        return false;
    }
};

}  // namespace

void installFocusMark() {
    static bool installed = false;
    // Without an application the flag stays false, so a later call can still install the filter.
    if (installed || !qApp) {
        return;
    }
    installed = true;
    qApp->installEventFilter(new FocusMark(qApp));  // owned by the application
}

}  // namespace halvex::ui
