// Answers the panel tags of a skin file as the main window's callback does.
#pragma once

#include <QString>
#include <QWidget>

#include "panels/panel_registry.h"
#include "ui/skin/dialog_builder.h"
#include "ui/skin/paint_manager.h"

namespace halvex::panels {

class PanelCallback : public ui::IDialogBuilderCallback {
public:
    QWidget* CreateControl(const QString& tag, QWidget* parent) override {
        return CreatePanelControl(tag, parent, this, manager);
    }
    ui::CPaintManagerUI* manager = nullptr;
};

}  // namespace halvex::panels
