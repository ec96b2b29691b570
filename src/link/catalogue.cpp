#include "link/catalogue.h"

#include <optional>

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

constexpr std::string_view kOptionSkin = "XML\\CustomControlXML\\DeviceOption.xml";
constexpr std::string_view kTabHeader = "tab_header_device";
constexpr std::string_view kPowerSwitch = "device_power_switch";
constexpr std::string_view kLightPrefix = "zelqa_light";

constexpr int kNoPartner = -1;

// One HID interface of a kind, at its fixed row of the interface table. Unused entries
// keep row -1.
struct InterfaceDefinition {
    int row = -1;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t interfaceNumber = 0;
    uint16_t collection = 0;
    uint16_t type = 0;
    uint16_t role = 0;
    uint16_t usagePage = 0;
    uint16_t usage = 0;
    int partner = kNoPartner;  // row of the same peripheral on its other path
};

// A kind has at most a cable and a receiver path with two interfaces each.
constexpr size_t kMaxKindInterfaces = 4;

// Everything the program knows about one kind of device. Adding a kind means adding a
// row here (and to the tables' counts in catalogue.h).
struct KindDefinition {
    std::string_view kindName;
    std::string_view className;  // the device class as page skins name it
    int32_t modelIndex;
    // The kind is listed by the command interface of its cable path.
    int32_t vendorId;
    int32_t productId;
    int32_t type;
    int32_t role;
    std::string_view optionSkin;
    std::string_view tabHeader;
    std::string_view powerSwitch;
    DevicePageEntry page;
    std::optional<ModelEntry> update;  // the kind's entry in the update list
    std::array<InterfaceDefinition, kMaxKindInterfaces> interfaces;
};

using namespace devtype;
using namespace update_identity;

// Kind rows are in kind order (mouse, keyboard, mouse pad, headset); interface rows keep
// their own order (keyboard cable and receiver, mouse cable and receiver, pad, headset).
// clang-format off
constexpr std::array<KindDefinition, kDeviceKindCount> kKinds = {{
    {.kindName = "mouse",
     .className = "TervalinMouseDevice",
     .modelIndex = 1,
     .vendorId = kVendor, .productId = 0x50EF, .type = kMouse, .role = kRoleCommand,
     .optionSkin = kOptionSkin, .tabHeader = kTabHeader, .powerSwitch = kPowerSwitch,
     .page = {15, 11, 1, -1, "XML\\DeviceXml\\mousedevice.xml", kLightPrefix},
     .update = ModelEntry{1, 1, 0, kBrand, kMouseModelCode, kMouseProductName, "MS", ""},
     .interfaces = {{
      // row vendor   product mi col type               role               usage page    partner
         {4, kVendor, 0x50EF, 1, 4, kMouse,            kRoleCommand,      0xFF1C, 0x92, 6},
         {5, kVendor, 0x50EF, 1, 3, kMouse,            kRoleNotification, 0x000C, 0x01, 7},
         {6, kVendor, 0x221D, 1, 4, kMouseReceiver,    kRoleCommand,      0xFF1C, 0x92, 4},
         {7, kVendor, 0x221D, 1, 3, kMouseReceiver,    kRoleNotification, 0x000C, 0x01, 5},
     }}},
    {.kindName = "keyboard",
     .className = "TervalinKeyboardDevice",
     .modelIndex = 0,
     .vendorId = kVendor, .productId = 0x5055, .type = kKeyboard, .role = kRoleCommand,
     .optionSkin = kOptionSkin, .tabHeader = kTabHeader, .powerSwitch = kPowerSwitch,
     .page = {170, 170, 0, -1, "XML\\DeviceXml\\keyboarddevice.xml", kLightPrefix},
     .update = ModelEntry{1, 1, 0, kBrand, kKeyboardModelCode, kKeyboardProductName,
                          "Gaming device", ""},
     .interfaces = {{
         {0, kVendor, 0x5055, 1, 4, kKeyboard,         kRoleCommand,      0xFF1C, 0x92, 2},
         {1, kVendor, 0x5055, 1, 3, kKeyboard,         kRoleNotification, 0x000C, 0x01, 3},
         {2, kVendor, 0x5088, 1, 4, kKeyboardReceiver, kRoleCommand,      0xFF1C, 0x92, 0},
         {3, kVendor, 0x5088, 1, 3, kKeyboardReceiver, kRoleNotification, 0x000C, 0x01, 1},
     }}},
    {.kindName = "MousePad",
     .className = "TervalinMousePadDevice",
     .modelIndex = 2,
     .vendorId = kVendor, .productId = 0x1004, .type = kMousePad, .role = kRoleCommand,
     .optionSkin = kOptionSkin, .tabHeader = kTabHeader, .powerSwitch = kPowerSwitch,
     .page = {15, 0, 0, -1, "XML\\DeviceXml\\mousepaddevice.xml", kLightPrefix},
     .update = ModelEntry{2, 1, 0, kBrand, kMousePadModelCode, kMousePadProductName, "Q70", ""},
     .interfaces = {{
         {8, kVendor, 0x1004, 1, 4, kMousePad,         kRoleCommand,      0xFF1C, 0x92, kNoPartner},
         {9, kVendor, 0x1004, 1, 3, kMousePad,         kRoleNotification, 0x000C, 0x01, kNoPartner},
     }}},
    {.kindName = "HD",
     .className = "TervalinHS6533Device",
     .modelIndex = 3,
     .vendorId = kHeadsetVendor, .productId = 0x1630, .type = kHeadset, .role = kRoleCommand,
     .optionSkin = kOptionSkin, .tabHeader = kTabHeader, .powerSwitch = kPowerSwitch,
     .page = {13, 0, 0, -1, "XML\\DeviceXml\\hs6533device.xml", kLightPrefix},
     .update = std::nullopt,
     .interfaces = {{
         {10, kHeadsetVendor, 0x1630, 3, 0, kHeadset,  kRoleCommand,      0x000C, 0x01, kNoPartner},
     }}},
}};

// The application's own entry, after the kinds' entries in the update list.
constexpr ModelEntry kApplicationModel = {0, 1, 0, kBrand, "ALL", kApplicationProductName,
                                          "AP", "V0102"};
// clang-format on

// Row numbers and partners are written by hand: gaps, doubles and one-way partners
// are refused at compile time.
consteval bool interfaceRowsAreConsistent() {
    std::array<int, kInterfaceRowCount> kindOfRow{};
    kindOfRow.fill(-1);
    std::array<const InterfaceDefinition*, kInterfaceRowCount> byRow{};
    for (size_t k = 0; k < kKinds.size(); ++k) {
        for (const auto& d : kKinds[k].interfaces) {
            if (d.row < 0) {
                continue;
            }
            const auto r = static_cast<size_t>(d.row);
            if (r >= kInterfaceRowCount || byRow[r] != nullptr) {
                return false;  // out of range or defined twice
            }
            byRow[r] = &d;
            kindOfRow[r] = static_cast<int>(k);
        }
    }
    for (size_t r = 0; r < kInterfaceRowCount; ++r) {
        const InterfaceDefinition* d = byRow[r];
        if (d == nullptr) {
            return false;  // a gap in the row numbers
        }
        if (d->partner == kNoPartner) {
            continue;
        }
        const auto p = static_cast<size_t>(d->partner);
        if (p >= kInterfaceRowCount || byRow[p] == nullptr || byRow[p]->partner != d->row ||
            kindOfRow[p] != kindOfRow[r]) {
            return false;  // partners point back, within one kind
        }
    }
    return true;
}
static_assert(interfaceRowsAreConsistent());

// Kinds with an update entry come first, so a kind's model row is its kind row.
consteval size_t modelRowCount() {
    size_t count = 0;
    bool gap = false;
    for (const auto& kind : kKinds) {
        if (!kind.update) {
            gap = true;
        } else if (gap) {
            return 0;
        } else {
            ++count;
        }
    }
    return count + 1;  // and the application
}
static_assert(modelRowCount() == kModelCount);

}  // namespace

const std::array<InterfaceSlot, kInterfaceRowCount>& interfaceTable() {
    static const std::array<InterfaceSlot, kInterfaceRowCount> table = [] {
        std::array<InterfaceSlot, kInterfaceRowCount> t;
        for (const auto& kind : kKinds) {
            for (const auto& d : kind.interfaces) {
                if (d.row < 0) {
                    continue;
                }
                InterfaceSlot& s = t[static_cast<size_t>(d.row)];
                s.vendorId = d.vendorId;
                s.productId = d.productId;
                s.interfaceNumber = d.interfaceNumber;
                s.collection = d.collection;
                s.type = d.type;
                s.role = d.role;
                s.connected = 0;
                s.usagePage = d.usagePage;
                s.usage = d.usage;
                s.hasPartner = d.partner != kNoPartner ? 1 : 0;
                s.partner = d.partner != kNoPartner ? static_cast<uint16_t>(d.partner) : 0;
            }
        }
        return t;
    }();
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
    static const std::array<DeviceKindEntry, kDeviceKindCount> table = [] {
        std::array<DeviceKindEntry, kDeviceKindCount> t{};
        for (size_t i = 0; i < kKinds.size(); ++i) {
            const auto& k = kKinds[i];
            t[i] = {k.optionSkin, k.tabHeader, k.powerSwitch, k.kindName, k.modelIndex,
                    k.vendorId,   k.productId, k.type,        k.role};
        }
        return t;
    }();
    return table;
}

const std::array<DevicePageEntry, kDeviceKindCount>& devicePageTable() {
    static const std::array<DevicePageEntry, kDeviceKindCount> table = [] {
        std::array<DevicePageEntry, kDeviceKindCount> t{};
        for (size_t i = 0; i < kKinds.size(); ++i) {
            t[i] = kKinds[i].page;
        }
        return t;
    }();
    return table;
}

std::string_view deviceClassName(int kindRow) {
    if (kindRow < 0 || static_cast<size_t>(kindRow) >= kKinds.size()) {
        return {};
    }
    return kKinds[static_cast<size_t>(kindRow)].className;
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
    static const std::array<ModelEntry, kModelCount> table = [] {
        std::array<ModelEntry, kModelCount> t{};
        size_t n = 0;
        for (const auto& kind : kKinds) {
            if (kind.update) {
                t[n++] = *kind.update;
            }
        }
        t[n] = kApplicationModel;
        return t;
    }();
    return table;
}

}  // namespace halvex::link
