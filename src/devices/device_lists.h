// The name lists a device page shows: its macros, its lighting modes with their device
// codes, its lighting areas and its custom effects.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace halvex::devices {

struct LightMode {
    std::string name;  // language key
    bool visible = false;
    int code = 0;  // the mode's code on the device

    bool operator==(const LightMode&) const = default;
};

struct DeviceLists {
    std::vector<std::string> macroNames;
    std::vector<LightMode> modes;
    std::vector<std::string> areaNames;
    std::vector<std::string> customEffects;

    std::vector<int> modeCodes() const;
};

struct DeviceListFiles {
    std::filesystem::path macroList;    // "macro.config" or "zelqa_macro.config"
    std::filesystem::path effectList;   // "default_light.json" of the shipped data
    std::filesystem::path lightConfig;  // the custom effects of the user data folder
    int modelIndex = 0;
};

// Reloads `lists`: the macro names are replaced (empty when the file has none); every
// other list is replaced only when its file has the model's row.
void LoadDeviceLists(const DeviceListFiles& files, DeviceLists& lists);

}  // namespace halvex::devices
