#include "platform/hidraw_backend.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/hid_path.h"
#include "platform/unique_fd.h"

namespace halvex::platform {

namespace {

// Compared with the bus field of HID_ID; readNode drops the interface number on other buses.
constexpr uint16_t kBusUsb = 0x0003;
// Largest report hidraw hands out.
constexpr size_t kMaxReport = 16384;

struct NodeInfo {
    uint16_t bus = 0;
    HidAttributes attributes;
    // Stays -1 when no source gives a number, and formatHidPath then leaves out "&mi_".
    int interfaceNumber = -1;
    std::vector<uint8_t> descriptor;
};

// Reads whole chunks until the end of the file or the limit, then cuts the excess: with a limit of
// 16, one chunk may bring in 4096 bytes, of which 16 stay. False means the file could not be
// opened; an empty file gives true and an empty string.
bool readFile(const std::string& path, std::string& out, size_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    out.clear();
    char chunk[4096];
    while (in && out.size() < limit) {
        in.read(chunk, sizeof chunk);
        out.append(chunk, static_cast<size_t>(in.gcount()));
    }
    if (out.size() > limit) {
        out.resize(limit);
    }
    return true;
}

// Takes 1 to 8 digits, so the value fits in 32 bits, and refuses the whole text on any other
// character, a trailing newline included. After a failure `value` may hold part of the number.
bool parseHex(std::string_view text, uint32_t& value) {
    if (text.empty() || text.size() > 8) {
        return false;
    }
    value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return false;
        }
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return true;
}

std::string trim(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

// Reads what a node's sysfs entry says about its device; false when it is not a
// usable HID node. The descriptor is skipped when only the identity is wanted.
bool readNode(const std::string& sysDir, NodeInfo& info, bool withDescriptor = true) {
    std::string uevent;
    if (!readFile(sysDir + "/device/uevent", uevent, 8192)) {
        return false;
    }
    bool haveId = false;
    std::istringstream lines(uevent);
    for (std::string line; std::getline(lines, line);) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test.
        if (line.rfind("HID_ID=", 0) == 0) {
            // bus:vendor:product, each in hexadecimal.
            std::string_view id(line);
            id.remove_prefix(7);
            const auto c1 = id.find(':');
            // Without a first colon the search starts at npos and finds nothing; npos + 1 would
            // wrap to 0 and search from the start.
            const auto c2 = id.find(':', c1 == std::string_view::npos ? c1 : c1 + 1);
            uint32_t bus = 0, vendor = 0, product = 0;
            if (c1 == std::string_view::npos || c2 == std::string_view::npos ||
                !parseHex(id.substr(0, c1), bus) ||
                !parseHex(id.substr(c1 + 1, c2 - c1 - 1), vendor) ||
                !parseHex(trim(std::string(id.substr(c2 + 1))), product)) {
                return false;
            }
            // "HID_ID=0003:0000320F:00005055" gives bus 3, vendor 0x320F and product 0x5055; the
            // ids are padded to eight digits but kept as 16 bits.
            info.bus = static_cast<uint16_t>(bus);
            info.attributes.vendorId = static_cast<uint16_t>(vendor);
            info.attributes.productId = static_cast<uint16_t>(product);
            haveId = true;
        } else if (line.rfind("HID_PHYS=", 0) == 0) {
            // "usb-0000:00:14.0-2/input1": the interface number follows "/input".
            const auto at = line.rfind("/input");
            if (at != std::string::npos) {
                int number = 0;
                size_t i = at + 6;
                bool digits = false;
                // The bound is tested before each digit is added, so the number ends at 2559 at
                // most and cannot overflow.
                for (; i < line.size() && line[i] >= '0' && line[i] <= '9' && number < 256; ++i) {
                    number = number * 10 + (line[i] - '0');
                    digits = true;
                }
                if (digits && info.interfaceNumber < 0) {
                    info.interfaceNumber = number;
                }
            }
        }
    }
    if (!haveId) {
        return false;
    }
    // The USB interface folder above the HID device knows its number for sure.
    std::string text;
    uint32_t number = 0;
    // The kernel follows the "device" link before it applies "..", so this is the parent of the
    // real HID device folder. The number here is hexadecimal, unlike the decimal one after
    // "/input", and replaces it when it can be read.
    if (readFile(sysDir + "/device/../bInterfaceNumber", text, 16) &&
        parseHex(trim(text), number)) {
        info.interfaceNumber = static_cast<int>(number & 0xFF);
    }
    // Optional: without this file the version number stays 0 and the node is still usable.
    if (readFile(sysDir + "/device/../../bcdDevice", text, 16) && parseHex(trim(text), number)) {
        info.attributes.versionNumber = static_cast<uint16_t>(number);
    }
    // Has to follow both sources above, so that it overrides whatever number they found.
    if (info.bus != kBusUsb) {
        info.interfaceNumber = -1;
    }
    if (!withDescriptor) {
        return true;
    }
    std::string descriptor;
    if (!readFile(sysDir + "/device/report_descriptor", descriptor, 65536)) {
        return false;
    }
    info.descriptor.assign(descriptor.begin(), descriptor.end());
    return true;
}

// "hidraw12" -> 12; -1 for other names.
int nodeNumber(const char* name) {
    if (std::strncmp(name, "hidraw", 6) != 0 || name[6] == '\0') {
        return -1;
    }
    int number = 0;
    for (const char* p = name + 6; *p; ++p) {
        // Checked before the multiplication, so the largest number that gets through is 1000009,
        // well inside an int.
        if (*p < '0' || *p > '9' || number > 100000) {
            return -1;
        }
        number = number * 10 + (*p - '0');
    }
    return number;
}

// One open collection of an interface. The index passed in must be valid for the descriptor, since
// collection() does not check it; open does so beforehand. The lock taken in open belongs to the
// open file behind fd_, so it lasts while that stays open.
class HidrawFile final : public HidFile {
public:
    HidrawFile(UniqueFd fd, HidAttributes attributes, HidReportDescriptor descriptor,
               size_t collection)
        : fd_(std::move(fd)),
          attributes_(attributes),
          descriptor_(std::move(descriptor)),
          collection_(collection) {
        // Covers all collections of the interface, not just ours, because their reports arrive on
        // this node too and must be read before they can be dropped.
        size_t longest = 0;
        for (const auto& c : descriptor_.collections) {
            longest = std::max<size_t>(longest, c.caps().inputReportByteLength);
        }
        // The lengths already count the id byte, so a longest report of 9 gives a buffer of 10.
        // The lower bound leaves room for an id and one data byte when no collection has input
        // reports.
        readBuffer_.resize(std::clamp<size_t>(longest + 1, 2, kMaxReport + 1));
    }

    const HidAttributes& attributes() const override { return attributes_; }
    const HidCollectionInfo& collection() const override {
        return descriptor_.collections[collection_];
    }

    IoStatus read(std::span<uint8_t> buffer, size_t& transferred, uint32_t timeoutMs,
                  WaitEvent* abort) override {
        using Clock = std::chrono::steady_clock;
        transferred = 0;
        const auto& info = collection();
        const bool infinite = timeoutMs == kInfiniteTimeout;
        // Fixed once before the loop, so reports skipped for other collections use up the caller's
        // time instead of restarting it.
        const auto deadline = Clock::now() + std::chrono::milliseconds(infinite ? 0 : timeoutMs);
        // Without numbered reports hidraw leaves out the id byte; put a 0 in its place.
        const size_t skip = info.usesReportIds() ? 0 : 1;
        for (;;) {
            uint32_t wait = kInfiniteTimeout;
            if (!infinite) {
                // Rounded up so that 0.4 ms left still waits 1 ms; rounding down would poll with 0
                // and give up early. A timeout of 0 checks the node without waiting.
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
                wait = left > 0 ? static_cast<uint32_t>(left) : 0;
            }
            const IoStatus status = waitForFd(fd_.get(), POLLIN, abort, wait);
            if (status != IoStatus::Ok) {
                return status;
            }
            // Unnumbered reports are read in at offset 1, so this 0 stays as their id and 8 bytes
            // from the node count as 9. For numbered reports the read overwrites it with the real
            // id.
            readBuffer_[0] = 0;
            const ssize_t n =
                ::read(fd_.get(), readBuffer_.data() + skip, readBuffer_.size() - skip);
            if (n < 0) {
                // Neither case is a failure: go back and wait for whatever time is left.
                if (errno == EAGAIN || errno == EINTR) {
                    continue;
                }
                return errno == ENODEV || errno == EIO ? IoStatus::Disconnected : IoStatus::Error;
            }
            if (n == 0) {
                return IoStatus::Disconnected;
            }
            const size_t length = static_cast<size_t>(n) + skip;
            // Every collection of the interface shares the node; keep only ours.
            if (!info.ownsReport(HidReportType::Input, readBuffer_[0])) {
                continue;
            }
            // A report longer than the caller's buffer is cut, and the rest is lost because the
            // read has already taken the report off the node's queue.
            transferred = std::min(length, buffer.size());
            std::copy_n(readBuffer_.begin(), transferred, buffer.begin());
            return IoStatus::Ok;
        }
    }

    IoStatus write(std::span<const uint8_t> report, size_t& transferred, uint32_t timeoutMs,
                   WaitEvent* abort) override {
        transferred = 0;
        if (report.empty()) {
            return IoStatus::Error;
        }
        for (;;) {
            // The first byte is the report id; hidraw drops a 0 for unnumbered reports.
            // The node nearly always takes a report at once, so write first and wait
            // only when it cannot: a wait before every write costs a call per report.
            const ssize_t n = ::write(fd_.get(), report.data(), report.size());
            if (n >= 0) {
                transferred = static_cast<size_t>(n);
                return IoStatus::Ok;
            }
            if (errno == EINTR) {
                continue;
            }
            if (errno != EAGAIN) {
                return errno == ENODEV || errno == EIO ? IoStatus::Disconnected : IoStatus::Error;
            }
            // EAGAIN can come up because open sets O_NONBLOCK. Waiting here instead of inside the
            // write lets `abort` or the timeout end it; once the node is ready, the same report is
            // written again from its start.
            const IoStatus status = waitForFd(fd_.get(), POLLOUT, abort, timeoutMs);
            if (status != IoStatus::Ok) {
                return status;
            }
        }
    }

    bool setOutputReport(std::span<const uint8_t> report) override {
        if (report.empty()) {
            return false;
        }
        // The ioctl takes a writable buffer, so it gets a copy and the caller's bytes stay const.
        std::vector<uint8_t> copy(report.begin(), report.end());
#ifdef HIDIOCSOUTPUT
        if (::ioctl(fd_.get(), HIDIOCSOUTPUT(copy.size()), copy.data()) >= 0) {
            return true;
        }
        // These two errors are taken to mean that the request is not supported, which leads on to
        // the plain write below. Any other error ends the call, so the report is not sent a second
        // way.
        if (errno != ENOTTY && errno != EINVAL) {
            return false;
        }
#endif
        // Older kernels: the interrupt pipe carries output reports as well.
        return ::write(fd_.get(), copy.data(), copy.size()) == static_cast<ssize_t>(copy.size());
    }

private:
    UniqueFd fd_;
    HidAttributes attributes_;
    HidReportDescriptor descriptor_;
    // Counted from 0, one less than the number after "&col" in the path.
    size_t collection_;
    // Reused by every read, so reads on one object must not overlap.
    std::vector<uint8_t> readBuffer_;
};

std::string baseName(std::string_view node) {
    const auto slash = node.rfind('/');
    return std::string(slash == std::string_view::npos ? node : node.substr(slash + 1));
}

// Do the path's ids name this device?
bool namesDevice(const HidPathParts& parts, const HidAttributes& attributes) {
    // The path fields are ints, so a number above 0xFFFF matches no device instead of being cut to
    // 16 bits. The version is not part of a path and is not compared.
    return parts.vendorId == attributes.vendorId && parts.productId == attributes.productId;
}

}  // namespace

HidrawBackend::HidrawBackend(HidrawConfig config) : config_(std::move(config)) {}

std::unique_ptr<HidMonitor> HidrawBackend::monitor() {
    const HidrawConfig system;
    // A fake tree of the tests changes behind udev's back.
    if (!config_.udev || config_.sysClassDir != system.sysClassDir ||
        config_.devDir != system.devDir) {
        return nullptr;
    }
    return openUdevHidMonitor();
}

bool HidrawBackend::enumerate(std::vector<std::string>& paths) {
    paths.clear();
    DIR* dir = ::opendir(config_.sysClassDir.c_str());
    if (!dir) {
        // No hidraw class at all simply means no HID interfaces.
        return errno == ENOENT;
    }
    std::vector<std::pair<int, std::string>> nodes;
    while (const dirent* entry = ::readdir(dir)) {
        const int number = nodeNumber(entry->d_name);
        if (number >= 0) {
            nodes.emplace_back(number, entry->d_name);
        }
    }
    ::closedir(dir);
    // Sorts by number first, which puts hidraw2 before hidraw10; sorting by name alone would
    // reverse them.
    std::sort(nodes.begin(), nodes.end());
    for (const auto& [number, name] : nodes) {
        NodeInfo info;
        // A node that cannot be read or parsed is passed over, so one odd device does not hide the
        // others.
        if (!readNode(config_.sysClassDir + "/" + name, info)) {
            continue;
        }
        HidReportDescriptor descriptor;
        if (!parseReportDescriptor(info.descriptor, descriptor) || descriptor.collections.empty()) {
            continue;
        }
        const std::string node = config_.devDir + "/" + name;
        const size_t count = descriptor.collections.size();
        for (size_t i = 0; i < count; ++i) {
            // Two collections get the numbers 1 and 2, while a single one gets 0 and no "&col".
            // The collection checks in open depend on this numbering.
            paths.push_back(formatHidPath(node, info.attributes.vendorId, info.attributes.productId,
                                          info.interfaceNumber,
                                          count > 1 ? static_cast<int>(i + 1) : 0));
        }
    }
    return true;
}

std::shared_ptr<HidFile> HidrawBackend::open(const std::string& path, const HidOpenMode& mode,
                                             HidOpenError* error) {
    // Stores the reason if the caller wants one and yields the null result, so each failure below
    // can leave in a single statement.
    auto fail = [error](HidOpenError e) {
        if (error) {
            *error = e;
        }
        return nullptr;
    };
    if (error) {
        *error = HidOpenError::None;
    }
    const HidPathParts parts = parseHidPath(path);
    const std::string node(parts.node);
    NodeInfo info;
    // Only the last part of the node is used here: "/dev/hidraw3" is looked up as "hidraw3" in the
    // configured class folder.
    if (!readNode(config_.sysClassDir + "/" + baseName(node), info)) {
        return fail(HidOpenError::NotFound);
    }
    // A node number can be reused by another device; the path must still name ours.
    if (parts.hasIdentity && !namesDevice(parts, info.attributes)) {
        return fail(HidOpenError::NotFound);
    }
    HidReportDescriptor descriptor;
    if (!parseReportDescriptor(info.descriptor, descriptor) || descriptor.collections.empty()) {
        return fail(HidOpenError::BadDescriptor);
    }
    const int number = parts.collection;
    size_t collection = 0;
    // Number 4 selects index 3. A path without a number is accepted only when there is exactly one
    // collection, since otherwise it would not say which one is meant.
    if (number > 0) {
        collection = static_cast<size_t>(number - 1);
    } else if (descriptor.collections.size() != 1) {
        return fail(HidOpenError::NotFound);
    }
    if (collection >= descriptor.collections.size()) {
        return fail(HidOpenError::NotFound);
    }

    // Reads and writes in HidrawFile count on O_NONBLOCK: they wait in waitForFd, where an abort
    // can reach them, and not in the system call.
    int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (mode.read && mode.write) {
        flags |= O_RDWR;
    } else if (mode.write) {
        flags |= O_WRONLY;
    } else if (mode.read) {
        flags |= O_RDONLY;
    } else {
        // With neither access wanted, O_PATH gets a descriptor without read or write permission on
        // the node. Attributes and collection data still work, as they were taken from sysfs.
        flags |= O_PATH;
    }
    UniqueFd fd(::open(node.c_str(), flags));
    if (!fd) {
        if (errno == EACCES || errno == EPERM) {
            return fail(HidOpenError::AccessDenied);
        }
        return fail(errno == ENOENT || errno == ENODEV ? HidOpenError::NotFound
                                                       : HidOpenError::Other);
    }
    // hidraw has no share modes: writers hold a shared advisory lock and an exclusive
    // opener an exclusive one, so our own programs keep out of each other's way.
    if (mode.exclusive || mode.write) {
        // LOCK_NB makes a conflict fail at once instead of blocking. Two writers can share the
        // node, but a writer and an exclusive opener cannot; a plain reader takes no lock and so
        // coexists with both.
        if (::flock(fd.get(), (mode.exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
            return fail(errno == EWOULDBLOCK ? HidOpenError::SharingViolation
                                             : HidOpenError::Other);
        }
    }
    return std::make_shared<HidrawFile>(std::move(fd), info.attributes, std::move(descriptor),
                                        collection);
}

bool HidrawBackend::isPresent(const std::string& path) {
    const HidPathParts parts = parseHidPath(path);
    const std::string node(parts.node);
    struct stat st {};
    // A node that is gone is settled here, before any sysfs file is read.
    if (::stat(node.c_str(), &st) != 0) {
        return false;
    }
    // Called every pass for every connected interface: identity only.
    NodeInfo info;
    if (!readNode(config_.sysClassDir + "/" + baseName(node), info, false)) {
        return false;
    }
    // The ids are compared as in open, so a node number taken over by a device with other ids
    // counts as absent. A path without '#' needs only a usable node.
    return !parts.hasIdentity || namesDevice(parts, info.attributes);
}

}  // namespace halvex::platform
