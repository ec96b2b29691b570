// The panel tags of skin files, for the main window's builder callback, and the panel
// classes device pages name through the control factory.
#pragma once

#include <QString>

class QWidget;

namespace halvex::ui {
class CPaintManagerUI;
class IDialogBuilderCallback;
}  // namespace halvex::ui

namespace halvex::panels {

// The control for a panel tag (compared ignoring case), owned by `parent`: a panel class
// for its class tag ("DeviceProfile", "LightControl", "MagicControl", "MpDevicePower"), or
// a panel's whole sub-tree built from its skin file for its file tag ("DeviceProfileUI",
// "LightSetControlUI", "MagicSetControlUI"), by a fresh builder with `callback` and
// `manager`. Null for any other tag, or when the skin file does not build.
QWidget* CreatePanelControl(const QString& tag, QWidget* parent,
                            ui::IDialogBuilderCallback* callback, ui::CPaintManagerUI* manager);

// Registers the panels' factory names with the control factory, replacing the plain
// containers ui::registerControlClasses() gives them: "CLightControlUI" and
// "CMagicControlUI" build the panel with its skin file, "CMpDevicePowerUI" the bare
// indicator (its file names the class).
void registerPanelClasses();

}  // namespace halvex::panels
