#include "link/hid_device.h"

#include <algorithm>
#include <chrono>
#include <span>
#include <thread>

#include "platform/hid_path.h"

namespace halvex::link {

using platform::HidReportType;
using platform::HidStatus;
using platform::IoStatus;

namespace {

constexpr uint32_t kSuccess = static_cast<uint32_t>(HidStatus::Success);

// A button capability stays one item whose `usages` list has room for the longest result; a value
// range becomes one item per usage. One button capability plus a value range 0x30..0x31 gives
// count = 1 + 2 = 3 items.
void buildLayout(const platform::HidCollectionInfo& info, HidReportType type, uint16_t length,
                 HidReportLayout& layout) {
    layout.buffer.assign(length, 0);
    layout.buttonCaps = info.buttonCaps(type);
    layout.valueCaps = info.valueCaps(type);

    size_t count = layout.buttonCaps.size();
    for (const auto& v : layout.valueCaps) {
        count += v.isRange ? static_cast<size_t>(v.usageMax - v.usageMin) + 1 : 1;
    }
    layout.items.clear();
    layout.items.reserve(count);
    for (const auto& b : layout.buttonCaps) {
        HidDataItem item;
        item.isButton = true;
        item.usagePage = b.usagePage;
        item.reportId = b.reportId;
        item.usageMin = b.usageMin;
        item.usageMax = b.isRange ? b.usageMax : b.usageMin;
        item.usageListLength = info.maxUsageListLength(type, b.usagePage);
        item.usages.assign(item.usageListLength, 0);
        layout.items.push_back(std::move(item));
    }
    for (const auto& v : layout.valueCaps) {
        const uint32_t last = v.isRange ? v.usageMax : v.usageMin;
        // The 32-bit counter can pass 0xFFFF, so a range that ends there still finishes.
        for (uint32_t usage = v.usageMin; usage <= last && layout.items.size() < count; ++usage) {
            HidDataItem item;
            item.usagePage = v.usagePage;
            item.reportId = v.reportId;
            item.usage = static_cast<uint16_t>(usage);
            layout.items.push_back(std::move(item));
        }
    }
}

}  // namespace

CHidDevice::CHidDevice() = default;

CHidDevice::~CHidDevice() {
    abortPending();
    // A transfer on another thread still uses our events; let it leave first. An
    // aborted wait returns at once, so this is short.
    while (readPending_.load() || writePending_.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        abortPending();
    }
    close();
    freePathList();
}

bool CHidDevice::enumerate() {
    freePathList();
    pathCursor_ = 0;
    std::vector<std::string> paths;
    if (!platform::hidBackend()->enumerate(paths)) {
        return false;
    }
    // Room for 8 at first, doubled as needed, so growth keeps the order.
    pathList_.reserve(8);
    for (auto& p : paths) {
        pathList_.push_back(std::move(p));
    }
    return true;
}

const std::string* CHidDevice::nextPath() {
    if (pathCursor_ >= pathList_.size()) {
        return nullptr;
    }
    return &pathList_[pathCursor_++];
}

void CHidDevice::freePathList() {
    pathList_.clear();
    pathList_.shrink_to_fit();
    pathCursor_ = 0;
}

void CHidDevice::cancelRead() {
    // With no read pending nothing is signalled; the flag tells the next read() that the event was
    // signalled and needs a reset.
    if (readPending_.load()) {
        readAbortSignalled_.store(true);
        readAbort_.signal();
    }
}

void CHidDevice::abortPending() {
    if (readPending_.load()) {
        readAbortSignalled_.store(true);
        readAbort_.signal();
    }
    if (writePending_.load()) {
        writeAbortSignalled_.store(true);
        writeAbort_.signal();
    }
}

void CHidDevice::freeDescriptions() {
    std::lock_guard lock(layoutMutex_);
    caps_ = {};
    attributes_ = {};
    input_ = {};
    output_ = {};
    feature_ = {};
}

bool CHidDevice::open(std::string_view path, bool read, bool write, bool overlapped,
                      bool exclusive) {
    readAccess_ = read;
    writeAccess_ = write;
    overlapped_ = overlapped;
    exclusive_ = exclusive;
    devicePath_.assign(path);

    close();

    platform::HidOpenMode mode;
    mode.read = read;
    mode.write = write;
    mode.overlapped = overlapped;
    mode.exclusive = exclusive;
    auto file = platform::hidBackend()->open(devicePath_, mode, &openError_);
    if (!file || !describe(*file)) {
        if (file) {
            openError_ = platform::HidOpenError::BadDescriptor;
        }
        freeDescriptions();
        return false;
    }
    std::lock_guard lock(fileMutex_);
    file_ = std::move(file);
    return true;
}

bool CHidDevice::describe(const platform::HidFile& file) {
    const auto& info = file.collection();
    std::lock_guard lock(layoutMutex_);
    caps_ = info.caps();
    attributes_ = file.attributes();
    buildLayout(info, HidReportType::Input, caps_.inputReportByteLength, input_);
    buildLayout(info, HidReportType::Output, caps_.outputReportByteLength, output_);
    buildLayout(info, HidReportType::Feature, caps_.featureReportByteLength, feature_);
    const auto parts = platform::parseHidPath(devicePath_);
    interfaceNumber_ = parts.interfaceNumber;
    collectionNumber_ = parts.collection;
    return true;
}

void CHidDevice::close() {
    {
        std::lock_guard lock(fileMutex_);
        // A transfer in progress holds its own reference; the node closes when it ends.
        file_.reset();
    }
    // The abort comes after the reset: a transfer that starts now finds no file, and one that
    // already took it is marked pending and gets the signal. The other order would let a transfer
    // start on the old file in between.
    abortPending();
    freeDescriptions();
}

bool CHidDevice::isOpen() const {
    std::lock_guard lock(fileMutex_);
    return file_ != nullptr;
}

std::shared_ptr<platform::HidFile> CHidDevice::currentFile() const {
    std::lock_guard lock(fileMutex_);
    return file_;
}

int CHidDevice::read(uint8_t* buffer, uint32_t length, uint32_t* transferred, uint32_t timeoutMs) {
    if (transferred) {
        *transferred = 0;
    }
    // A leftover abort meant for an earlier call must not end this one.
    if (readAbortSignalled_.exchange(false)) {
        readAbort_.reset();
    }
    // Set before the file is taken, because close() drops the file and then looks at this flag;
    // the other way round, a read could hold the file unseen and run to its time-out.
    readPending_.store(true);
    int result = 0;
    size_t count = 0;
    // A closed device or a null buffer gives result 0 and count 0; a status other than Ok also
    // gives 0, with whatever count the file reported.
    if (auto file = currentFile(); file && buffer) {
        const IoStatus status =
            file->read(std::span(buffer, length), count, timeoutMs, &readAbort_);
        result = status == IoStatus::Ok ? 1 : 0;
    }
    if (transferred) {
        *transferred = static_cast<uint32_t>(count);
    }
    readPending_.store(false);
    return result;
}

int CHidDevice::write(const uint8_t* buffer, uint32_t length, uint32_t* transferred,
                      uint32_t timeoutMs) {
    if (transferred) {
        *transferred = 0;
    }
    // Same order of steps as read(), but with its own flag and event, so cancelRead() leaves a
    // running write alone.
    if (writeAbortSignalled_.exchange(false)) {
        writeAbort_.reset();
    }
    writePending_.store(true);
    int result = 0;
    size_t count = 0;
    if (auto file = currentFile(); file && buffer) {
        const IoStatus status =
            file->write(std::span(buffer, length), count, timeoutMs, &writeAbort_);
        result = status == IoStatus::Ok ? 1 : 0;
    }
    if (transferred) {
        *transferred = static_cast<uint32_t>(count);
    }
    writePending_.store(false);
    return result;
}

bool CHidDevice::setOutputReport(const uint8_t* buffer, uint32_t length) {
    auto file = currentFile();
    // No time-out or abort event goes with this call, so abortPending() has no means to cut it
    // short.
    return file && buffer && file->setOutputReport(std::span(buffer, length));
}

bool CHidDevice::unpackInputReport(const uint8_t* buffer, uint32_t length) {
    if (!buffer || length == 0) {
        return false;
    }
    auto file = currentFile();
    if (!file) {
        return false;
    }
    const auto& info = file->collection();
    const std::span report(buffer, length);
    const uint32_t reportId = buffer[0];

    std::lock_guard lock(layoutMutex_);
    // Items of other report ids keep their earlier values and their isSet mark.
    for (auto& item : input_.items) {
        if (item.reportId != reportId) {
            continue;
        }
        if (item.isButton) {
            // n goes in as the capacity of the list and is then used as the number of usages
            // found. The query names only the usage page, so usages of other items can be among
            // them.
            uint32_t n = item.usageListLength;
            const HidStatus status =
                info.getUsages(HidReportType::Input, item.usagePage, report, item.usages.data(), n);
            item.status = static_cast<uint32_t>(status);
            if (status != HidStatus::Success) {
                n = 0;
            }
            // Keep, in order, only the usages this item owns.
            uint32_t kept = 0;
            for (uint32_t i = 0; i < n && i < item.usages.size(); ++i) {
                const uint16_t usage = item.usages[i];
                if (usage >= item.usageMin && usage <= item.usageMax) {
                    item.usages[kept++] = usage;
                }
            }
            // The zero ends a list that is not full. With range 4..7, usages 2, 5, 9, 6 become 5,
            // 6, 0, 6: kept is 2 and the entry behind the zero is a leftover, so readers must stop
            // at the zero.
            if (kept < item.usages.size()) {
                item.usages[kept] = 0;
            }
        } else {
            const HidStatus status = info.getUsageValue(HidReportType::Input, item.usagePage,
                                                        item.usage, report, item.value);
            item.status = static_cast<uint32_t>(status);
            // A value that cannot be read ends the whole call, with earlier items already updated;
            // a failed button query only empties that item's list.
            if (status != HidStatus::Success) {
                return false;
            }
            item.status = static_cast<uint32_t>(info.getScaledUsageValue(
                HidReportType::Input, item.usagePage, item.usage, report, item.scaledValue));
        }
        item.isSet = true;
    }
    return true;
}

std::vector<HidDataItem> CHidDevice::copyInputDataItems() const {
    // unpackInputReport() holds this lock for its whole loop, so the copy cannot catch a report
    // half decoded.
    std::lock_guard lock(layoutMutex_);
    return input_.items;
}

std::unique_ptr<platform::HidMonitor> CHidDevice::openMonitor() {
    return platform::hidBackend()->monitor();
}

bool CHidDevice::isPresent(const std::string& path) {
    return platform::hidBackend()->isPresent(path);
}

}  // namespace halvex::link
