/*
 * Gives the control factory one creator for each listed class name. Names without a widget type of
 * their own get a plain QWidget that carries the name in its skinClass property.
 */
#include "app/control_classes.h"

#include <QWidget>

#include "ui/controls/device_key_button.h"
#include "ui/controls/select_panel.h"
#include "ui/skin/control_factory.h"

namespace halvex::app {

namespace {

ui::CControlFactory::Creator creatorFor(const QString& className) {
    if (className == QLatin1String(ui::CDeviceKeyButtonUI::kFactoryName)) {
        return [](QWidget* parent) { return new ui::CDeviceKeyButtonUI(parent); };
    }
    if (className == QLatin1String(ui::CSelectPanelUI::kFactoryName)) {
        return [](QWidget* parent) { return new ui::CSelectPanelUI(parent); };
    }
    // The name is captured by value because the creator may run after this function has returned,
    // when the reference argument can be gone.
    return [className](QWidget* parent) {
        auto* control = new QWidget(parent);  // owned by parent or by the builder's caller
        control->setProperty("skinClass", className);
        return control;
    };
}

}  // namespace

void registerControlClasses() {
    auto& factory = ui::CControlFactory::GetInstance();
    for (const char* name : kControlClassNames) {
        const QString className = QString::fromLatin1(name);
        factory.RegistControl(className, creatorFor(className));
    }
}

}  // namespace halvex::app
