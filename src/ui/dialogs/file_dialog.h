// The desktop's file dialogs for choosing a file to read or a place to write one. Where the
// desktop offers its own (through the portal platform theme) that one is shown; Qt's own
// dialog is shown without the program's style sheet, in Qt's colours and the chosen
// language. A test chooses through a handler instead of a person.
#pragma once

#include <QFileDialog>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace halvex::ui {

enum class FileDialogKind { Open, Save };

// The chosen path; empty when the user cancelled.
using FileDialogHandler =
    std::function<QString(QWidget* parent, FileDialogKind kind, const QString& filter)>;

// `filter` as Qt writes it, e.g. "Profile Files(*.json)".
QString ChooseFileToOpen(QWidget* parent, const QString& filter);
QString ChooseFileToSave(QWidget* parent, const QString& filter);

// The dialog the two above show: a window of its own (a child of the program's windows
// would take their style sheet), modal, kept above and centred on `parent`'s window.
std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* parent, FileDialogKind kind,
                                            const QString& filter);

// Replaces the desktop's dialogs; an empty handler restores them.
void SetFileDialogHandler(FileDialogHandler handler);

}  // namespace halvex::ui
