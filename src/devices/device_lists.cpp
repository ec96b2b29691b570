#include "devices/device_lists.h"

#include "macro/macro_store.h"
#include "profile/file_limits.h"
#include "profile/json_access.h"
#include "profile/json_file.h"

namespace halvex::devices {

using profile::Element;
using profile::Member;

// Entry i is the code of modes[i]. Hidden modes are included, so places in both lists agree.
std::vector<int> DeviceLists::modeCodes() const {
    std::vector<int> codes;
    codes.reserve(modes.size());
    for (const auto& mode : modes) {
        codes.push_back(mode.code);
    }
    return codes;
}

namespace {

// Yields one name per entry in file order, so an index into the names is also an index into the
// row.
std::vector<std::string> namesOf(const Json::Value& row) {
    std::vector<std::string> names;
    for (Json::ArrayIndex i = 0; i < row.size(); ++i) {
        names.push_back(profile::StringOf(Member(row[i], "LightName")));
    }
    return names;
}

}  // namespace

void LoadDeviceLists(const DeviceListFiles& files, DeviceLists& lists) {
    lists.macroNames = macro::ReadMacroNames(files.macroList);

    const Json::Value effects =
        profile::ReadJsonFile(files.effectList, profile::limits::kLightConfig);
    const Json::Value& modeRow = Element(Member(effects, "DefaultLightName"), files.modelIndex);
    if (modeRow.isArray()) {
        lists.modes.clear();
        for (Json::ArrayIndex i = 0; i < modeRow.size(); ++i) {
            const Json::Value& entry = modeRow[i];
            lists.modes.push_back({profile::StringOf(Member(entry, "LightName")),
                                   profile::BoolOf(Member(entry, "visible")),
                                   static_cast<int>(profile::IntOf(Member(entry, "value")))});
        }
    }
    const Json::Value& areaRow = Element(Member(effects, "AreaLightName"), files.modelIndex);
    if (areaRow.isArray()) {
        lists.areaNames = namesOf(areaRow);
    }

    const Json::Value config =
        profile::ReadJsonFile(files.lightConfig, profile::limits::kLightConfig);
    const Json::Value& customRow = Element(Member(config, "LightInfo"), files.modelIndex);
    if (customRow.isArray()) {
        lists.customEffects = namesOf(customRow);
    }
}

}  // namespace halvex::devices
