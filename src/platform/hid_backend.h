// The HID backend interface: the one seam between the transport and whatever serves
// HID interfaces (Linux hidraw, or the built-in emulator).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/hid_descriptor.h"
#include "platform/hid_monitor.h"
#include "platform/hid_types.h"
#include "platform/wait_event.h"

namespace halvex::platform {

struct HidOpenMode {
    bool read = false;
    bool write = false;
    bool overlapped = false;
    // No other handle may write while this one is open, and none may be open for
    // writing when it opens.
    bool exclusive = false;
};

// One open top-level collection. Reports in and out start with the report id byte
// (0 when the interface does not number its reports). Safe for one reader and one
// writer at a time on different threads.
class HidFile {
public:
    virtual ~HidFile() = default;

    virtual const HidAttributes& attributes() const = 0;
    virtual const HidCollectionInfo& collection() const = 0;

    // Waits up to `timeoutMs` (kInfiniteTimeout for ever) for the next input report of
    // this collection. A report longer than `buffer` is cut.
    virtual IoStatus read(std::span<uint8_t> buffer, size_t& transferred, uint32_t timeoutMs,
                          WaitEvent* abort) = 0;
    // Sends one output report through the interrupt pipe.
    virtual IoStatus write(std::span<const uint8_t> report, size_t& transferred, uint32_t timeoutMs,
                           WaitEvent* abort) = 0;
    // Sends one output report through the control pipe.
    virtual bool setOutputReport(std::span<const uint8_t> report) = 0;
};

enum class HidOpenError {
    None,
    NotFound,
    AccessDenied,
    SharingViolation,
    BadDescriptor,
    Other,
};

class HidBackend {
public:
    virtual ~HidBackend() = default;

    // Paths of every present top-level collection; false when the walk itself failed.
    virtual bool enumerate(std::vector<std::string>& paths) = 0;
    virtual std::shared_ptr<HidFile> open(const std::string& path, const HidOpenMode& mode,
                                          HidOpenError* error = nullptr) = 0;
    // True while the interface behind `path` is still there (an open without access).
    virtual bool isPresent(const std::string& path) = 0;
    // What reports arrivals and removals at once; null when only listing the interfaces
    // again shows them.
    virtual std::unique_ptr<HidMonitor> monitor() { return nullptr; }
};

// The process-wide backend: Linux hidraw unless another one was installed. Install
// before any thread uses HID.
std::shared_ptr<HidBackend> hidBackend();
void setHidBackend(std::shared_ptr<HidBackend> backend);

}  // namespace halvex::platform
