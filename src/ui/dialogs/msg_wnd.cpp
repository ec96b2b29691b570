#include "ui/dialogs/msg_wnd.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPointer>

#include "platform/trace.h"
#include "ui/skin/controls.h"

namespace halvex::ui {

namespace {

bool named(const QString& name, const char* want) {
    return name.compare(QLatin1String(want), Qt::CaseInsensitive) == 0;
}

}  // namespace

int CMsgWnd::showMessage(QWidget* owner, const QString& title, const QString& text, int dpi,
                         bool textIsId, MessageButtons buttons) {
    dpi = CPaintManagerUI::SkinDPIOr96(dpi, "MSG_WND DPI SET ERROR");
    // Owned by its owner while it is open, deleted when it closes; an owner that goes
    // away takes it along and ends the modal loop.
    QPointer<CMsgWnd> box = new CMsgWnd();
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (!box->Create(owner ? owner->window() : nullptr, QStringLiteral("msgwnd"), kStyle, kExStyle,
                     0, 0, kWidth, kHeight)) {
        delete box.data();
        return 0;
    }
    CPaintManagerUI::SetAllDPI(dpi);
    box->SetMessage(title, text, textIsId, buttons);
    box->CenterWindow();
    return box->ShowModal();
}

void CMsgWnd::SetMessage(const QString& title, const QString& text, bool textIsId,
                         MessageButtons buttons) {
    // An empty title or text leaves the label as the skin made it.
    if (QWidget* label = FindControl(QStringLiteral("MessageTitle")); label && !title.isEmpty()) {
        SetTextId(label, QString());
        SetText(label, title);
    }
    if (QWidget* label = FindControl(QStringLiteral("MessageText")); label && !text.isEmpty()) {
        if (textIsId) {
            SetTextId(label, text);
        } else {
            // Clearing the id first detaches the label from its language text, so a later language
            // change does not replace the plain text.
            SetTextId(label, QString());
            SetText(label, text);
        }
    }
    const bool cancel = buttons == MessageButtons::OkCancel;
    if (QWidget* button = FindControl(QStringLiteral("cancel_btn"))) {
        button->setVisible(cancel);
    }
    if (QWidget* button = FindControl(QStringLiteral("confirm_btn"))) {
        button->setVisible(true);
        // Enter or the space bar answers at once.
        button->setFocus(Qt::OtherFocusReason);
    }
}

void CMsgWnd::Notify(Notification& msg) {
    if (msg.type != QLatin1String(notify::kClick)) {
        return;
    }
    const QString name = msg.senderName();
    if (named(name, "confirm_btn")) {
        Close(1);
    } else if (named(name, "cancel_btn") || named(name, "closebtn")) {
        Close(0);
    }
}

void CMsgWnd::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Close(0);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The focused button answers; anywhere else Enter confirms.
        auto* focused = qobject_cast<QAbstractButton*>(focusWidget());
        // With the focus on a visible "cancel_btn", Enter therefore cancels; with no focused
        // button the cast gives null and the box is confirmed.
        if (focused && focused->isVisible()) {
            focused->click();
        } else {
            Close(1);
        }
        return;
    }
    WindowImplBase::keyPressEvent(event);
}

}  // namespace halvex::ui
