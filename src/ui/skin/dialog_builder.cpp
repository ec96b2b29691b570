#include "ui/skin/dialog_builder.h"

#include <QDir>
#include <QFile>

#include "platform/trace.h"
#include "ui/skin/paint_manager.h"
#include "ui/skin/resource_manager.h"
#include "ui/skin/skin_loader.h"

namespace halvex::ui {

QWidget* CDialogBuilder::Create(const QString& skinFile, IDialogBuilderCallback* callback,
                                CPaintManagerUI* manager, QWidget* parent) {
    error_.clear();
    const auto& resources = CResourceManager::GetInstance();
    const QString path = resources.GetSkinFilePath(skinFile);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > kMaxSkinFileBytes) {
        error_ = QStringLiteral("cannot read skin file %1").arg(skinFile);
        trace::line(trace::Category::Ui, error_.toStdString());
        return nullptr;
    }
    SkinLoader loader(callback);
    loader.setWorkingDirectory(QDir(resources.GetResourcePath()));
    QWidget* root = loader.load(&file, parent);
    if (!root) {
        error_ = QStringLiteral("%1: %2").arg(skinFile, loader.errorString());
        trace::line(trace::Category::Ui, error_.toStdString());
        return nullptr;
    }
    if (manager) {
        manager->AttachControls(root);
    }
    return root;
}

}  // namespace halvex::ui
