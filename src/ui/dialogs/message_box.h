// The program's message boxes (the skinned box of msg_wnd.h): a text (a language id or
// plain text) and one or two buttons, shown modally. A test answers through a handler
// instead of a person.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace halvex::ui {

enum class MessageButtons { Ok, OkCancel };

// True when the user confirmed (OK), false when cancelled or closed.
using MessageHandler =
    std::function<bool(QWidget* parent, const QString& text, MessageButtons buttons)>;

// Shows the language text of `textId` (the id itself when no language has it).
bool ShowMessageId(QWidget* parent, const QString& textId, MessageButtons buttons);
// Shows `text` as it is.
bool ShowMessageText(QWidget* parent, const QString& text, MessageButtons buttons);

// Replaces the modal box; an empty handler restores it.
void SetMessageHandler(MessageHandler handler);

}  // namespace halvex::ui
