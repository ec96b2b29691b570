#include "profile/profile_file.h"

#include <string>

#include "platform/file_system.h"
#include "profile/json_access.h"

namespace halvex::profile {

namespace {
constexpr char kDevice[] = "Device";  // the array of device entries
}  // namespace

const Json::Value& DeviceEntryOf(const Json::Value& document, int32_t index) {
    return Element(Member(document, kDevice), index);
}

bool PlaceDeviceEntry(Json::Value& document, Json::ArrayIndex index, const Json::Value& entry) {
    bool kept = true;
    // Both tests must run before the MemberForWrite and ElementForWrite calls that convert the
    // value. Null counts as no loss, as it held nothing.
    if (!document.isObject() && !document.isNull()) {
        kept = false;
    }
    Json::Value& device = MemberForWrite(document, kDevice);
    if (!device.isArray() && !device.isNull()) {
        kept = false;
    }
    ElementForWrite(device, index) = entry;
    return kept;
}

bool KeepUnreadableFile(const std::filesystem::path& path, std::filesystem::path& keptAs) {
    return platform::keepAside(path, keptAs);
}

}  // namespace halvex::profile
