// The program's control classes that skin files may name, registered with the factory.
#pragma once

#include <array>

namespace halvex::ui {

inline constexpr std::array<const char*, 24> kControlClassNames = {
    "CCircleProgressUI",
    "CChartViewUI",
    "CWndUI",
    "CSelectPanelUI",
    "CDeviceKeyButtonUI",
    "CCloudShareListItemUI",
    "CUpdateInfoListItemUI",
    "CDeviceOptionUI",
    "CMpDevicePowerUI",
    "CComboEditContainerElementUI",
    "CHandImgButtonUI",
    "CHandImgSelectButtonUI",
    "CRedioMacroButtonUI",
    "CAudioRecordUI",
    "CLightControlUI",
    "CMacroControlUI",
    "CKeySetControlUI",
    "CDeviceProfileUI",
    "CShootControlUI",
    "CMagicControlUI",
    "CVoice6533ControlUI",
    "CTervalinUSBDevice",
    "CTervalinMousePadDevice",
    "CTervalinHS6533Device",
};

// Registers every name in this order. A class whose implementation is not part of the
// program yet builds as a plain container that keeps its name and children, so skin files
// naming it still build.
void registerControlClasses();

}  // namespace halvex::ui
