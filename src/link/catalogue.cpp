#include "link/catalogue.h"

namespace halvex::link {

// ---------------------------------------------------------------------------------------
// Update-service identity of each product. These texts are how the cloud service knows
// the products; packagers may change them here, and only here. The application row's
// model code "ALL" is not a setting: it marks the application entry.
namespace update_identity {
inline constexpr std::string_view kBrand = "Ulvaro";
inline constexpr std::string_view kMouseModelCode = "UCX-MS50EF";
inline constexpr std::string_view kMouseProductName = "ControlX-Mouse";
inline constexpr std::string_view kKeyboardModelCode = "UCX-KB5055";
inline constexpr std::string_view kKeyboardProductName = "ControlX-Keyboard";
inline constexpr std::string_view kMousePadModelCode = "UCX-MP1004";
inline constexpr std::string_view kMousePadProductName = "ControlX-MousePad";
inline constexpr std::string_view kApplicationProductName = "ControlX";
}  // namespace update_identity
// ---------------------------------------------------------------------------------------

namespace {

constexpr uint16_t kVendor = 0x320F;
constexpr uint16_t kHeadsetVendor = 0x0C76;

InterfaceSlot row(uint16_t vid, uint16_t pid, uint16_t iface, uint16_t col, uint16_t type,
                  uint16_t role, uint16_t usagePage, uint16_t usage, uint16_t hasPartner,
                  uint16_t partner) {
    InterfaceSlot s;
    s.vendorId = vid;
    s.productId = pid;
    s.interfaceNumber = iface;
    s.collection = col;
    s.type = type;
    s.role = role;
    s.connected = 0;
    s.usagePage = usagePage;
    s.usage = usage;
    s.hasPartner = hasPartner;
    s.partner = partner;
    return s;
}

}  // namespace

const std::array<InterfaceSlot, kInterfaceRowCount>& interfaceTable() {
    // clang-format off
    static const std::array<InterfaceSlot, kInterfaceRowCount> table = {
        row(kVendor, 0x5055, 1, 4, 1,   0, 0xFF1C, 0x92, 1, 2),
        row(kVendor, 0x5055, 1, 3, 1, 255, 0x000C, 0x01, 1, 3),
        row(kVendor, 0x5088, 1, 4, 9,   0, 0xFF1C, 0x92, 1, 0),
        row(kVendor, 0x5088, 1, 3, 9, 255, 0x000C, 0x01, 1, 1),
        row(kVendor, 0x50EF, 1, 4, 2,   0, 0xFF1C, 0x92, 1, 6),
        row(kVendor, 0x50EF, 1, 3, 2, 255, 0x000C, 0x01, 1, 7),
        row(kVendor, 0x221D, 1, 4, 6,   0, 0xFF1C, 0x92, 1, 4),
        row(kVendor, 0x221D, 1, 3, 6, 255, 0x000C, 0x01, 1, 5),
        row(kVendor, 0x1004, 1, 4, 3,   0, 0xFF1C, 0x92, 0, 0),
        row(kVendor, 0x1004, 1, 3, 3, 255, 0x000C, 0x01, 0, 0),
        row(kHeadsetVendor, 0x1630, 3, 0, 7, 0, 0x000C, 0x01, 0, 0),
    };
    // clang-format on
    return table;
}

int findCandidateRow(int vendorId, int productId, int interfaceNumber, int collection) {
    const auto& t = interfaceTable();
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].vendorId == vendorId && t[i].productId == productId &&
            t[i].interfaceNumber == interfaceNumber && t[i].collection == collection) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int findInterfaceRow(int vendorId, int productId, int interfaceNumber, int collection,
                     int usagePage, int usage) {
    const auto& t = interfaceTable();
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].vendorId == vendorId && t[i].productId == productId &&
            t[i].interfaceNumber == interfaceNumber && t[i].collection == collection &&
            t[i].usagePage == usagePage && t[i].usage == usage) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int findTypeRow(int vendorId, int productId, int type, int role) {
    const auto& t = interfaceTable();
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].vendorId == vendorId && t[i].productId == productId && t[i].type == type &&
            t[i].role == role) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

const std::array<DeviceKindEntry, kDeviceKindCount>& deviceKindTable() {
    static constexpr std::string_view kOption = "XML\\CustomControlXML\\DeviceOption.xml";
    static constexpr std::string_view kTab = "tab_header_device";
    static constexpr std::string_view kPower = "device_power_switch";
    static const std::array<DeviceKindEntry, kDeviceKindCount> table = {{
        {kOption, kTab, kPower, "mouse", 1, kVendor, 0x50EF, 2, 0},
        {kOption, kTab, kPower, "keyboard", 0, kVendor, 0x5055, 1, 0},
        {kOption, kTab, kPower, "MousePad", 2, kVendor, 0x1004, 3, 0},
        {kOption, kTab, kPower, "HD", 3, kHeadsetVendor, 0x1630, 7, 0},
    }};
    return table;
}

const std::array<DevicePageEntry, kDeviceKindCount>& devicePageTable() {
    static constexpr std::string_view kPrefix = "zelqa_light";
    static const std::array<DevicePageEntry, kDeviceKindCount> table = {{
        {15, 11, 1, -1, "XML\\DeviceXml\\mousedevice.xml", kPrefix},
        {170, 170, 0, -1, "XML\\DeviceXml\\keyboarddevice.xml", kPrefix},
        {15, 0, 0, -1, "XML\\DeviceXml\\mousepaddevice.xml", kPrefix},
        {13, 0, 0, -1, "XML\\DeviceXml\\hs6533device.xml", kPrefix},
    }};
    return table;
}

int findDeviceKind(int vendorId, int productId, int type, int role) {
    const auto& t = deviceKindTable();
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].vendorId == vendorId && t[i].productId == productId && t[i].type == type &&
            t[i].role == role) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int cableType(int type) {
    switch (type) {
        case devtype::kMouseReceiver:
            return devtype::kMouse;
        case devtype::kKeyboardReceiver:
            return devtype::kKeyboard;
        default:
            return type;
    }
}

bool isReceiverType(int type) {
    return type == devtype::kMouseReceiver || type == devtype::kKeyboardReceiver;
}

bool isCableType(int type) {
    return type == devtype::kKeyboard || type == devtype::kMouse;
}

int deviceKindOfRow(int row) {
    const auto& t = interfaceTable();
    if (row < 0 || static_cast<size_t>(row) >= t.size()) {
        return -1;
    }
    const InterfaceSlot* slot = &t[static_cast<size_t>(row)];
    const int type = cableType(slot->type);
    if (type != slot->type && slot->hasPartner && slot->partner < t.size()) {
        slot = &t[slot->partner];
    }
    // Kinds are listed by their command interface.
    return findDeviceKind(slot->vendorId, slot->productId, type, kRoleCommand);
}

std::string_view typeName(int type) {
    switch (type) {
        case devtype::kKeyboard:
            return "keyboard (cable)";
        case devtype::kKeyboardReceiver:
            return "keyboard (receiver)";
        case devtype::kMouse:
            return "mouse (cable)";
        case devtype::kMouseReceiver:
            return "mouse (receiver)";
        case devtype::kMousePad:
            return "mouse pad";
        case devtype::kHeadset:
            return "headset";
        default:
            return "unknown";
    }
}

std::string_view roleName(int role) {
    switch (role) {
        case kRoleCommand:
            return "command";
        case kRoleNotification:
            return "notification";
        default:
            return "unknown";
    }
}

const std::array<ModelEntry, kModelCount>& modelTable() {
    using namespace update_identity;
    static const std::array<ModelEntry, kModelCount> table = {{
        {1, 1, 0, kBrand, kMouseModelCode, kMouseProductName, "MS", ""},
        {1, 1, 0, kBrand, kKeyboardModelCode, kKeyboardProductName, "Gaming device", ""},
        {2, 1, 0, kBrand, kMousePadModelCode, kMousePadProductName, "Q70", ""},
        {0, 1, 0, kBrand, "ALL", kApplicationProductName, "AP", "V0102"},
    }};
    return table;
}

}  // namespace halvex::link
