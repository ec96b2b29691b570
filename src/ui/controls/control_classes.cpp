#include "ui/controls/control_classes.h"

#include <QWidget>

#include "ui/controls/audio_record.h"
#include "ui/controls/custom_buttons.h"
#include "ui/controls/device_key_button.h"
#include "ui/controls/device_option.h"
#include "ui/controls/select_panel.h"
#include "ui/controls/shoot_control.h"
#include "ui/controls/update_info_list_item.h"
#include "ui/skin/control_factory.h"

namespace halvex::ui {

namespace {

CControlFactory::Creator creatorFor(const QString& className) {
    // An empty std::function tests false, so a name that customButtonCreator() does not know goes
    // on to the comparisons below.
    if (auto creator = customButtonCreator(className)) {  // custom_buttons.h
        return creator;
    }
    if (className == QLatin1String(CDeviceKeyButtonUI::kFactoryName)) {
        return [](QWidget* parent) { return new CDeviceKeyButtonUI(parent); };
    }
    if (className == QLatin1String(CSelectPanelUI::kFactoryName)) {
        return [](QWidget* parent) { return new CSelectPanelUI(parent); };
    }
    if (className == QLatin1String(CDeviceOptionUI::kFactoryName)) {
        return [](QWidget* parent) { return new CDeviceOptionUI(parent); };
    }
    if (className == QLatin1String(macro::CShootControlUI::kFactoryName)) {
        return [](QWidget* parent) { return new macro::CShootControlUI(parent); };
    }
    if (className == QLatin1String(CUpdateInfoListItemUI::kFactoryName)) {
        return [](QWidget* parent) { return new CUpdateInfoListItemUI(parent); };
    }
    if (className == QLatin1String(CAudioRecordUI::kFactoryName)) {
        return [](QWidget* parent) { return new CAudioRecordUI(parent); };
    }
    // The name is captured by value because the creator is kept and run after this call has
    // returned.
    return [className](QWidget* parent) {
        auto* control = new QWidget(parent);  // owned by parent or by the builder's caller
        control->setProperty("skinClass", className);
        return control;
    };
}

}  // namespace

void registerControlClasses() {
    auto& factory = CControlFactory::GetInstance();
    for (const char* name : kControlClassNames) {
        const QString className = QString::fromLatin1(name);
        factory.RegistControl(className, creatorFor(className));
    }
}

}  // namespace halvex::ui
