// The vendor command protocol of the 0x320F peripherals: 64-byte requests with report
// id 4, checksum, command, length and offset; replies that echo the command and carry a
// status byte. One link serves one peripheral over its cable or its receiver path.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string_view>

#include "link/hid_device.h"

namespace halvex::link {

enum class DeviceLinkMode : uint32_t { Direct = 0, Receiver = 1 };

// Results of every transfer and command.
inline constexpr int kLinkOk = 1;
inline constexpr int kLinkNoReply = 0;  // link not open, reply timed out or was aborted
inline constexpr int kLinkWriteFailed = -1;
inline constexpr int kLinkUnreachable = -101;  // the receiver cannot reach the peripheral
inline constexpr int kLinkStatusFF = -102;
inline constexpr int kLinkStatusFE = -103;
// A nonzero key-table layer, or a buffer or area the request cannot address.
inline constexpr int kLinkBadArgument = -201;

// Command ids.
namespace command {
inline constexpr uint8_t kConfigBegin = 0x01;
inline constexpr uint8_t kConfigEnd = 0x02;
inline constexpr uint8_t kReadDeviceInfo = 0x03;
inline constexpr uint8_t kWriteDeviceInfo = 0x04;
inline constexpr uint8_t kReadSettings = 0x05;
inline constexpr uint8_t kWriteSettings = 0x06;
inline constexpr uint8_t kReadDefaultKeyTable = 0x07;
inline constexpr uint8_t kWriteKeyTable = 0x09;
inline constexpr uint8_t kReadKeyColours = 0x0A;
inline constexpr uint8_t kWriteKeyColours = 0x0B;
inline constexpr uint8_t kStreamKeyColours = 0x12;
inline constexpr uint8_t kWriteMacroImage = 0x15;
inline constexpr uint8_t kWriteMacroImageLong = 0x17;
inline constexpr uint8_t kReadStatus = 0x1A;
inline constexpr uint8_t kReadLedMap = 0x1B;
inline constexpr uint8_t kHostLightingOn = 0x1C;
inline constexpr uint8_t kWriteSecondKeyTable = 0x27;
inline constexpr uint8_t kQueryReceiverLink = 0xAA;
}  // namespace command

inline constexpr size_t kReportSize = 64;
inline constexpr size_t kReportHeaderSize = 8;
inline constexpr size_t kMaxChunk = kReportSize - kReportHeaderSize;  // 56
inline constexpr uint8_t kVendorReportId = 4;
inline constexpr uint16_t kMaxTableSize = 512;
inline constexpr size_t kDeviceInfoSize = 34;
inline constexpr uint8_t kStatusFF = 0xFF;
inline constexpr uint8_t kStatusFE = 0xFE;

// 16-bit sum of bytes 3..63 of a report.
uint16_t reportChecksum(std::span<const uint8_t, kReportSize> report);
// Fills a request: id, command, length, offset, data, then the checksum.
void buildRequest(std::span<uint8_t, kReportSize> report, uint8_t command, uint16_t offset,
                  std::span<const uint8_t> data, uint8_t length);

class CDeviceLink {
public:
    CDeviceLink();
    ~CDeviceLink();
    CDeviceLink(const CDeviceLink&) = delete;
    CDeviceLink& operator=(const CDeviceLink&) = delete;

    // 2 selects the receiver path (24 data bytes per report); anything else the cable
    // (56 bytes).
    void setMode(int type);
    DeviceLinkMode mode() const { return mode_.load(); }
    uint8_t chunkSize() const { return chunkSize_.load(); }

    // Length of the key tables moved by 0x07, 0x09, 0x1B and 0x27; at most 512.
    bool setTableSize(unsigned size);
    uint16_t tableSize() const { return tableSize_.load(); }

    // Set by the owner once a transport is open; while clear every transfer returns 0
    // and nothing reaches the device.
    void setOpen(bool open) { open_.store(open); }
    bool isOpen() const { return open_.load(); }

    // Serves the peripheral on `path`, by cable or through its receiver: under the transfer
    // lock the other path's transport is closed, this one (re)opened for shared overlapped
    // reading and writing, the chunk size set and the link marked open. False when the
    // transport does not open; the link is then closed.
    bool openOn(std::string_view path, bool receiver);
    // Closes both transports and clears the open flag, under the transfer lock.
    void closeAll();
    // Ends a transfer that waits on either transport at once (it fails); the transfers
    // after it fail at once while the link is closed.
    void abortTransfers();

    // True while any transfer runs on this link.
    bool busy() const { return transfers_.load() > 0; }
    // Colour-frame chunks skipped because the link was busy, since construction.
    uint64_t droppedFrameChunks() const { return droppedChunks_.load(); }

    // Owned by the device object and the main window; the link never reads it.
    void setSynchronisedLighting(bool on) { syncLighting_.store(on); }
    bool synchronisedLighting() const { return syncLighting_.load(); }

    CHidDevice& directTransport() { return direct_; }
    CHidDevice& receiverTransport() { return receiver_; }
    // Owners hold the transfer lock while they open or close a transport.
    std::mutex& transferLock() { return transferLock_; }
    std::mutex& notificationLock() { return notificationLock_; }
    std::mutex& commandLock() { return commandLock_; }
    std::mutex& colourLock() { return colourLock_; }

    // One request/reply pair. A request shorter than 64 bytes is padded with zeros;
    // `received` (may be null) gets the byte count of the reply read.
    int transact(const uint8_t* request, size_t requestLength, uint8_t* reply, size_t replyLength,
                 uint32_t* received);
    // The same without trace lines and with a shorter receiver time-out, for colour frames.
    int transactQuiet(const uint8_t* request, size_t requestLength, uint8_t* reply,
                      size_t replyLength, uint32_t* received);

    int ConfigBegin();
    // Waits 10 ms first: the firmware needs the pause after the last write.
    int ConfigEnd();
    int ReadDeviceInfo(std::span<uint8_t> info);         // 34 bytes
    int WriteDeviceInfo(std::span<const uint8_t> info);  // 34 bytes, always one report
    int ReadSettings(uint16_t start, std::span<uint8_t> out);
    int WriteSettings(uint16_t start, std::span<const uint8_t> data);
    int ReadDefaultKeyTable(std::span<uint8_t> table);  // tableSize() bytes
    // Layer must be 0.
    int WriteKeyTable(int layer, std::span<const uint8_t> table);
    int ReadKeyColours(int page, int pageSize, std::span<uint8_t> out);
    int WriteKeyColours(int page, int pageSize, std::span<const uint8_t> data);
    // One live frame; chunks are skipped while another transfer runs.
    int StreamKeyColours(std::span<const uint8_t> frame);
    int WriteMacroImage(std::span<const uint8_t> image);
    // 56-byte chunks on either path; takes no command lock.
    int WriteMacroImageLong(std::span<const uint8_t> image);
    // One report; at most 56 bytes.
    int ReadStatus(uint16_t start, std::span<uint8_t> out);
    int ReadLedMap(std::span<uint8_t> map);  // tableSize() / 3 bytes
    int HostLightingOn();
    int WriteSecondKeyTable(int layer, std::span<const uint8_t> table);
    // By cable always true, with nothing sent; through the receiver true when it
    // reaches the peripheral.
    bool QueryReceiverLink();

private:
    enum class Lock { None, Command, Colour };
    struct Area {
        uint8_t command;
        Lock lock;
        size_t total;
        uint32_t base;  // offset of the first byte
        uint8_t step;   // data bytes per report
    };

    int transfer(const uint8_t* request, size_t requestLength, uint8_t* reply, size_t replyLength,
                 uint32_t* received, bool quiet);
    int single(uint8_t command, uint16_t offset, std::span<const uint8_t> data, uint8_t length,
               std::span<uint8_t, kReportSize> reply);
    int readArea(const Area& area, std::span<uint8_t> out);
    int writeArea(const Area& area, std::span<const uint8_t> data, bool quiet, bool dropWhenBusy);
    std::mutex* lockFor(Lock lock);
    // The transfer lock, taken by an owner: a transfer that holds it waiting for a reply
    // is aborted rather than waited for. The open flag is cleared first.
    std::unique_lock<std::mutex> takeTransferLock();

    std::atomic<uint16_t> tableSize_{kMaxTableSize};
    std::atomic<int> transfers_{0};
    std::atomic<bool> open_{false};
    std::atomic<bool> syncLighting_{false};
    CHidDevice direct_;
    CHidDevice receiver_;
    std::mutex transferLock_;
    std::mutex notificationLock_;
    std::mutex commandLock_;
    std::mutex colourLock_;
    std::atomic<DeviceLinkMode> mode_{DeviceLinkMode::Direct};
    std::atomic<uint8_t> chunkSize_{24};
    std::atomic<uint64_t> droppedChunks_{0};
};

}  // namespace halvex::link
