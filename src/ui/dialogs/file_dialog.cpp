#include "ui/dialogs/file_dialog.h"

#include <QWindow>

namespace halvex::ui {

namespace {

// Built empty on first use, so it is ready even for a call made during static initialisation; an
// empty handler tests false.
FileDialogHandler& handler() {
    static FileDialogHandler instance;
    return instance;
}

QString choose(QWidget* parent, FileDialogKind kind, const QString& filter) {
    if (handler()) {
        return handler()(parent, kind, filter);
    }
    const std::unique_ptr<QFileDialog> dialog = MakeFileDialog(parent, kind, filter);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        return {};
    }
    return dialog->selectedFiles().front();
}

}  // namespace

std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* parent, FileDialogKind kind,
                                            const QString& filter) {
    auto dialog = std::make_unique<QFileDialog>(nullptr, QString(), QString(), filter);
    dialog->setAcceptMode(kind == FileDialogKind::Open ? QFileDialog::AcceptOpen
                                                       : QFileDialog::AcceptSave);
    dialog->setFileMode(kind == FileDialogKind::Open ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile);
    dialog->setWindowModality(Qt::ApplicationModal);
    QWidget* owner = parent ? parent->window() : nullptr;
    if (owner) {
        // Above the window it belongs to, for the window manager and for the desktop's
        // own dialog alike.
        dialog->winId();
        if (QWindow* handle = dialog->windowHandle()) {
            handle->setTransientParent(owner->windowHandle());
        }
        const QSize size = dialog->sizeHint();
        dialog->move(owner->geometry().center() - QPoint(size.width() / 2, size.height() / 2));
    }
    return dialog;
}

QString ChooseFileToOpen(QWidget* parent, const QString& filter) {
    return choose(parent, FileDialogKind::Open, filter);
}

QString ChooseFileToSave(QWidget* parent, const QString& filter) {
    return choose(parent, FileDialogKind::Save, filter);
}

void SetFileDialogHandler(FileDialogHandler next) {
    handler() = std::move(next);
}

}  // namespace halvex::ui
