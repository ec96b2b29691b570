// Rows of the operation table: the device list, profiles, and writing a profile again.
#include "app/operation_table.h"

namespace halvex::app::ops {

namespace {

constexpr Arg kProfileName[] = {
    {.name = "profile",
     .kind = ArgKind::Text,
     .high = 256,
     .positional = true,
     .help = "the profile's name, as \"profile list\" shows it"},
};

constexpr Operation kRows[] = {
    {.member = "ListDevices",
     .kinds = kinds::kWithLighting,
     .reply = Reply::Devices,
     .help = "the connected devices: name, cable or receiver, battery, current profile",
     .takesDevice = false},
    {.command = "profile list",
     .member = "ListProfiles",
     .kinds = kinds::kWithProfiles,
     .reply = Reply::Profiles,
     .help = "the device's profiles in list order, and which one is current"},
    {.command = "profile switch",
     .member = "SwitchProfile",
     .kinds = kinds::kWithProfiles,
     .args = kProfileName,
     .help = "make the profile current and write it to the device"},
    {.command = "apply",
     .member = "Apply",
     .kinds = kinds::kWithProfiles,
     .help = "write the current profile to the device again"},
};

}  // namespace

std::span<const Operation> profileOperations() {
    return kRows;
}

}  // namespace halvex::app::ops
