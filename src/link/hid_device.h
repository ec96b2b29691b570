// One HID interface (one top-level collection): enumeration of present interfaces,
// open by path, overlapped-style reads and writes with time-out and abort, and the
// decoded layout of its input report.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hid_backend.h"
#include "platform/hid_types.h"
#include "platform/wait_event.h"

namespace halvex::link {

using platform::HidAttributes;
using platform::HidCaps;
using platform::kInfiniteTimeout;

// One element of a decoded report: a list of "on" usages or a single value.
struct HidDataItem {
    bool isButton = false;
    uint16_t usagePage = 0;
    uint32_t status = static_cast<uint32_t>(platform::HidStatus::Success);
    uint32_t reportId = 0;
    bool isSet = false;
    // Button items.
    uint32_t usageMin = 0;
    uint32_t usageMax = 0;
    uint32_t usageListLength = 0;
    std::vector<uint16_t> usages;  // ended by a 0 when fewer than usageListLength are on
    // Value items.
    uint16_t usage = 0;
    uint32_t value = 0;
    int32_t scaledValue = 0;
};

// Report description of one report type, rebuilt at every open.
struct HidReportLayout {
    std::vector<uint8_t> buffer;
    std::vector<HidDataItem> items;
    std::vector<platform::HidButtonCaps> buttonCaps;
    std::vector<platform::HidValueCaps> valueCaps;
};

class CHidDevice {
public:
    CHidDevice();
    ~CHidDevice();
    CHidDevice(const CHidDevice&) = delete;
    CHidDevice& operator=(const CHidDevice&) = delete;

    // Builds a fresh list of the paths of every present interface.
    bool enumerate();
    // The next path of the list, or null at its end or without a list. The string
    // stays owned by the list.
    const std::string* nextPath();
    void freePathList();
    int pathCount() const { return static_cast<int>(pathList_.size()); }

    bool open(std::string_view path, bool read, bool write, bool overlapped, bool exclusive);
    void close();
    // Why the last open failed (None after a successful one).
    platform::HidOpenError lastOpenError() const { return openError_; }

    // Nonzero on success. `transferred` may be null.
    int read(uint8_t* buffer, uint32_t length, uint32_t* transferred, uint32_t timeoutMs);
    int write(const uint8_t* buffer, uint32_t length, uint32_t* transferred, uint32_t timeoutMs);
    // Sends an output report through the control pipe (for reports that the interrupt
    // pipe does not carry).
    bool setOutputReport(const uint8_t* buffer, uint32_t length);

    // Decodes one input report into the input data items; false when a value could not
    // be read.
    bool unpackInputReport(const uint8_t* buffer, uint32_t length);
    // Ends a read waiting on another thread at once; it returns as aborted.
    void cancelRead();
    // The same for a read and a write.
    void abortTransfers() { abortPending(); }

    bool isOpen() const;
    const HidCaps& capabilities() const { return caps_; }
    const HidAttributes& attributes() const { return attributes_; }
    const std::string& devicePath() const { return devicePath_; }
    uint8_t* inputReportBuffer() { return input_.buffer.data(); }
    // Valid until the next open or close; a thread that may race with those takes a
    // copy instead.
    const std::vector<HidDataItem>& inputDataItems() const { return input_.items; }
    uint32_t inputDataItemCount() const { return static_cast<uint32_t>(input_.items.size()); }
    std::vector<HidDataItem> copyInputDataItems() const;
    const HidReportLayout& outputLayout() const { return output_; }
    const HidReportLayout& featureLayout() const { return feature_; }
    int interfaceNumber() const { return interfaceNumber_; }
    int collectionNumber() const { return collectionNumber_; }

    // True while the interface behind `path` is still present.
    static bool isPresent(const std::string& path);
    // What reports arrivals and removals of interfaces; null where none does.
    static std::unique_ptr<platform::HidMonitor> openMonitor();

private:
    void abortPending();
    void freeDescriptions();
    bool describe(const platform::HidFile& file);
    std::shared_ptr<platform::HidFile> currentFile() const;

    std::vector<std::string> pathList_;
    size_t pathCursor_ = 0;

    bool readAccess_ = false;
    bool writeAccess_ = false;
    bool overlapped_ = false;
    bool exclusive_ = false;
    platform::HidOpenError openError_ = platform::HidOpenError::None;

    mutable std::mutex fileMutex_;  // guards file_ against open/close racing a transfer
    std::shared_ptr<platform::HidFile> file_;
    std::string devicePath_;

    mutable std::mutex layoutMutex_;  // guards the descriptions against unpack on another thread
    HidCaps caps_;
    HidAttributes attributes_;
    HidReportLayout input_;
    HidReportLayout output_;
    HidReportLayout feature_;

    int interfaceNumber_ = 0;
    int collectionNumber_ = 0;

    // One abort event per direction, so that an abort reaches the read and the write
    // that wait at the same time.
    platform::WaitEvent readAbort_;
    platform::WaitEvent writeAbort_;
    std::atomic<bool> readPending_{false};
    std::atomic<bool> writePending_{false};
    // Set before an event is signalled, cleared when a transfer clears its event: only
    // then can a signal be left over, so other transfers skip the clearing call.
    std::atomic<bool> readAbortSignalled_{false};
    std::atomic<bool> writeAbortSignalled_{false};
};

}  // namespace halvex::link
