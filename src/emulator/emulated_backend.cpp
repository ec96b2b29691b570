#include "emulator/emulated_backend.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <deque>

#include "platform/hid_path.h"

namespace halvex::emulator {

using platform::HidOpenError;
using platform::HidReportType;
using platform::IoStatus;

// What one open handle shares with the device side: its queue of input reports.
class EmulatedFileState {
public:
    EmulatedFileState(const platform::HidCollectionInfo* info, int interfaceNumber)
        : info(info), interfaceNumber(interfaceNumber) {}

    // A full queue loses its oldest report: with 64 waiting, the 65th push drops the first and the
    // reader continues at the second.
    void push(std::span<const uint8_t> report) {
        std::lock_guard lock(mutex);
        if (queue.size() >= EmulatedBackend::kInputQueueDepth) {
            queue.pop_front();
        }
        queue.emplace_back(report.begin(), report.end());
        // Signalled under the same lock that read holds while it resets the event, so a wake-up
        // cannot fall between its empty check and its reset.
        ready.signal();
    }

    // Sets a flag that is never cleared, so a handle stays dead even if its device is plugged in
    // again. The signal wakes a reader that is already waiting.
    void disconnect() {
        std::lock_guard lock(mutex);
        disconnected = true;
        ready.signal();
    }

    // Points into the device's interface list. The owning EmulatedFile also holds the device,
    // which keeps the pointer valid after an unplug.
    const platform::HidCollectionInfo* info;
    const int interfaceNumber;
    std::mutex mutex;
    std::deque<std::vector<uint8_t>> queue;
    platform::WaitEvent ready;
    bool disconnected = false;
};

class EmulatedFile final : public platform::HidFile {
public:
    EmulatedFile(std::weak_ptr<EmulatedBackend> backend, std::shared_ptr<EmulatedDevice> device,
                 std::shared_ptr<EmulatedFileState> state, std::string path, int node,
                 int collection, bool writer, bool exclusive)
        : backend_(std::move(backend)),
          path_(std::move(path)),
          device_(std::move(device)),
          state_(std::move(state)),
          node_(node),
          collection_(collection),
          writer_(writer),
          exclusive_(exclusive) {}

    // Gives back the writer and exclusive claims that open recorded. When the backend is already
    // gone there is nothing to give back.
    ~EmulatedFile() override {
        if (auto backend = backend_.lock()) {
            backend->releaseShare(node_, device_.get(), writer_, exclusive_);
        }
    }

    const platform::HidAttributes& attributes() const override { return device_->attributes(); }
    const platform::HidCollectionInfo& collection() const override { return *state_->info; }

    // Loops between checking the queue and waiting on the event, because a wake-up does not prove
    // that a report is still there: another reader of the handle may have taken it. Each call
    // returns at most one report.
    IoStatus read(std::span<uint8_t> buffer, size_t& transferred, uint32_t timeoutMs,
                  platform::WaitEvent* abort) override {
        using Clock = std::chrono::steady_clock;
        transferred = 0;
        const bool infinite = timeoutMs == platform::kInfiniteTimeout;
        // The infinite value is kept out of the sum; the deadline is then unused.
        const auto deadline = Clock::now() + std::chrono::milliseconds(infinite ? 0 : timeoutMs);
        for (;;) {
            {
                std::lock_guard lock(state_->mutex);
                // Checked before the queue, so reports still waiting at an unplug are not handed
                // out.
                if (state_->disconnected) {
                    return IoStatus::Disconnected;
                }
                if (!state_->queue.empty()) {
                    const auto& report = state_->queue.front();
                    // A report longer than the buffer is cut and its tail lost, since the whole
                    // entry is popped: 64 bytes read into 16 yield 16, and the other 48 are gone.
                    transferred = std::min(report.size(), buffer.size());
                    std::copy_n(report.begin(), transferred, buffer.begin());
                    state_->queue.pop_front();
                    return IoStatus::Ok;
                }
                // Cleared under the lock, so a report pushed after this wakes the poll.
                state_->ready.reset();
            }
            uint32_t wait = platform::kInfiniteTimeout;
            if (!infinite) {
                // Rounded up, so 0.3 ms left waits 1 ms instead of spinning with zero timeouts.
                // Once the deadline has passed the wait is 0, which still looks at the event once.
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
                wait = left > 0 ? static_cast<uint32_t>(left) : 0;
            }
            // Anything but Ok, such as an abort or an expired wait, ends the read with transferred
            // still 0.
            const IoStatus status = platform::waitForFd(state_->ready.fd(), POLLIN, abort, wait);
            if (status != IoStatus::Ok) {
                return status;
            }
        }
    }

    // Ignores the timeout and the abort event: delivery is a direct call that returns when the
    // device's handler does. An immediate answer is therefore already queued when this returns.
    // The count is the whole report or 0, never a part.
    IoStatus write(std::span<const uint8_t> report, size_t& transferred, uint32_t,
                   platform::WaitEvent*) override {
        transferred = 0;
        const IoStatus status = deliver(report, false);
        if (status == IoStatus::Ok) {
            transferred = report.size();
        }
        return status;
    }

    bool setOutputReport(std::span<const uint8_t> report) override {
        return deliver(report, true) == IoStatus::Ok;
    }

private:
    // Common path of both host directions of sending; controlPipe only tells the device which one
    // was used. Ok means the device was handed the report, not that its handler acted on it.
    IoStatus deliver(std::span<const uint8_t> report, bool controlPipe) {
        {
            // The lock ends with this block. The handler may answer at once, and that answer is
            // pushed into this same state, which would deadlock if the mutex were still held.
            std::lock_guard lock(state_->mutex);
            if (state_->disconnected) {
                return IoStatus::Disconnected;
            }
        }
        // A real stack refuses reports that do not match the collection's layout; a
        // report the device's endpoint takes beyond its descriptor goes through as written.
        const auto& info = *state_->info;
        // The first byte must be an output id of this very collection and the length must match
        // exactly; short reports are not padded.
        const bool declared = !report.empty() &&
                              info.ownsReport(HidReportType::Output, report[0]) &&
                              report.size() == info.caps().outputReportByteLength;
        if (!declared && !takesUndeclared(report)) {
            return IoStatus::Error;
        }
        if (auto backend = backend_.lock()) {
            // The sink sees the host's report before the device does, so a request is logged ahead
            // of the answer it triggers.
            if (auto sink = backend->reportSink()) {
                (*sink)('>', path_, report);
            }
        }
        EmulatedDevice::OutputReport out;
        out.interfaceNumber = state_->interfaceNumber;
        out.collection = collection_;
        out.bytes = report;
        out.controlPipe = controlPipe;
        device_->deliverOutput(out);
        return IoStatus::Ok;
    }

    // Matches one extra id and length per interface, whichever collection the handle was opened
    // on. Id 0 means none is set, so a report starting with 0 is never taken here.
    bool takesUndeclared(std::span<const uint8_t> report) const {
        const EmulatedInterface* iface = device_->findInterface(state_->interfaceNumber);
        return iface && !report.empty() && iface->undeclaredOutput.id != 0 &&
               report[0] == iface->undeclaredOutput.id &&
               report.size() == iface->undeclaredOutput.length;
    }

    // Weak, so an open handle does not keep the backend alive.
    std::weak_ptr<EmulatedBackend> backend_;
    std::string path_;
    std::shared_ptr<EmulatedDevice> device_;
    std::shared_ptr<EmulatedFileState> state_;
    int node_;
    int collection_;
    bool writer_;
    bool exclusive_;
};

// Devices hold a raw pointer to this backend. Unplugging them all clears it before the memory goes
// away.
EmulatedBackend::~EmulatedBackend() {
    unplugAll();
}

// Plugging a device that is already listed changes nothing, so its nodes and open handles stay as
// they are.
void EmulatedBackend::plug(const std::shared_ptr<EmulatedDevice>& device) {
    if (!device) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        for (const auto& entry : nodes_) {
            if (entry.device == device) {
                return;
            }
        }
        for (size_t i = 0; i < device->interfaces().size(); ++i) {
            // Relies on nodes_ being sorted: the candidate rises past each equal entry and stops
            // at the first gap. With nodes 0, 1 and 3 taken, the first interface gets 2 and the
            // next one 4.
            int node = 0;
            for (const auto& entry : nodes_) {
                if (entry.node == node) {
                    ++node;
                } else if (entry.node > node) {
                    break;
                }
            }
            PluggedInterface entry;
            entry.node = node;
            entry.device = device;
            entry.interfaceIndex = i;
            // Inserting at the sorted position keeps the order that the search above and the
            // enumeration depend on.
            const auto at =
                std::lower_bound(nodes_.begin(), nodes_.end(), node,
                                 [](const PluggedInterface& e, int n) { return e.node < n; });
            nodes_.insert(at, std::move(entry));
        }
    }
    // Taken only after the node mutex is released, because sendInputReport locks the two in the
    // opposite order.
    std::lock_guard lock(device->backendMutex_);
    device->backend_ = this;
}

// Works in three steps with no two locks held together: detach the device, remove its nodes while
// collecting live handle states, then disconnect those states. A device that is not plugged in
// here passes through without effect.
void EmulatedBackend::unplug(const std::shared_ptr<EmulatedDevice>& device) {
    if (!device) {
        return;
    }
    {
        // Detach first: the device side never takes our lock while we hold its lock.
        std::lock_guard lock(device->backendMutex_);
        if (device->backend_ == this) {
            device->backend_ = nullptr;
        }
    }
    // Strong references keep the states alive after the node entries, which hold only weak ones,
    // are erased.
    std::vector<std::shared_ptr<EmulatedFileState>> orphans;
    {
        std::lock_guard lock(mutex_);
        for (auto it = nodes_.begin(); it != nodes_.end();) {
            if (it->device == device) {
                for (auto& weak : it->files) {
                    if (auto state = weak.lock()) {
                        orphans.push_back(std::move(state));
                    }
                }
                it = nodes_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& state : orphans) {
        state->disconnect();
    }
}

void EmulatedBackend::unplugAll() {
    // Iterates over a snapshot, since unplug takes the mutex itself and erases from nodes_.
    for (const auto& device : pluggedDevices()) {
        unplug(device);
    }
}

std::vector<std::shared_ptr<EmulatedDevice>> EmulatedBackend::pluggedDevices() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<EmulatedDevice>> devices;
    for (const auto& entry : nodes_) {
        if (std::find(devices.begin(), devices.end(), entry.device) == devices.end()) {
            devices.push_back(entry.device);
        }
    }
    return devices;
}

// The caller must hold mutex_. The result has one path per collection in descriptor order, and
// both open and deliverInput use the position as the collection index. Collections are numbered
// from 1, but a lone one gets 0: two collections give 1 and 2, one gives 0.
std::vector<std::string> EmulatedBackend::pathsLocked(const PluggedInterface& entry) const {
    std::vector<std::string> paths;
    const auto& iface = entry.device->interfaces()[entry.interfaceIndex];
    const std::string node = kNodePrefix + std::to_string(entry.node);
    const size_t count = iface.descriptor.collections.size();
    for (size_t c = 0; c < count; ++c) {
        paths.push_back(platform::formatHidPath(node, entry.device->attributes().vendorId,
                                                entry.device->attributes().productId, iface.number,
                                                count > 1 ? static_cast<int>(c + 1) : 0));
    }
    return paths;
}

std::vector<std::string> EmulatedBackend::pathsOf(const EmulatedDevice& device) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> paths;
    for (const auto& entry : nodes_) {
        if (entry.device.get() == &device) {
            for (auto& p : pathsLocked(entry)) {
                paths.push_back(std::move(p));
            }
        }
    }
    return paths;
}

bool EmulatedBackend::enumerate(std::vector<std::string>& paths) {
    std::lock_guard lock(mutex_);
    paths.clear();
    for (const auto& entry : nodes_) {
        for (auto& p : pathsLocked(entry)) {
            paths.push_back(std::move(p));
        }
    }
    return true;
}

// The caller must hold mutex_ and drop the pointer before releasing it, as plug and unplug move or
// erase entries.
EmulatedBackend::PluggedInterface* EmulatedBackend::findNode(int node) {
    for (auto& entry : nodes_) {
        if (entry.node == node) {
            return &entry;
        }
    }
    return nullptr;
}

namespace {

// "/emulated/hidraw12" -> 12, -1 for anything else.
int parseNode(std::string_view node) {
    const std::string_view prefix = EmulatedBackend::kNodePrefix;
    // Requires one to six digits, so the number stays at or below 999999 and cannot overflow an
    // int. The -1 matches no entry because nodes start at 0.
    if (node.substr(0, prefix.size()) != prefix || node.size() == prefix.size() ||
        node.size() > prefix.size() + 6) {
        return -1;
    }
    int number = 0;
    for (char c : node.substr(prefix.size())) {
        if (c < '0' || c > '9') {
            return -1;
        }
        number = number * 10 + (c - '0');
    }
    return number;
}

}  // namespace

void EmulatedBackend::setAccessDenied(uint16_t vendorId, uint16_t productId, bool denied) {
    std::lock_guard lock(mutex_);
    if (denied) {
        denied_.insert({vendorId, productId});
    } else {
        denied_.erase({vendorId, productId});
    }
}

std::shared_ptr<platform::HidFile> EmulatedBackend::open(const std::string& path,
                                                         const platform::HidOpenMode& mode,
                                                         platform::HidOpenError* error) {
    auto fail = [error](HidOpenError e) {
        if (error) {
            *error = e;
        }
        return nullptr;
    };
    if (error) {
        *error = HidOpenError::None;
    }
    std::lock_guard lock(mutex_);
    ++openCounts_[path];
    const auto parts = platform::parseHidPath(path);
    PluggedInterface* entry = findNode(parseNode(parts.node));
    if (!entry) {
        return fail(HidOpenError::NotFound);
    }
    if (denied_.count(
            {static_cast<uint16_t>(parts.vendorId), static_cast<uint16_t>(parts.productId)}) != 0) {
        return fail(HidOpenError::AccessDenied);
    }
    // The path must name this node exactly, as the enumeration gave it.
    const auto paths = pathsLocked(*entry);
    const auto at = std::find(paths.begin(), paths.end(), path);
    if (at == paths.end()) {
        return fail(HidOpenError::NotFound);
    }
    const auto collection = static_cast<size_t>(at - paths.begin());
    const auto& iface = entry->device->interfaces()[entry->interfaceIndex];

    // Share rules of an exclusive opener: no other writer at the same time.
    if ((mode.exclusive && entry->writers > 0) || (entry->exclusive && mode.write)) {
        return fail(HidOpenError::SharingViolation);
    }
    if (mode.exclusive) {
        entry->exclusive = true;
    }
    if (mode.write) {
        ++entry->writers;
    }
    auto state = std::make_shared<EmulatedFileState>(&iface.descriptor.collections[collection],
                                                     iface.number);
    std::erase_if(entry->files, [](const auto& weak) { return weak.expired(); });
    entry->files.push_back(state);
    return std::make_shared<EmulatedFile>(weak_from_this(), entry->device, std::move(state), path,
                                          entry->node, static_cast<int>(collection + 1), mode.write,
                                          mode.exclusive);
}

void EmulatedBackend::releaseShare(int node, const EmulatedDevice* device, bool writer,
                                   bool exclusive) {
    std::lock_guard lock(mutex_);
    // After an unplug the node number may belong to another device, whose counts must not be
    // touched by an old handle.
    if (auto* entry = findNode(node); entry && entry->device.get() == device) {
        if (writer && entry->writers > 0) {
            --entry->writers;
        }
        if (exclusive) {
            entry->exclusive = false;
        }
    }
}

bool EmulatedBackend::isPresent(const std::string& path) {
    std::lock_guard lock(mutex_);
    PluggedInterface* entry = findNode(parseNode(platform::parseHidPath(path).node));
    if (!entry) {
        return false;
    }
    const auto paths = pathsLocked(*entry);
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

int EmulatedBackend::openCount(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto it = openCounts_.find(path);
    return it == openCounts_.end() ? 0 : it->second;
}

void EmulatedBackend::resetOpenCounts() {
    std::lock_guard lock(mutex_);
    openCounts_.clear();
}

// Called by sendInputReport with the device's backend lock held. The result says whether a
// collection of the interface owns the id, not whether anybody was listening: with no open handle
// it can still be true.
bool EmulatedBackend::deliverInput(const EmulatedDevice& device, int interfaceNumber,
                                   std::span<const uint8_t> report) {
    if (report.empty()) {
        return false;
    }
    std::vector<std::shared_ptr<EmulatedFileState>> targets;
    bool owned = false;
    const auto sink = reportSink();
    std::string path;
    {
        std::lock_guard lock(mutex_);
        for (auto& entry : nodes_) {
            if (entry.device.get() != &device) {
                continue;
            }
            const auto& iface = entry.device->interfaces()[entry.interfaceIndex];
            if (iface.number != interfaceNumber) {
                continue;
            }
            const auto& collections = iface.descriptor.collections;
            for (size_t c = 0; c < collections.size(); ++c) {
                // Only the first owning collection supplies the path for the sink, so a report is
                // logged once however many handles receive it.
                if (!owned && collections[c].ownsReport(HidReportType::Input, report[0])) {
                    owned = true;
                    if (sink) {
                        path = pathsLocked(entry)[c];
                    }
                }
            }
            for (auto& weak : entry.files) {
                auto state = weak.lock();
                // Each handle is matched by its own collection, so handles on a sibling collection
                // of the same interface do not see the report.
                if (state && state->info->ownsReport(HidReportType::Input, report[0])) {
                    targets.push_back(std::move(state));
                }
            }
        }
    }
    // Runs outside the node mutex but still under the sending device's backend lock, so a sink
    // must not call plugged, sendInputReport or unplug for that device.
    if (sink && owned) {
        (*sink)('<', path, report);
    }
    for (auto& state : targets) {
        state->push(report);
    }
    return owned;
}

void EmulatedBackend::setReportSink(ReportSink sink) {
    // An empty function becomes a null pointer, so callers need to test only the pointer.
    auto shared = sink ? std::make_shared<const ReportSink>(std::move(sink)) : nullptr;
    std::lock_guard lock(sinkMutex_);
    sink_ = std::move(shared);
}

// Returns a shared reference, so a sink that is replaced during a call lives until that call ends.
std::shared_ptr<const EmulatedBackend::ReportSink> EmulatedBackend::reportSink() const {
    std::lock_guard lock(sinkMutex_);
    return sink_;
}

}  // namespace halvex::emulator
