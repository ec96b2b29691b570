// The panel tags of skin files, for the main window's builder callback.
#pragma once

#include <QString>

class QWidget;

namespace halvex::ui {
class CPaintManagerUI;
class IDialogBuilderCallback;
}  // namespace halvex::ui

namespace halvex::panels {

// The control for a panel tag (compared ignoring case), owned by `parent`: a panel class
// for its class tag ("DeviceProfile"), or a panel's whole sub-tree built from its skin
// file for its file tag ("DeviceProfileUI"), by a fresh builder with `callback` and
// `manager`. Null for any other tag, or when the skin file does not build.
QWidget* CreatePanelControl(const QString& tag, QWidget* parent,
                            ui::IDialogBuilderCallback* callback, ui::CPaintManagerUI* manager);

}  // namespace halvex::panels
