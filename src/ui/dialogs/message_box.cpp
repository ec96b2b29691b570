/*
 * Shows message boxes through an installed handler if there is one, otherwise through the modal
 * skinned box, whose result 1 becomes true and any other false.
 */
#include "ui/dialogs/message_box.h"

#include "ui/dialogs/msg_wnd.h"
#include "ui/skin/paint_manager.h"
#include "ui/skin/resource_manager.h"

namespace halvex::ui {

namespace {

MessageHandler& handler() {
    static MessageHandler instance;
    return instance;
}

// The box is drawn for the DPI of the window it belongs to.
int dpiOf(const QWidget* parent) {
    // A missing manager, as with a parent outside the skinned windows, gives 96.
    const CPaintManagerUI* manager = CPaintManagerUI::FromControl(parent);
    return manager ? manager->GetDPI() : 96;
}

}  // namespace

bool ShowMessageText(QWidget* parent, const QString& text, MessageButtons buttons) {
    if (handler()) {
        return handler()(parent, text, buttons);
    }
    return CMsgWnd::showMessage(parent, QString(), text, dpiOf(parent), false, buttons) == 1;
}

bool ShowMessageId(QWidget* parent, const QString& textId, MessageButtons buttons) {
    if (handler()) {
        // The handler takes finished text, so the id is resolved here; the real box gets the id
        // itself and can follow a language change.
        const QString text = CResourceManager::GetInstance().GetText(textId);
        return handler()(parent, text.isEmpty() ? textId : text, buttons);
    }
    return CMsgWnd::showMessage(parent, QString(), textId, dpiOf(parent), true, buttons) == 1;
}

void SetMessageHandler(MessageHandler next) {
    handler() = std::move(next);
}

}  // namespace halvex::ui
