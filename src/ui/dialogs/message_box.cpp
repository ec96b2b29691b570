#include "ui/dialogs/message_box.h"

#include <QMessageBox>

#include "ui/skin/resource_manager.h"

namespace halvex::ui {

namespace {

MessageHandler& handler() {
    static MessageHandler instance;
    return instance;
}

bool showModal(QWidget* parent, const QString& text, MessageButtons buttons) {
    QMessageBox box(parent);
    box.setObjectName(QStringLiteral("message_box"));
    box.setWindowTitle(QStringLiteral("Ulvaro Control X"));
    box.setText(text);
    box.setIcon(QMessageBox::NoIcon);
    box.setStandardButtons(buttons == MessageButtons::OkCancel
                               ? QMessageBox::Ok | QMessageBox::Cancel
                               : QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

}  // namespace

bool ShowMessageText(QWidget* parent, const QString& text, MessageButtons buttons) {
    if (handler()) {
        return handler()(parent, text, buttons);
    }
    return showModal(parent, text, buttons);
}

bool ShowMessageId(QWidget* parent, const QString& textId, MessageButtons buttons) {
    const QString text = CResourceManager::GetInstance().GetText(textId);
    return ShowMessageText(parent, text.isEmpty() ? textId : text, buttons);
}

void SetMessageHandler(MessageHandler next) {
    handler() = std::move(next);
}

}  // namespace halvex::ui
