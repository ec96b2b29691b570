// The firmware of one emulated keyboard, mouse or mouse pad: the memories the vendor
// protocol reads and writes, and the answer to every request. No threads, no I/O: the
// owner serialises calls and moves the reports.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "emulator/factory_data.h"

namespace halvex::emulator {

inline constexpr size_t kReportBytes = 64;
using Report = std::array<uint8_t, kReportBytes>;

// A reply to `request`: its id, command, length and offset, then `status` and `data`,
// with a valid checksum.
Report replyTo(std::span<const uint8_t> request, uint8_t status,
               std::span<const uint8_t> data = {});
// Recomputes the checksum of a report after a change.
void sealReport(Report& report);

// Memories of the firmware, as tests and the state file see them.
enum class Region {
    Info,             // device information block, 34 bytes
    Settings,         // settings area: one block per on-board profile
    FactoryKeyTable,  // 512 bytes, 3 x N used
    KeyTable,         // the key table last written, 512 bytes
    SecondKeyTable,   // 512 bytes
    LedMap,           // 170 bytes, N used
    Colours,          // colour pages of 512 bytes each
    Macros,           // macro memory, capacity bytes
    Recoil,           // the mouse's recoil-data image
    Frame,            // the last live colour frame shown, 3 x LED count
    Status,           // 6-byte status record
};

class Firmware {
public:
    explicit Firmware(PeripheralKind kind);

    PeripheralKind kind() const { return definition_.kind; }
    const FirmwareLayout& layout() const { return layout_; }
    // Runs on a battery and can be reached through a receiver.
    bool wireless() const { return definition_.wireless(); }

    struct Result {
        Report reply{};
        bool changed = false;  // a memory worth keeping changed
    };
    // Acts on one request (report id 4, 64 bytes) and builds the reply. A request whose
    // checksum is wrong is not acted on; its reply echoes the command with status 0xFF.
    Result handle(std::span<const uint8_t> request);
    // The reply to a request refused with `status` without acting on it.
    static Report refuse(std::span<const uint8_t> request, uint8_t status);

    std::span<const uint8_t> region(Region region) const;
    std::span<uint8_t> mutableRegion(Region region);

    int activeProfile() const { return settings_[0]; }
    // Selects an on-board profile as the profile button does; false when out of range.
    bool selectProfile(int profile);
    // The 0x11xx switch also stores a nibble: byte 17 of the keyboard's block, the
    // current DPI stage (byte 12) of the mouse's.
    bool selectProfileWithNibble(int profile, int nibble);
    std::vector<uint8_t> settingsBlock(int profile) const;

    void setStatus(uint8_t battery, uint8_t chargeState);

    bool hostLighting() const { return hostLighting_; }
    bool configuring() const { return configuring_; }
    uint64_t framesShown() const { return framesShown_; }
    uint64_t checksumErrors() const { return checksumErrors_; }
    // Requests acted on, by command id.
    uint64_t requestCount(uint8_t command) const { return requestCounts_[command]; }

private:
    enum class Access { Read, Write };
    std::span<uint8_t> commandArea(uint8_t command, Access& access, bool& changes);

    const PeripheralDefinition& definition_;
    const FirmwareLayout& layout_;
    std::array<uint8_t, kInfoSize> info_;
    std::vector<uint8_t> settings_;
    std::vector<uint8_t> factoryKeyTable_;
    std::vector<uint8_t> keyTable_;
    std::vector<uint8_t> secondKeyTable_;
    std::vector<uint8_t> ledMap_;
    std::vector<uint8_t> colours_;
    std::vector<uint8_t> macros_;
    std::vector<uint8_t> recoil_;
    std::vector<uint8_t> frameBuffer_;
    std::vector<uint8_t> lastFrame_;
    std::array<uint8_t, kStatusSize> status_{};
    bool hostLighting_ = false;
    bool configuring_ = false;
    uint64_t framesShown_ = 0;
    uint64_t checksumErrors_ = 0;
    std::array<uint64_t, 256> requestCounts_{};
};

}  // namespace halvex::emulator
