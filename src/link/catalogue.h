// The compiled-in catalogue of supported peripherals: which HID interfaces the program
// talks to, which page and class serve each kind of device, and the entries of the
// update list. Plain data and lookups; discovery builds on them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace halvex::link {

// Device type codes.
namespace devtype {
inline constexpr uint16_t kKeyboard = 1;
inline constexpr uint16_t kMouse = 2;
inline constexpr uint16_t kMousePad = 3;
inline constexpr uint16_t kMouseReceiver = 6;
inline constexpr uint16_t kHeadset = 7;
inline constexpr uint16_t kKeyboardReceiver = 9;
}  // namespace devtype

// Interface roles.
inline constexpr uint16_t kRoleCommand = 0;
inline constexpr uint16_t kRoleNotification = 255;

struct InterfaceSlot {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t interfaceNumber = 0;
    uint16_t collection = 0;
    uint16_t type = 0;
    uint16_t role = 0;
    uint16_t connected = 0;
    uint16_t usagePage = 0;
    uint16_t usage = 0;
    uint16_t hasPartner = 0;
    uint16_t partner = 0;  // row of the same peripheral on its other path
    std::string path;
};

inline constexpr size_t kInterfaceRowCount = 11;
// Every row starts disconnected with an empty path.
const std::array<InterfaceSlot, kInterfaceRowCount>& interfaceTable();

// Linear lookups over the interface table, first match wins; -1 when none matches.
// Is a path with these markers a candidate at all?
int findCandidateRow(int vendorId, int productId, int interfaceNumber, int collection);
// Identifies an open interface (and so its type and role).
int findInterfaceRow(int vendorId, int productId, int interfaceNumber, int collection,
                     int usagePage, int usage);
// The row of a device type's interface with this role.
int findTypeRow(int vendorId, int productId, int type, int role);

struct DeviceKindEntry {
    std::string_view optionSkin;
    std::string_view tabHeader;
    std::string_view powerSwitch;
    std::string_view kindName;
    int32_t modelIndex;
    int32_t vendorId;
    int32_t productId;
    int32_t type;
    int32_t role;
};

struct DevicePageEntry {
    int32_t ledCount;
    int32_t keyCount;
    int32_t batteryFlag;
    int32_t extraPreviewLed;  // -1: none
    std::string_view pageSkin;
    std::string_view lightPrefix;
};

inline constexpr size_t kDeviceKindCount = 4;
const std::array<DeviceKindEntry, kDeviceKindCount>& deviceKindTable();
// Parallel to the kind table.
const std::array<DevicePageEntry, kDeviceKindCount>& devicePageTable();
// The device class serving a kind, as page skins name it ("TervalinKeyboardDevice");
// empty for rows out of range.
std::string_view deviceClassName(int kindRow);

// Kind row by (vendor id, product id, type, role); -1 when absent.
int findDeviceKind(int vendorId, int productId, int type, int role);
// Kind row of the device behind an interface row: a receiver row is looked up with its
// cable type and the ids of its partner row. -1 when absent.
int deviceKindOfRow(int row);

// The cable type of a receiver type; other types unchanged.
int cableType(int type);
// Types of a peripheral reached through its receiver, and of one that also has one.
bool isReceiverType(int type);
bool isCableType(int type);
// "keyboard (cable)", "mouse (receiver)", ...; "unknown" for other codes.
std::string_view typeName(int type);
// "command", "notification" or "unknown".
std::string_view roleName(int role);

struct ModelEntry {
    int32_t category;
    int32_t keyNumber;
    int32_t currentVersion;
    std::string_view brand;
    std::string_view modelCode;
    std::string_view productName;
    std::string_view displayName;
    std::string_view versionName;
};

inline constexpr size_t kModelCount = 4;
// Rows 0-2: mouse, keyboard, mouse pad (kind-table order); row 3: the application.
const std::array<ModelEntry, kModelCount>& modelTable();

}  // namespace halvex::link
