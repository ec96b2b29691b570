/*
 * Simulates the surroundings of the audio code as shared state behind mutexes, which a test
 * changes while worker threads use it. Sources keep no audio of their own: they take pieces from
 * their FakeServer's queue, and a test wakes a source blocked in wait() by pushing, failing or
 * announcing. QueueDelivery passes tasks to its own thread and blocks the caller until the task is
 * done or dropped. The recorders append under a lock and hand out copies, so a test can look while
 * notices still arrive.
 */
#include "audio/audio_fakes.h"

#include <algorithm>
#include <cstring>

namespace halvex::audio::fakes {

// One connection to the fake server.
class FakeSource final : public platform::LoopbackSource {
public:
    explicit FakeSource(FakeServer& server) : server_(server) {}

    bool connect(std::string& error) override {
        std::lock_guard lock(server_.mutex_);
        // Counted before the reachability check, so refused attempts show up in connects() too.
        ++server_.connects_;
        if (!server_.reachable_) {
            error = "connection refused";
            return false;
        }
        return true;
    }
    bool defaultOutput(platform::OutputDevice& output, std::string& error) override {
        std::lock_guard lock(server_.mutex_);
        ++server_.nameQueries_;
        if (!server_.reachable_) {
            error = "connection lost";
            return false;
        }
        output = {server_.default_, server_.default_ + ".monitor", server_.rate_,
                  server_.channels_};
        return true;
    }
    bool open(const platform::OutputDevice& output, size_t, std::string& error) override {
        std::lock_guard lock(server_.mutex_);
        if (!server_.reachable_) {
            error = "connection lost";
            return false;
        }
        server_.opened_.push_back(output.monitor);
        return true;
    }
    Event wait() override {
        std::unique_lock lock(server_.mutex_);
        // Reasons are reported in a fixed order: interruption, failure, change of output, then
        // data. Pending pieces stay queued while an earlier reason is handled.
        server_.changed_.wait(lock, [this] {
            return interrupted_ || server_.failing_ || server_.announced_ ||
                   !server_.chunks_.empty();
        });
        // This flag is not cleared, so once interrupted, a source returns at once from later waits
        // as well.
        if (interrupted_) {
            return Event::Interrupted;
        }
        if (server_.failing_) {
            // A failure is reported once. The flag belongs to the server, so clearing it lets the
            // next source start without failing.
            server_.failing_ = false;
            return Event::Failed;
        }
        if (server_.announced_) {
            server_.announced_ = false;
            return Event::OutputChanged;
        }
        return Event::Data;
    }
    size_t read(std::span<uint8_t> out) override {
        std::lock_guard lock(server_.mutex_);
        if (server_.chunks_.empty() || out.empty()) {
            return 0;
        }
        auto& front = server_.chunks_.front();
        const size_t n = std::min(out.size(), front.size());
        std::memcpy(out.data(), front.data(), n);
        // What did not fit stays at the front: a piece of 1920 bytes read into 960 leaves 960 for
        // the next read.
        front.erase(front.begin(), front.begin() + static_cast<ptrdiff_t>(n));
        if (front.empty()) {
            server_.chunks_.pop_front();
        }
        return n;
    }
    void interrupt() override {
        {
            // Setting the flag under the lock keeps a waiter from missing it between its check and
            // its sleep.
            std::lock_guard lock(server_.mutex_);
            interrupted_ = true;
        }
        server_.changed_.notify_all();
    }

private:
    FakeServer& server_;
    bool interrupted_ = false;  // under the server's mutex
};

platform::LoopbackFactory FakeServer::factory() {
    return [this] { return std::make_unique<FakeSource>(*this); };
}

void FakeServer::setReachable(bool on) {
    std::lock_guard lock(mutex_);
    // Nobody is woken here: the change shows at the next connect, query or open. A source already
    // waiting needs failStream() to notice.
    reachable_ = on;
}

void FakeServer::setDefault(const std::string& name, uint32_t rate, uint16_t channels) {
    std::lock_guard lock(mutex_);
    default_ = name;
    rate_ = rate;
    channels_ = channels;
}

void FakeServer::push(std::vector<uint8_t> bytes) {
    {
        std::lock_guard lock(mutex_);
        chunks_.push_back(std::move(bytes));
    }
    changed_.notify_all();
}

void FakeServer::pushPackets(int count, uint8_t value, size_t bytes) {
    {
        std::lock_guard lock(mutex_);
        for (int i = 0; i < count; ++i) {
            chunks_.emplace_back(bytes, value);
        }
    }
    changed_.notify_all();
}

void FakeServer::failStream() {
    {
        std::lock_guard lock(mutex_);
        failing_ = true;
    }
    changed_.notify_all();
}

void FakeServer::announceChange() {
    {
        std::lock_guard lock(mutex_);
        announced_ = true;
    }
    changed_.notify_all();
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the clock, so it gets one more chance after the last sleep.
    // It runs without any lock held here and may take its own.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

int FakeServer::connects() const {
    std::lock_guard lock(mutex_);
    return connects_;
}

int FakeServer::nameQueries() const {
    std::lock_guard lock(mutex_);
    return nameQueries_;
}

std::vector<std::string> FakeServer::openedMonitors() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

bool FakeServer::drained() const {
    std::lock_guard lock(mutex_);
    return chunks_.empty();
}

std::vector<std::string> RecordingListener::notices() const {
    std::lock_guard lock(mutex_);
    return notices_;
}

size_t RecordingListener::count(const std::string& prefix) const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(
        std::count_if(notices_.begin(), notices_.end(),
                      [&](const std::string& n) { return n.rfind(prefix, 0) == 0; }));
}

void RecordingListener::clear() {
    std::lock_guard lock(mutex_);
    notices_.clear();
}

void RecordingListener::add(std::string text) {
    std::lock_guard lock(mutex_);
    notices_.push_back(std::move(text));
}

// Owned jointly by the waiting caller and the queue, so it outlives whichever lets go first. The
// flags are guarded by the queue's mutex.
struct QueueDelivery::Item {
    std::function<void()> task;
    bool started = false;
    bool done = false;
    bool abandoned = false;
};

QueueDelivery::QueueDelivery() : thread_([this](std::stop_token stop) { serve(stop); }) {}

QueueDelivery::~QueueDelivery() {
    // The serving thread leaves without running what is still queued. It is joined when thread_ is
    // destroyed, which comes first among the members as it is declared last.
    thread_.request_stop();
    changed_.notify_all();
}

bool QueueDelivery::deliver(const std::function<void()>& notice, std::stop_token stop) {
    auto item = std::make_shared<Item>();
    item->task = notice;
    std::unique_lock lock(mutex_);
    items_.push_back(item);
    // Callers and the serving thread wait on the same variable, so waking just one could wake the
    // wrong one.
    changed_.notify_all();
    changed_.wait(lock, stop, [&] { return item->done; });
    if (item->done) {
        return true;
    }
    if (!item->started) {
        // The item stays in the queue, and serve() discards it when it gets there.
        item->abandoned = true;
        return false;
    }
    // A started task may use objects of the caller, so this wait ignores the stop request and
    // lasts until the task ends. The result is false even though the task ran.
    changed_.wait(lock, [&] { return item->done; });
    return false;
}

void QueueDelivery::hold(bool on) {
    {
        std::lock_guard lock(mutex_);
        held_ = on;
    }
    changed_.notify_all();
}

void QueueDelivery::run(const std::function<void()>& task) {
    // This source never asks for a stop, so run() blocks until the task is done, also while the
    // queue is held. Called from a task on the queue itself, it would wait forever.
    std::stop_source never;
    deliver(task, never.get_token());
}

void QueueDelivery::serve(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, stop, [this] { return !held_ && !items_.empty(); });
        if (stop.stop_requested()) {
            return;
        }
        auto item = items_.front();
        items_.pop_front();
        if (item->abandoned) {
            continue;
        }
        // From here on deliver() can no longer drop the item, because the flag is set before the
        // lock is released.
        item->started = true;
        lock.unlock();
        item->task();
        lock.lock();
        item->done = true;
        changed_.notify_all();
    }
}

bool FakeGrabber::open(std::string& error) {
    std::lock_guard lock(shared_->mutex);
    if (shared_->openFails) {
        error = "no X11 display (DISPLAY is not set)";
        return false;
    }
    return true;
}

platform::MonitorRect FakeGrabber::primaryMonitor() {
    std::lock_guard lock(shared_->mutex);
    return {0, 0, shared_->width, shared_->height};
}

bool FakeGrabber::grab(int x, int y, int, int) {
    std::chrono::milliseconds pause{0};
    {
        std::lock_guard lock(shared_->mutex);
        // Failed grabs count too, and the count rises before the pause.
        ++shared_->grabs;
        pause = shared_->grabTime;
        if (shared_->grabFails) {
            return false;
        }
    }
    // Sleeping outside the lock lets a test read the counters during a slow grab.
    std::this_thread::sleep_for(pause);
    x_ = x;
    y_ = y;
    return true;
}

uint32_t FakeGrabber::pixel(int x, int y) const {
    std::lock_guard lock(shared_->mutex);
    ++shared_->pixelsRead;
    // Coordinates are relative to the last grab: after a grab at (10, 20), pixel (5, 7) asks for
    // (15, 27). The function runs under the mutex and must not lock it again.
    return shared_->colour(x_ + x, y_ + y);
}

void RecordingTarget::onSpectrum(const Spectrum& s) {
    std::lock_guard lock(mutex_);
    spectra_.push_back(s);
}

void RecordingTarget::onScreenColour(const ScreenColour& values) {
    std::lock_guard lock(mutex_);
    colours_.push_back(values);
}

void RecordingTarget::onCaptureNotice(int notice) {
    std::lock_guard lock(mutex_);
    notices_.push_back(notice);
}

std::vector<Spectrum> RecordingTarget::spectra() const {
    std::lock_guard lock(mutex_);
    return spectra_;
}

std::vector<ScreenColour> RecordingTarget::colours() const {
    std::lock_guard lock(mutex_);
    return colours_;
}

std::vector<int> RecordingTarget::notices() const {
    std::lock_guard lock(mutex_);
    return notices_;
}

size_t RecordingTarget::spectrumCount() const {
    std::lock_guard lock(mutex_);
    return spectra_.size();
}

}  // namespace halvex::audio::fakes
