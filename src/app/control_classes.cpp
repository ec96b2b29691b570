#include "app/control_classes.h"

#include <QWidget>

#include "ui/skin/control_factory.h"

namespace halvex::app {

void registerControlClasses() {
    auto& factory = ui::CControlFactory::GetInstance();
    for (const char* name : kControlClassNames) {
        const QString className = QString::fromLatin1(name);
        factory.RegistControl(className, [className](QWidget* parent) {
            auto* control = new QWidget(parent);  // owned by parent or by the builder's caller
            control->setProperty("skinClass", className);
            return control;
        });
    }
}

}  // namespace halvex::app
