// The device classes that page skins name, one row per kind with a page: a page skin's
// root element names its class, and the skin builder asks here for the object.
#pragma once

#include <QString>
#include <span>
#include <string_view>

class QWidget;

namespace halvex::devices {

class CTervalinUSBDevice;

struct DeviceClassEntry {
    std::string_view className;  // as the page skin names it
    CTervalinUSBDevice* (*make)(QWidget* parent);
};

std::span<const DeviceClassEntry> deviceClasses();

// A new page object for the class a page skin names, owned by `parent`; null when the
// name is not a device class.
CTervalinUSBDevice* CreateDevicePage(const QString& className, QWidget* parent);

}  // namespace halvex::devices
