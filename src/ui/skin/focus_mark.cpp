#include "ui/skin/focus_mark.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QWidget>

namespace halvex::ui {

namespace {

// A frame drawn over the control the keyboard moved to, whatever the control's own style
// sheet does with its border (a colour swatch's sheet sets none, a custom control draws
// itself). It covers the control, takes no input and follows its size.
class FocusRing : public QWidget {
public:
    explicit FocusRing(QWidget* target) : QWidget(target) {
        setObjectName(QStringLiteral("focus_ring"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(target->rect());
        target->installEventFilter(this);
        show();
        raise();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QPen(QColor(0xf1, 0xf3, 0xf8), 2));
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        } else if (watched == parent() && event->type() == QEvent::ChildAdded) {
            raise();
        }
        return false;
    }
};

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
        if (widget->property(kKeyFocus).toBool() != mark) {
            widget->setProperty(kKeyFocus, mark);
            widget->style()->unpolish(widget);
            widget->style()->polish(widget);
            widget->update();
        }
        if (mark && widget->isWindow()) {
            return false;  // a window's own focus needs no frame
        }
        if (mark) {
            delete ring_;
            ring_ = new FocusRing(widget);  // owned by the control, deleted when it loses focus
        } else if (ring_ && ring_->parent() == widget) {
            delete ring_;
        }
        return false;
    }

private:
    QPointer<FocusRing> ring_;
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
