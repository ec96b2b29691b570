/*
 * Maps the class names used in page skins to functions that construct the matching page, through
 * one constant table that both lookup and listing read.
 */
#include "devices/device_registry.h"

#include <array>

#include "devices/tervalin_hs6533_device.h"
#include "devices/tervalin_keyboard_device.h"
#include "devices/tervalin_mouse_device.h"
#include "devices/tervalin_mousepad_device.h"

namespace halvex::devices {

namespace {

// Gives every page class the same function signature, so that the table can hold plain pointers.
template <typename Device>
CTervalinUSBDevice* make(QWidget* parent) {
    return new Device(parent);  // owned by parent
}

constexpr std::array kClasses = {
    DeviceClassEntry{"TervalinKeyboardDevice", &make<CTervalinKeyboardDevice>},
    DeviceClassEntry{"TervalinMouseDevice", &make<CTervalinMouseDevice>},
    DeviceClassEntry{"TervalinMousePadDevice", &make<CTervalinMousePadDevice>},
    DeviceClassEntry{"TervalinHS6533Device", &make<CTervalinHS6533Device>},
};

}  // namespace

// The span views a static table, so it stays valid for the whole run.
std::span<const DeviceClassEntry> deviceClasses() {
    return kClasses;
}

// The comparison is case-sensitive.
CTervalinUSBDevice* CreateDevicePage(const QString& className, QWidget* parent) {
    for (const auto& entry : kClasses) {
        if (className ==
            QLatin1String(entry.className.data(), static_cast<qsizetype>(entry.className.size()))) {
            return entry.make(parent);
        }
    }
    return nullptr;
}

}  // namespace halvex::devices
