#include "link/device_link.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/trace.h"

namespace halvex::link {

namespace {

// Each of these limits a single write or a single read, not the whole exchange, so a transfer that
// has to read several times can last longer.
constexpr uint32_t kDirectTimeoutMs = 1000;
constexpr uint32_t kReceiverTimeoutMs = 5000;
constexpr uint32_t kReceiverQuietTimeoutMs = 500;
constexpr uint32_t kAreaLimit = 0x10000;  // offsets are 16 bits wide
// At most a full input queue of them.
constexpr int kForeignReportsPassed = 64;

// "命令" or "返回", then the report as two rows of 32 bytes in the usual grouping.
void traceReport(const char* title, std::span<const uint8_t, kReportSize> r) {
    std::string text = title;
    for (size_t row = 0; row < 2; ++row) {
        const uint8_t* b = r.data() + row * 32;
        char line[160];
        // A row comes to 105 characters and the terminator, well inside the 160 of the buffer.
        std::snprintf(line, sizeof line,
                      "%02x %02x %02x %02x   %02x %02x %02x %02x   %02x %02x %02x %02x   "
                      "%02x %02x %02x %02x  %02x %02x %02x %02x  %02x %02x %02x %02x  "
                      "%02x %02x %02x %02x  %02x %02x %02x %02x",
                      b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11],
                      b[12], b[13], b[14], b[15], b[16], b[17], b[18], b[19], b[20], b[21], b[22],
                      b[23], b[24], b[25], b[26], b[27], b[28], b[29], b[30], b[31]);
        text += '\n';
        text += line;
    }
    trace::line(trace::Category::Protocol, text);
}

// Counts a running transfer for the busy flag.
class TransferScope {
public:
    // Tied to scope so that the early returns in transfer also give the count back. The count goes
    // up before transferLock_ is taken, so transfers still waiting their turn are included.
    explicit TransferScope(std::atomic<int>& count) : count_(count) { count_.fetch_add(1); }
    ~TransferScope() { count_.fetch_sub(1); }
    TransferScope(const TransferScope&) = delete;
    TransferScope& operator=(const TransferScope&) = delete;

private:
    std::atomic<int>& count_;
};

// Only two status values are errors; any other value in the status byte counts as success.
int statusResult(uint8_t status) {
    if (status == kStatusFF) {
        return kLinkStatusFF;
    }
    if (status == kStatusFE) {
        return kLinkStatusFE;
    }
    return kLinkOk;
}

}  // namespace

// Leaves out bytes 0 to 2, the report id and the checksum's own two bytes, so the result is the
// same before and after the sum is stored.
uint16_t reportChecksum(std::span<const uint8_t, kReportSize> report) {
    uint32_t sum = 0;
    for (size_t i = 3; i < kReportSize; ++i) {
        sum += report[i];
    }
    return static_cast<uint16_t>(sum & 0xFFFF);
}

// For reads `data` is empty and `length` says how many bytes are wanted; for writes it is the
// number of bytes carried. At most kMaxChunk bytes are copied, while `length` is stored as given,
// so callers must keep the two in step.
void buildRequest(std::span<uint8_t, kReportSize> report, uint8_t command, uint16_t offset,
                  std::span<const uint8_t> data, uint8_t length) {
    // Clears what an earlier chunk left in a reused buffer; a short last chunk would otherwise
    // carry old bytes behind its data and in its checksum.
    std::fill(report.begin(), report.end(), uint8_t{0});
    report[0] = kVendorReportId;
    report[3] = command;
    // Low byte first: offset 0x0138 is stored as 38 01.
    report[4] = length;
    report[5] = static_cast<uint8_t>(offset & 0xFF);
    report[6] = static_cast<uint8_t>(offset >> 8);
    report[7] = 0;
    std::copy_n(data.begin(), std::min(data.size(), kMaxChunk), report.begin() + 8);
    // Has to come last, since it covers the command, length, offset and data bytes set above.
    const uint16_t sum = reportChecksum(report);
    report[1] = static_cast<uint8_t>(sum & 0xFF);
    report[2] = static_cast<uint8_t>(sum >> 8);
}

CDeviceLink::CDeviceLink() = default;
CDeviceLink::~CDeviceLink() = default;

// Type 2 is the receiver and every other value the direct path. The chunk size decides how areas
// are split: 100 bytes take two direct requests (56 and 44) but five through the receiver (four of
// 24 and one of 4).
void CDeviceLink::setMode(int type) {
    if (type == 2) {
        mode_.store(DeviceLinkMode::Receiver);
        chunkSize_.store(24);
    } else {
        mode_.store(DeviceLinkMode::Direct);
        chunkSize_.store(56);
    }
}

void CDeviceLink::abortTransfers() {
    direct_.abortTransfers();
    receiver_.abortTransfers();
}

std::unique_lock<std::mutex> CDeviceLink::takeTransferLock() {
    open_.store(false);
    std::unique_lock lock(transferLock_, std::try_to_lock);
    // A transfer may be between its write and its read when the abort comes; it is
    // aborted again until it lets go, which the closed flag makes its last.
    while (!lock.owns_lock()) {
        abortTransfers();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        lock.try_lock();
    }
    return lock;
}

bool CDeviceLink::openOn(std::string_view path, bool receiver) {
    const auto lock = takeTransferLock();
    (receiver ? direct_ : receiver_).close();
    if (!(receiver ? receiver_ : direct_).open(path, true, true, true, false)) {
        return false;
    }
    // The chunk size first, so that no transfer runs with the other path's.
    setMode(receiver ? 2 : 1);
    open_.store(true);
    return true;
}

void CDeviceLink::closeAll() {
    const auto lock = takeTransferLock();
    direct_.close();
    receiver_.close();
}

// A size over the limit is refused and the former one kept. The value sets how much the key table
// calls transfer, and a third of it how much ReadLedMap reads.
bool CDeviceLink::setTableSize(unsigned size) {
    if (size > kMaxTableSize) {
        return false;
    }
    tableSize_.store(static_cast<uint16_t>(size));
    return true;
}

int CDeviceLink::transact(const uint8_t* request, size_t requestLength, uint8_t* reply,
                          size_t replyLength, uint32_t* received) {
    return transfer(request, requestLength, reply, replyLength, received, false);
}

int CDeviceLink::transactQuiet(const uint8_t* request, size_t requestLength, uint8_t* reply,
                               size_t replyLength, uint32_t* received) {
    return transfer(request, requestLength, reply, replyLength, received, true);
}

// Returns a link result only; the status byte inside the reply is left to the caller. A closed
// link or null request returns before `reply` is touched. After that `reply` is filled even on
// failure, with zeros or with a report that did not match, so check the result before using it.
int CDeviceLink::transfer(const uint8_t* request, size_t requestLength, uint8_t* reply,
                          size_t replyLength, uint32_t* received, bool quiet) {
    TransferScope scope(transfers_);
    if (received) {
        *received = 0;
    }
    if (!open_.load() || !request) {
        return kLinkNoReply;
    }
    // Short requests are padded with zeros and long ones cut, because a full report is always
    // written.
    std::array<uint8_t, kReportSize> out{};
    std::copy_n(request, std::min(requestLength, kReportSize), out.begin());
    const bool logging = !quiet && trace::enabled(trace::Category::Protocol);
    if (logging) {
        traceReport("命令", out);
    }

    const bool receiver = mode_.load() == DeviceLinkMode::Receiver;
    CHidDevice& hid = receiver ? receiver_ : direct_;
    // Quiet transfers give up sooner on the receiver path, 500 ms against 5 s; on the direct path
    // quiet only turns the trace off.
    const uint32_t timeout =
        receiver ? (quiet ? kReceiverQuietTimeoutMs : kReceiverTimeoutMs) : kDirectTimeoutMs;

    std::array<uint8_t, kReportSize> in{};
    uint32_t got = 0;
    int result = kLinkNoReply;
    bool readDone = false;
    {
        // Held over the write and the reads of one pair: a reader that came second
        // would otherwise take the other pair's reply and leave its owner none.
        std::lock_guard lock(transferLock_);
        if (hid.write(out.data(), kReportSize, nullptr, timeout) <= 0) {
            result = kLinkWriteFailed;
        } else {
            readDone = true;
            bool matched = false;
            int foreign = 0;
            int attempts = 0;
            // Only reports that are not passed over count as attempts, so one late reply to an
            // earlier request can be skipped. With 64 foreign reports passed and two attempts, the
            // loop ends after at most 66 reads.
            while (attempts < 2) {
                in.fill(0);
                result = hid.read(in.data(), kReportSize, &got, timeout) ? kLinkOk : kLinkNoReply;
                if (result != kLinkOk) {
                    break;
                }
                // Where the replies share their collection with other input reports (the
                // headset's notification codes), those are passed over, not taken as a
                // wrong echo.
                if (in[0] != out[0] && foreign < kForeignReportsPassed) {
                    ++foreign;
                    continue;
                }
                ++attempts;
                // Byte 3 of a reply repeats the command of its request, and that is what pairs the
                // two.
                if (in[3] == out[3]) {
                    matched = true;
                    break;
                }
                // The receiver answering with its own link report means the device behind it was
                // not reached. The test must follow the match above, or a genuine link query would
                // be taken for this failure.
                if (receiver && in[3] == command::kQueryReceiverLink) {
                    result = kLinkUnreachable;
                    break;
                }
            }
            // Two replies to other requests: this request got none.
            if (result == kLinkOk && !matched) {
                result = kLinkNoReply;
            }
        }
    }
    if (reply) {
        std::copy_n(in.begin(), std::min(replyLength, kReportSize), reply);
    }
    if (received) {
        *received = got;
    }
    // Runs after the lock is released, so tracing does not hold up other transfers. A failed write
    // leaves a command in the trace with no reply after it.
    if (logging && readDone) {
        traceReport("返回", in);
    }
    return result;
}

// Returns null for Lock::None; callers then keep an empty unique_lock and rely on transferLock_
// alone.
std::mutex* CDeviceLink::lockFor(Lock lock) {
    switch (lock) {
        case Lock::Command:
            return &commandLock_;
        case Lock::Colour:
            return &colourLock_;
        case Lock::None:
            break;
    }
    return nullptr;
}

// Sends one request and folds both kinds of failure into one result: first the link's, then the
// status in reply byte 7. `reply` stays available to callers that need the data behind the header.
int CDeviceLink::single(uint8_t cmd, uint16_t offset, std::span<const uint8_t> data, uint8_t length,
                        std::span<uint8_t, kReportSize> reply) {
    std::array<uint8_t, kReportSize> request;
    buildRequest(request, cmd, offset, data, length);
    int result;
    {
        std::lock_guard lock(commandLock_);
        result = transact(request.data(), request.size(), reply.data(), reply.size(), nullptr);
    }
    if (result != kLinkOk) {
        return result;
    }
    return statusResult(reply[7]);
}

// Reads area.total bytes chunk by chunk into the front of `out`, which may be larger. With a total
// of 100 and a step of 56 it asks for 56 bytes at offset 0, then 44 at offset 56. The step must be
// above zero or the loop never advances. A zero total succeeds without a request, and a failure
// leaves the chunks already read in `out`.
int CDeviceLink::readArea(const Area& area, std::span<uint8_t> out) {
    if (out.size() < area.total || area.base + area.total > kAreaLimit) {
        return kLinkBadArgument;
    }
    std::array<uint8_t, kReportSize> request;
    std::array<uint8_t, kReportSize> reply;
    for (size_t position = 0; position < area.total; position += area.step) {
        const auto length =
            static_cast<uint8_t>(std::min<size_t>(area.step, area.total - position));
        buildRequest(request, area.command, static_cast<uint16_t>(area.base + position), {},
                     length);
        int result;
        {
            // Taken afresh for each chunk, so another thread's command can run between two chunks
            // of one area.
            std::unique_lock<std::mutex> lock;
            if (auto* m = lockFor(area.lock)) {
                lock = std::unique_lock(*m);
            }
            result = transact(request.data(), request.size(), reply.data(), reply.size(), nullptr);
        }
        if (result != kLinkOk) {
            return result;
        }
        if (const int status = statusResult(reply[7]); status != kLinkOk) {
            return status;
        }
        std::copy_n(reply.begin() + kReportHeaderSize, length, out.begin() + position);
    }
    return kLinkOk;
}

// Splits the data as readArea does and stops at the first failing chunk, with the earlier ones
// already sent. With `dropWhenBusy` a skipped chunk is not an error: kLinkOk can mean that part or
// all of the data was never sent.
int CDeviceLink::writeArea(const Area& area, std::span<const uint8_t> data, bool quiet,
                           bool dropWhenBusy) {
    if (data.size() < area.total || area.base + area.total > kAreaLimit) {
        return kLinkBadArgument;
    }
    std::array<uint8_t, kReportSize> request;
    std::array<uint8_t, kReportSize> reply;
    for (size_t position = 0; position < area.total; position += area.step) {
        const auto length =
            static_cast<uint8_t>(std::min<size_t>(area.step, area.total - position));
        buildRequest(request, area.command, static_cast<uint16_t>(area.base + position),
                     data.subspan(position, length), length);
        int result;
        {
            std::unique_lock<std::mutex> lock;
            if (auto* m = lockFor(area.lock)) {
                lock = std::unique_lock(*m);
            }
            // A live frame is worth nothing late: skip the chunk rather than queue it
            // behind a configuration transfer.
            if (dropWhenBusy && busy()) {
                droppedChunks_.fetch_add(1);
                trace::line(trace::Category::Lighting, "放弃灯光数据");
                continue;
            }
            result = quiet ? transactQuiet(request.data(), request.size(), reply.data(),
                                           reply.size(), nullptr)
                           : transact(request.data(), request.size(), reply.data(), reply.size(),
                                      nullptr);
        }
        if (result != kLinkOk) {
            return result;
        }
        if (const int status = statusResult(reply[7]); status != kLinkOk) {
            return status;
        }
    }
    return kLinkOk;
}

int CDeviceLink::ConfigBegin() {
    std::array<uint8_t, kReportSize> reply;
    return single(command::kConfigBegin, 0, {}, 0, reply);
}

int CDeviceLink::ConfigEnd() {
    // The pause comes before commandLock_ is taken, so other commands can run during it.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::array<uint8_t, kReportSize> reply;
    return single(command::kConfigEnd, 0, {}, 0, reply);
}

int CDeviceLink::ReadDeviceInfo(std::span<uint8_t> info) {
    return readArea({command::kReadDeviceInfo, Lock::Command, kDeviceInfoSize, 0, chunkSize()},
                    info);
}

// Goes out as a single request whatever the path, unlike ReadDeviceInfo, which is split by
// chunkSize(). Bytes past kDeviceInfoSize are ignored.
int CDeviceLink::WriteDeviceInfo(std::span<const uint8_t> info) {
    if (info.size() < kDeviceInfoSize) {
        return kLinkBadArgument;
    }
    std::array<uint8_t, kReportSize> reply;
    return single(command::kWriteDeviceInfo, 0, info.first(kDeviceInfoSize),
                  static_cast<uint8_t>(kDeviceInfoSize), reply);
}

// The span's size is the amount read. Ranges that run past offset 0xFFFF are refused by readArea
// before anything is sent.
int CDeviceLink::ReadSettings(uint16_t start, std::span<uint8_t> out) {
    return readArea({command::kReadSettings, Lock::Command, out.size(), start, chunkSize()}, out);
}

int CDeviceLink::WriteSettings(uint16_t start, std::span<const uint8_t> data) {
    return writeArea({command::kWriteSettings, Lock::Command, data.size(), start, chunkSize()},
                     data, false, false);
}

// Needs room for tableSize() bytes, so setTableSize has to match the device first; a shorter span
// gives kLinkBadArgument.
int CDeviceLink::ReadDefaultKeyTable(std::span<uint8_t> table) {
    return readArea({command::kReadDefaultKeyTable, Lock::Command, tableSize(), 0, chunkSize()},
                    table);
}

// Only layer 0 is accepted.
int CDeviceLink::WriteKeyTable(int layer, std::span<const uint8_t> table) {
    if (layer != 0) {
        return kLinkBadArgument;
    }
    return writeArea({command::kWriteKeyTable, Lock::Command, tableSize(), 0, chunkSize()}, table,
                     false, false);
}

// The page size only places the start: page 2 of 192 bytes begins at offset 384. How much is read
// depends on `out`, which may reach into the next page.
int CDeviceLink::ReadKeyColours(int page, int pageSize, std::span<uint8_t> out) {
    const long base = static_cast<long>(page) * pageSize;
    if (page < 0 || pageSize < 0 || base >= kAreaLimit) {
        return kLinkBadArgument;
    }
    return readArea({command::kReadKeyColours, Lock::Command, out.size(),
                     static_cast<uint32_t>(base), chunkSize()},
                    out);
}

// Uses the colour lock, while ReadKeyColours uses the command lock, so the two can alternate chunk
// by chunk.
int CDeviceLink::WriteKeyColours(int page, int pageSize, std::span<const uint8_t> data) {
    const long base = static_cast<long>(page) * pageSize;
    if (page < 0 || pageSize < 0 || base >= kAreaLimit) {
        return kLinkBadArgument;
    }
    return writeArea({command::kWriteKeyColours, Lock::Colour, data.size(),
                      static_cast<uint32_t>(base), chunkSize()},
                     data, false, false);
}

// For live frames: always from offset 0, untraced, with the short receiver timeout, and dropping
// chunks while other transfers run. A good result therefore does not prove that the whole frame
// arrived.
int CDeviceLink::StreamKeyColours(std::span<const uint8_t> frame) {
    return writeArea({command::kStreamKeyColours, Lock::Colour, frame.size(), 0, chunkSize()},
                     frame, true, true);
}

int CDeviceLink::WriteMacroImage(std::span<const uint8_t> image) {
    return writeArea({command::kWriteMacroImage, Lock::Command, image.size(), 0, chunkSize()},
                     image, false, false);
}

// Sends chunks of kMaxChunk on either path and takes no area lock, so commands and colour writes
// can fall between its chunks. Each write and read pair is still guarded by transferLock_.
int CDeviceLink::WriteMacroImageLong(std::span<const uint8_t> image) {
    return writeArea({command::kWriteMacroImageLong, Lock::None, image.size(), 0, kMaxChunk}, image,
                     false, false);
}

// A single request, so at most kMaxChunk bytes; chunkSize() is not applied. `out` is left alone on
// failure.
int CDeviceLink::ReadStatus(uint16_t start, std::span<uint8_t> out) {
    if (out.size() > kMaxChunk) {
        return kLinkBadArgument;
    }
    std::array<uint8_t, kReportSize> reply;
    const int result =
        single(command::kReadStatus, start, {}, static_cast<uint8_t>(out.size()), reply);
    if (result == kLinkOk) {
        std::copy_n(reply.begin() + kReportHeaderSize, out.size(), out.begin());
    }
    return result;
}

// One byte for every three of the key table, rounded down: a table size of 100 would read 33.
int CDeviceLink::ReadLedMap(std::span<uint8_t> map) {
    return readArea({command::kReadLedMap, Lock::Command, tableSize() / 3u, 0, chunkSize()}, map);
}

int CDeviceLink::HostLightingOn() {
    std::array<uint8_t, kReportSize> reply;
    return single(command::kHostLightingOn, 0, {}, 0, reply);
}

int CDeviceLink::WriteSecondKeyTable(int layer, std::span<const uint8_t> table) {
    if (layer != 0) {
        return kLinkBadArgument;
    }
    return writeArea({command::kWriteSecondKeyTable, Lock::Command, tableSize(), 0, chunkSize()},
                     table, false, false);
}

// On the direct path this is true without asking the device, even when nothing is open. Through
// the receiver only 0xFF in the first data byte means linked; a timeout, a failed write or an
// error status all give false, so false does not tell an absent device from a failed query.
bool CDeviceLink::QueryReceiverLink() {
    if (mode_.load() != DeviceLinkMode::Receiver) {
        return true;
    }
    std::array<uint8_t, kReportSize> request;
    std::array<uint8_t, kReportSize> reply{};
    buildRequest(request, command::kQueryReceiverLink, 0, {}, 0);
    int result;
    {
        std::lock_guard lock(commandLock_);
        result = transact(request.data(), request.size(), reply.data(), reply.size(), nullptr);
    }
    return result == kLinkOk && reply[7] != kStatusFF && reply[7] != kStatusFE && reply[8] == 0xFF;
}

}  // namespace halvex::link
