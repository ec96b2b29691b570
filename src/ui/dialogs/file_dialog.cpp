/*
 * Chooses paths for opening and saving, through an installed handler if there is one and otherwise
 * through Qt's file dialogs.
 */
#include "ui/dialogs/file_dialog.h"

#include <QFileDialog>

namespace halvex::ui {

namespace {

// Built empty on first use, so it is ready even for a call made during static initialisation; an
// empty handler tests false.
FileDialogHandler& handler() {
    static FileDialogHandler instance;
    return instance;
}

}  // namespace

QString ChooseFileToOpen(QWidget* parent, const QString& filter) {
    if (handler()) {
        return handler()(parent, FileDialogKind::Open, filter);
    }
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

QString ChooseFileToSave(QWidget* parent, const QString& filter) {
    if (handler()) {
        return handler()(parent, FileDialogKind::Save, filter);
    }
    return QFileDialog::getSaveFileName(parent, QString(), QString(), filter);
}

void SetFileDialogHandler(FileDialogHandler next) {
    handler() = std::move(next);
}

}  // namespace halvex::ui
