#include "panels/panel_registry.h"

#include <QWidget>

#include "panels/device_profile_ui.h"
#include "panels/light_control_ui.h"
#include "panels/magic_control_ui.h"
#include "panels/mp_device_power_ui.h"
#include "platform/trace.h"
#include "ui/skin/control_factory.h"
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

// Answers the panel tags inside a panel's own file when the panel is made through the
// factory, where no window's callback is at hand. The window's manager takes the
// controls once the page that holds the panel is built.
class PanelCallback : public ui::IDialogBuilderCallback {
public:
    QWidget* CreateControl(const QString& tag, QWidget* parent) override {
        return CreatePanelControl(tag, parent, this, nullptr);
    }
};

template <typename Panel>
QWidget* BuildPanel(QWidget* parent, ui::IDialogBuilderCallback* callback,
                    ui::CPaintManagerUI* manager) {
    QWidget* root = BuildSubtree(Panel::kSkinFile, parent, callback, manager);
    if (root && !qobject_cast<Panel*>(root)) {
        trace::line(trace::Category::Ui,
                    QStringLiteral("%1 does not name %2")
                        .arg(QLatin1String(Panel::kSkinFile), QLatin1String(Panel::kClassName))
                        .toStdString());
    }
    return root;
}

}  // namespace

QWidget* CreatePanelControl(const QString& tag, QWidget* parent,
                            ui::IDialogBuilderCallback* callback, ui::CPaintManagerUI* manager) {
    if (Is(tag, CDeviceProfileUI::kClassName)) {
        return new CDeviceProfileUI(parent);  // owned by parent
    }
    if (Is(tag, CLightControlUI::kClassName)) {
        return new CLightControlUI(parent);  // owned by parent
    }
    if (Is(tag, CMagicControlUI::kClassName)) {
        return new CMagicControlUI(parent);  // owned by parent
    }
    if (Is(tag, CMpDevicePowerUI::kClassName)) {
        return new CMpDevicePowerUI(parent);  // owned by parent
    }
    if (Is(tag, "DeviceProfileUI")) {
        QWidget* root = BuildSubtree(CDeviceProfileUI::kSkinFile, parent, callback, manager);
        if (auto* panel = qobject_cast<CDeviceProfileUI*>(root)) {
            panel->InitControls();
        }
        return root;
    }
    if (Is(tag, "LightSetControlUI")) {
        QWidget* root = BuildPanel<CLightControlUI>(parent, callback, manager);
        if (auto* panel = qobject_cast<CLightControlUI*>(root)) {
            panel->InitControls();
        }
        return root;
    }
    if (Is(tag, "MagicSetControlUI")) {
        return BuildPanel<CMagicControlUI>(parent, callback, manager);
    }
    return nullptr;
}

void registerPanelClasses() {
    auto& factory = ui::CControlFactory::GetInstance();
    factory.RegistControl(QString::fromLatin1(CLightControlUI::kFactoryName), [](QWidget* parent) {
        static PanelCallback callback;
        return CreatePanelControl(QStringLiteral("LightSetControlUI"), parent, &callback, nullptr);
    });
    factory.RegistControl(QString::fromLatin1(CMagicControlUI::kFactoryName), [](QWidget* parent) {
        static PanelCallback callback;
        return CreatePanelControl(QStringLiteral("MagicSetControlUI"), parent, &callback, nullptr);
    });
    factory.RegistControl(QString::fromLatin1(CMpDevicePowerUI::kFactoryName),
                          [](QWidget* parent) { return new CMpDevicePowerUI(parent); });
}

}  // namespace halvex::panels
