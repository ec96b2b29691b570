/*
 * Answers one request at a time against byte arrays sized by the kind's layout. handle checks
 * length, id and checksum before it looks at the command; a few commands are settled in its own
 * switch, and the rest ask commandArea which array they touch, whether they read or write it and
 * whether the write is worth keeping. Replies start in replyTo, already sealed, so code that
 * changes one afterwards has to seal it again.
 */
#include "emulator/firmware.h"

#include <algorithm>

namespace halvex::emulator {

namespace {

constexpr size_t kHeader = 8;
constexpr size_t kMaxData = kReportBytes - kHeader;
constexpr uint8_t kOk = 0x00;
constexpr uint8_t kError = 0xFF;

// Leaves out the id and the checksum field itself, so a sealed report can be checked without
// clearing bytes 1 and 2. A full report sums to at most 61 * 255 = 15555, which fits 16 bits.
uint16_t checksumOf(std::span<const uint8_t> report) {
    uint32_t sum = 0;
    for (size_t i = 3; i < report.size(); ++i) {
        sum += report[i];
    }
    return static_cast<uint16_t>(sum & 0xFFFF);
}

}  // namespace

void sealReport(Report& report) {
    const uint16_t sum = checksumOf(report);
    report[1] = static_cast<uint8_t>(sum & 0xFF);
    report[2] = static_cast<uint8_t>(sum >> 8);
}

Report replyTo(std::span<const uint8_t> request, uint8_t status, std::span<const uint8_t> data) {
    Report reply{};
    reply[0] = request.empty() ? 4 : request[0];
    // Bytes 1 and 2 are left for sealReport; a request too short to fill the rest leaves zeros.
    for (size_t i = 3; i < 7 && i < request.size(); ++i) {
        reply[i] = request[i];
    }
    reply[7] = status;
    std::copy_n(data.begin(), std::min(data.size(), kMaxData), reply.begin() + kHeader);
    sealReport(reply);
    return reply;
}

// Members are initialised in the order the class declares them: layout_ needs definition_ first,
// and the two writable key tables copy factoryKeyTable_. A memory the kind lacks, such as macros_
// on the mouse pad, gets size 0.
Firmware::Firmware(PeripheralKind kind)
    : definition_(definitionOf(kind)),
      layout_(definition_.layout),
      info_(factoryInfo(kind)),
      settings_(factorySettings(kind)),
      factoryKeyTable_(factoryKeyTable(kind)),
      keyTable_(factoryKeyTable_),
      secondKeyTable_(factoryKeyTable_),
      ledMap_(factoryLedMap(kind)),
      colours_(kColourPageSize * kColourPages, 0),
      macros_(layout_.macroCapacity(), 0),
      recoil_(layout_.hasRecoil ? kRecoilSize : 0, 0),
      frameBuffer_(kFrameBufferSize, 0),
      lastFrame_(layout_.frameLength(), 0) {
    status_[0] = 100;
    status_[1] = wireless() ? 0 : 2;
}

Report Firmware::refuse(std::span<const uint8_t> request, uint8_t status) {
    return replyTo(request, status);
}

// An empty span makes handle refuse the request: the command is unknown or the kind has no such
// memory. 0x12 writes without setting changes because live frames are not kept.
std::span<uint8_t> Firmware::commandArea(uint8_t command, Access& access, bool& changes) {
    access = Access::Read;
    changes = false;
    const bool keys = layout_.hasKeyTable;
    switch (command) {
        case 0x03:
            return info_;
        case 0x05:
            return settings_;
        case 0x06:
            access = Access::Write;
            changes = true;
            return settings_;
        case 0x07:
            return keys ? std::span<uint8_t>(factoryKeyTable_) : std::span<uint8_t>();
        case 0x09:
            access = Access::Write;
            changes = true;
            return keys ? std::span<uint8_t>(keyTable_) : std::span<uint8_t>();
        case 0x0A:
            return colours_;
        case 0x0B:
            access = Access::Write;
            changes = true;
            return colours_;
        case 0x12:
            access = Access::Write;
            return frameBuffer_;
        case 0x15:
            access = Access::Write;
            changes = true;
            return macros_;
        case 0x17:
            access = Access::Write;
            changes = true;
            return recoil_;
        case 0x1A:
            return status_;
        case 0x1B:
            return keys ? std::span<uint8_t>(ledMap_) : std::span<uint8_t>();
        case 0x27:
            access = Access::Write;
            changes = true;
            return keys ? std::span<uint8_t>(secondKeyTable_) : std::span<uint8_t>();
        default:
            return {};
    }
}

Firmware::Result Firmware::handle(std::span<const uint8_t> request) {
    Result result;
    // The length test comes first so that the fixed indexes here and below stay inside the
    // request.
    if (request.size() != kReportBytes || request[0] != 4) {
        result.reply = refuse(request, kError);
        return result;
    }
    if ((request[1] | (request[2] << 8)) != checksumOf(request)) {
        ++checksumErrors_;
        result.reply = refuse(request, kError);
        return result;
    }
    const uint8_t command = request[3];
    const size_t length = request[4];
    const size_t offset = request[5] | (request[6] << 8);
    const auto data = request.subspan(kHeader);
    ++requestCounts_[command];

    Report& reply = result.reply;
    reply = refuse(request, kOk);
    auto fail = [&] {
        reply = refuse(request, kError);
        return result;
    };
    // length is one byte and can reach 255, but only 56 data bytes follow the header; the copies
    // below rely on this limit.
    if (length > kMaxData) {
        return fail();
    }

    switch (command) {
        case 0x01:
            configuring_ = true;
            return result;
        case 0x02:
            configuring_ = false;
            return result;
        case 0x04:
            // Identity bytes are fixed in the factory; only the link state byte is kept.
            if (offset != 0 || length != kInfoSize) {
                return fail();
            }
            if (info_[info::kLinkState] != data[info::kLinkState]) {
                info_[info::kLinkState] = data[info::kLinkState];
                result.changed = true;
            }
            return result;
        case 0x1C:
            // The old flag is read before it is set, so a repeated command reports no change.
            result.changed = !hostLighting_;
            hostLighting_ = true;
            return result;
        case 0xAA:
            // Asked by cable, the peripheral is reachable by definition.
            reply[8] = 0xFF;
            sealReport(reply);
            return result;
        default:
            break;
    }

    Access access;
    bool changes = false;
    const std::span<uint8_t> area = commandArea(command, access, changes);
    // The end may equal the size: for the mouse's 2048 macro bytes, length 48 is accepted at
    // offset 2000 and refused at 2001.
    if (area.empty() || offset + length > area.size()) {
        return fail();
    }
    if (access == Access::Read) {
        std::copy_n(area.begin() + static_cast<long>(offset), length, reply.begin() + kHeader);
        sealReport(reply);
        return result;
    }
    std::copy_n(data.begin(), length, area.begin() + static_cast<long>(offset));
    result.changed = changes;
    // The keyboard's frame is 132 * 3 = 396 bytes: in steps of 56, the chunk at 336 ends at 392,
    // and 4 more bytes complete it. Only the end is tested, so a skipped chunk shows what
    // frameBuffer_ held before.
    if (command == 0x12 && offset + length >= lastFrame_.size()) {
        // The chunk that reaches the last LED completes a frame.
        std::copy_n(frameBuffer_.begin(), lastFrame_.size(), lastFrame_.begin());
        ++framesShown_;
    }
    return result;
}

std::span<const uint8_t> Firmware::region(Region region) const {
    return const_cast<Firmware*>(this)->mutableRegion(region);
}

std::span<uint8_t> Firmware::mutableRegion(Region region) {
    switch (region) {
        case Region::Info:
            return info_;
        case Region::Settings:
            return settings_;
        case Region::FactoryKeyTable:
            return factoryKeyTable_;
        case Region::KeyTable:
            return keyTable_;
        case Region::SecondKeyTable:
            return secondKeyTable_;
        case Region::LedMap:
            return ledMap_;
        case Region::Colours:
            return colours_;
        case Region::Macros:
            return macros_;
        case Region::Recoil:
            return recoil_;
        case Region::Frame:
            // Not frameBuffer_, so a half-sent frame stays hidden from the caller.
            return lastFrame_;
        case Region::Status:
            return status_;
    }
    return {};
}

bool Firmware::selectProfile(int profile) {
    if (profile < 0 || profile >= kOnboardProfiles) {
        return false;
    }
    // This is also byte 0 of profile 0's block, so a settings write that covers offset 0 sets the
    // active profile too.
    settings_[0] = static_cast<uint8_t>(profile);
    return true;
}

bool Firmware::selectProfileWithNibble(int profile, int nibble) {
    if (!selectProfile(profile) || nibble < 0 || nibble > 15) {
        return false;
    }
    // Kinds with -1 store no nibble and still succeed. On the mouse, profile 2 writes byte 2 * 128
    // + 12 = 268.
    if (layout_.nibbleByte >= 0) {
        const size_t block = layout_.blockStride * static_cast<size_t>(profile);
        settings_[block + static_cast<size_t>(layout_.nibbleByte)] = static_cast<uint8_t>(nibble);
    }
    return true;
}

std::vector<uint8_t> Firmware::settingsBlock(int profile) const {
    if (profile < 0 || profile >= kOnboardProfiles) {
        return {};
    }
    const auto begin = settings_.begin() + static_cast<long>(layout_.blockStride) * profile;
    // Copies blockSize bytes and leaves out the gap before the next block: mouse profile 1 gives
    // bytes 128 to 198.
    return {begin, begin + static_cast<long>(layout_.blockSize)};
}

void Firmware::setStatus(uint8_t battery, uint8_t chargeState) {
    status_[0] = battery;
    status_[1] = chargeState;
}

}  // namespace halvex::emulator
