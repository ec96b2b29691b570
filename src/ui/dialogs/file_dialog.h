// The desktop's file dialogs for choosing a file to read or a place to write one. A test
// chooses through a handler instead of a person.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace halvex::ui {

enum class FileDialogKind { Open, Save };

// The chosen path; empty when the user cancelled.
using FileDialogHandler =
    std::function<QString(QWidget* parent, FileDialogKind kind, const QString& filter)>;

// `filter` as Qt writes it, e.g. "Profile Files(*.json)".
QString ChooseFileToOpen(QWidget* parent, const QString& filter);
QString ChooseFileToSave(QWidget* parent, const QString& filter);

// Replaces the desktop's dialogs; an empty handler restores them.
void SetFileDialogHandler(FileDialogHandler handler);

}  // namespace halvex::ui
