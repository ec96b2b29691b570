#include "audio/capture_link.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>

#include "platform/trace.h"

namespace halvex::audio {

namespace {

using Clock = std::chrono::steady_clock;

void note(const std::string& text) {
    trace::line(trace::Category::Audio, text);
}

bool sameName(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

bool allZero(const std::vector<uint8_t>& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

// Sleeps `delay` unless stopped first; false when stopped.
bool pause(std::chrono::milliseconds delay, std::stop_token stop) {
    if (delay.count() <= 0) {
        return !stop.stop_requested();
    }
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    // The condition stays false and nobody notifies, so only the timeout or a stop request ends
    // the wait.
    wake.wait_for(lock, stop, delay, [] { return false; });
    return !stop.stop_requested();
}

}  // namespace

CaptureLink::CaptureLink(platform::LoopbackFactory factory, NoticeDelivery& delivery,
                         CaptureTiming timing)
    : factory_(std::move(factory)), delivery_(delivery), timing_(timing) {}

CaptureLink::~CaptureLink() {
    Close();
}

bool CaptureLink::Open(IPlaybackCaptureEvent* listener) {
    if (opened_) {
        return true;
    }
    if (!listener || !factory_) {
        return false;
    }
    listener_ = listener;
    opened_ = true;
    return true;
}

bool CaptureLink::Start() {
    if (!opened_) {
        return false;
    }
    if (hasThread()) {
        return true;
    }
    // A thread that was asked to stop or gave up is on its way out; wait for it.
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
    {
        // Reset before the thread exists, or the wait below could take the result of an earlier
        // start for this one.
        std::lock_guard lock(mutex_);
        startState_ = StartState::Pending;
    }
    // Set before the launch: run clears it at its end, and a thread that failed at once could
    // otherwise be marked alive afterwards.
    alive_.store(true);
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
    owned_ = true;
    std::unique_lock lock(mutex_);
    started_.wait(lock, [this] { return startState_ != StartState::Pending; });
    if (startState_ == StartState::Failed) {
        lock.unlock();
        // This clears opened_, so another try needs Open first; the ended thread is joined by
        // Close or by that later Start.
        Stop();
        return false;
    }
    return true;
}

void CaptureLink::Stop() {
    if (opened_ && thread_.joinable()) {
        thread_.request_stop();
        owned_ = false;
    }
    opened_ = false;
}

void CaptureLink::Close() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
    owned_ = false;
    opened_ = false;
    listener_ = nullptr;
}

std::string CaptureLink::outputName() const {
    std::lock_guard lock(mutex_);
    return output_;
}

std::string CaptureLink::lastError() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void CaptureLink::setError(const std::string& text) {
    note(text);
    std::lock_guard lock(mutex_);
    error_ = text;
}

void CaptureLink::signalStart(StartState state) {
    {
        std::lock_guard lock(mutex_);
        // Only the first outcome counts; later sessions get here too, when the start has long been
        // decided.
        if (startState_ != StartState::Pending) {
            return;
        }
        startState_ = state;
    }
    started_.notify_all();
}

bool CaptureLink::notify(const std::function<void()>& notice, std::stop_token stop) {
    return delivery_.deliver(notice, stop);
}

bool CaptureLink::sameOutput(platform::LoopbackSource& source, const std::string& name) {
    platform::OutputDevice now;
    std::string error;
    if (!source.defaultOutput(now, error)) {
        note("default output unreadable: " + error);
        // An unreadable default output counts as changed, so the session ends and run connects
        // afresh.
        return false;
    }
    return sameName(now.name, name);
}

void CaptureLink::run(std::stop_token stop) {
    int failures = 0;
    bool first = true;
    for (;;) {
        std::chrono::milliseconds captured{0};
        const SessionEnd end = session(stop, first, captured);
        first = false;
        if (end == SessionEnd::NotStarted || end == SessionEnd::Stopped || stop.stop_requested()) {
            break;
        }
        // Checked before a new failure is counted: a session that captured long enough ends the
        // old series, so a failure at its end is number 1 again.
        if (captured >= timing_.healthy) {
            failures = 0;
        }
        std::chrono::milliseconds delay{0};
        if (end == SessionEnd::Failed) {
            if (++failures >= timing_.maxFailures) {
                setError(lastError() + " (given up after " + std::to_string(failures) +
                         " failures in a row)");
                break;
            }
            // The delay doubles with each failure in a row: firstRetry times 1, 2, 4 and so on.
            // Capping the shift at 16 holds the factor to 65536. A changed output leaves the delay
            // at zero and reconnects at once.
            delay = timing_.firstRetry * (1 << std::min(failures - 1, 16));
        }
        if (!pause(delay, stop)) {
            break;
        }
    }
    alive_.store(false);
}

CaptureLink::SessionEnd CaptureLink::session(std::stop_token stop, bool first,
                                             std::chrono::milliseconds& captured) {
    IPlaybackCaptureEvent* listener = listener_;
    std::unique_ptr<platform::LoopbackSource> source = factory_();
    if (!source) {
        setError("no capture: no loopback source");
        signalStart(StartState::Failed);
        return SessionEnd::NotStarted;
    }
    // Ends a wait of the source when the thread is asked to stop; gone before the source.
    std::optional<std::stop_callback<std::function<void()>>> interrupt;
    interrupt.emplace(stop, [&source] { source->interrupt(); });

    std::string error;
    platform::OutputDevice output;
    if (!source->connect(error) || !source->defaultOutput(output, error)) {
        setError("no capture: " + error);
        // A server that is not up yet (the program started before it at login) is tried
        // again like one that went away; Start does not wait for the retries.
        if (first && !timing_.retryFirst) {
            signalStart(StartState::Failed);
            return SessionEnd::NotStarted;
        }
        if (first) {
            signalStart(StartState::Retrying);
        }
        if (stop.stop_requested()) {
            return SessionEnd::Stopped;
        }
        notify([listener] { listener->onError(); }, stop);
        return SessionEnd::Failed;
    }
    signalStart(StartState::Started);

    WaveFormat format;
    format.channels = output.channels;
    format.samplesPerSec = output.rate;
    format.blockAlign = static_cast<uint16_t>(2 * output.channels);
    format.avgBytesPerSec = format.blockAlign * output.rate;
    notify([listener, &format] { listener->onFormat(format); }, stop);

    // One packet per period, in whole frames.
    const size_t frames = std::max<size_t>(1, output.rate * timing_.period.count() / 1000);
    packet_.assign(frames * format.blockAlign, 0);
    if (!source->open(output, packet_.size(), error)) {
        setError("capture of " + output.monitor + " failed: " + error);
        if (stop.stop_requested()) {
            return SessionEnd::Stopped;
        }
        notify([listener] { listener->onError(); }, stop);
        return SessionEnd::Failed;
    }
    {
        std::lock_guard lock(mutex_);
        output_ = output.name;
    }
    sessions_.fetch_add(1);
    note("capturing " + output.monitor + ": " + std::to_string(output.channels) + " channels, " +
         std::to_string(output.rate) + " Hz");
    const int periodMs = timerPeriodMs(int64_t{timing_.period.count()} * 10000);
    notify([listener, periodMs] { listener->onStarted(periodMs); }, stop);
    const auto since = Clock::now();

    SessionEnd end = SessionEnd::Stopped;
    size_t filled = 0;
    bool running = true;
    while (running) {
        switch (source->wait()) {
            case platform::LoopbackSource::Event::Interrupted:
                end = SessionEnd::Stopped;
                running = false;
                break;
            case platform::LoopbackSource::Event::Failed:
                setError("capture of " + output.monitor + " failed: the sound server or the " +
                         "output went away");
                end = SessionEnd::Failed;
                running = false;
                break;
            case platform::LoopbackSource::Event::OutputChanged:
                if (!sameOutput(*source, output.name)) {
                    end = SessionEnd::OutputChanged;
                    running = false;
                }
                break;
            case platform::LoopbackSource::Event::Data:
                while (running) {
                    const size_t n = source->read(std::span<uint8_t>(packet_).subspan(filled));
                    if (n == 0) {
                        break;
                    }
                    filled += n;
                    if (filled < packet_.size()) {
                        continue;
                    }
                    filled = 0;
                    if (!allZero(packet_)) {
                        const uint8_t* bytes = packet_.data();
                        const size_t count = packet_.size();
                        if (!notify([listener, bytes, count] { listener->onData(bytes, count); },
                                    stop)) {
                            end = SessionEnd::Stopped;
                            running = false;
                        }
                        continue;
                    }
                    // Silence: an empty poll.
                    if (emptyPolls_++ > kEmptyPollsPerCheck - 2) {
                        emptyPolls_ = 0;
                        if (!sameOutput(*source, output.name)) {
                            end = SessionEnd::OutputChanged;
                            running = false;
                        }
                    }
                }
                break;
        }
    }
    captured = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since);
    interrupt.reset();
    source.reset();  // the stream ends before the listener hears that it stopped
    if (end == SessionEnd::OutputChanged) {
        note("the default output changed");
    }
    notify([listener] { listener->onStopped(); }, stop);
    if (end != SessionEnd::Stopped) {
        notify([listener] { listener->onError(); }, stop);
    }
    return end;
}

}  // namespace halvex::audio
