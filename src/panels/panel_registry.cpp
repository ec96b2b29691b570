#include "panels/panel_registry.h"

#include <QWidget>

#include "panels/device_profile_ui.h"
#include "platform/trace.h"
#include "ui/skin/dialog_builder.h"

namespace halvex::panels {

namespace {

bool Is(const QString& tag, const char* name) {
    return tag.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// A panel's sub-tree: its skin file names the panel class, which the same callback makes.
QWidget* BuildSubtree(const char* skinFile, QWidget* parent, ui::IDialogBuilderCallback* callback,
                      ui::CPaintManagerUI* manager) {
    ui::CDialogBuilder builder;
    QWidget* root = builder.Create(QString::fromLatin1(skinFile), callback, manager);
    if (!root) {
        trace::line(trace::Category::Ui, "panel " + std::string(skinFile) + " did not build: " +
                                             builder.GetLastErrorMessage().toStdString());
        return nullptr;
    }
    if (parent) {
        root->setParent(parent);  // owned by the page from here on
    }
    return root;
}

}  // namespace

QWidget* CreatePanelControl(const QString& tag, QWidget* parent,
                            ui::IDialogBuilderCallback* callback, ui::CPaintManagerUI* manager) {
    if (Is(tag, CDeviceProfileUI::kClassName)) {
        return new CDeviceProfileUI(parent);  // owned by parent
    }
    if (Is(tag, "DeviceProfileUI")) {
        QWidget* root = BuildSubtree(CDeviceProfileUI::kSkinFile, parent, callback, manager);
        if (auto* panel = qobject_cast<CDeviceProfileUI*>(root)) {
            panel->InitControls();
        }
        return root;
    }
    return nullptr;
}

}  // namespace halvex::panels
