// The loopback source over the PulseAudio client library. The capture thread runs the
// library's plain main loop itself; the loop's poll also watches an event of our own, so
// that interrupt() ends a wait from another thread at once.
#include <poll.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/loopback_source.h"
#include "platform/wait_event.h"

namespace halvex::platform {

namespace {

using Clock = std::chrono::steady_clock;
// A local server answers in milliseconds; a remote one that does not is given up on.
constexpr std::chrono::seconds kReplyTimeout{2};
// Packets the server keeps for us while we are busy; older ones are dropped.
constexpr size_t kQueuedPackets = 8;

// Apart from interrupt(), the methods belong to the one thread that runs the loop. The library
// calls the static callbacks from inside pa_mainloop_iterate; they only store answers or set
// flags, which runUntil() and wait() look at between iterations. The order of use is connect(),
// defaultOutput(), open(), then wait() and read() in turn.
class PulseLoopbackSource final : public LoopbackSource {
public:
    // Up to 16 entries, ours included, poll() rebuilds its list without allocating.
    PulseLoopbackSource() { fds_.reserve(16); }
    ~PulseLoopbackSource() override;

    bool connect(std::string& error) override;
    bool defaultOutput(OutputDevice& output, std::string& error) override;
    bool open(const OutputDevice& output, size_t packetBytes, std::string& error) override;
    Event wait() override;
    size_t read(std::span<uint8_t> out) override;
    void interrupt() override;

private:
    static int poll(pollfd* ufds, unsigned long nfds, int timeout, void* self);
    static void contextState(pa_context* context, void* self);
    static void streamState(pa_stream* stream, void* self);
    static void subscribed(pa_context* context, pa_subscription_event_type_t type, uint32_t index,
                           void* self);
    static void serverInfo(pa_context* context, const pa_server_info* info, void* self);
    static void sinkInfo(pa_context* context, const pa_sink_info* info, int eol, void* self);

    // Runs the loop until `done` says so; false with `error` on failure, interruption or
    // time-out.
    template <typename Done>
    bool runUntil(Done done, std::string& error);
    bool runOperation(pa_operation* op, std::string& error);
    std::string lastError() const;

    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    WaitEvent interruptEvent_;
    // Set from another thread, hence atomic. It is not reset, so an interrupted source stays
    // interrupted.
    std::atomic<bool> interrupted_{false};
    // Stays set once a callback or a library call has reported a failure; wait() then keeps
    // answering Failed.
    bool failed_ = false;
    // Several changes before the next wait() collapse into one event.
    bool outputChanged_ = false;
    // The maximum means no limit. Only runUntil() sets a real deadline, and poll() obeys it.
    Clock::time_point deadline_ = Clock::time_point::max();
    std::vector<pollfd> fds_;
    // What the queries answered.
    std::string defaultSink_;
    OutputDevice sink_;
    bool sinkFound_ = false;
    // The fragment being read.
    const uint8_t* fragment_ = nullptr;
    size_t fragmentSize_ = 0;
    size_t fragmentOffset_ = 0;
    // True from a successful peek until the matching drop; fragment_ points into the library's
    // memory and is valid only in between.
    bool peeked_ = false;
};

// Also cleans up after a connect() or open() that stopped halfway, hence the null checks. The
// callbacks are removed before disconnecting, as the change to the terminated state would
// otherwise call back into an object being destroyed. The stream goes before its context, and the
// context before the loop whose API it uses.
PulseLoopbackSource::~PulseLoopbackSource() {
    if (stream_) {
        if (peeked_) {
            pa_stream_drop(stream_);
        }
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
    }
    if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_set_subscribe_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    if (loop_) {
        pa_mainloop_free(loop_);
    }
}

// Stands in for the library's own poll call: it waits on a copy of the library's descriptors with
// our event appended, then hands the results back in the library's array.
int PulseLoopbackSource::poll(pollfd* ufds, unsigned long nfds, int timeout, void* self) {
    auto* source = static_cast<PulseLoopbackSource*>(self);
    auto& fds = source->fds_;
    fds.assign(ufds, ufds + nfds);
    fds.push_back({source->interruptEvent_.fd(), POLLIN, 0});
    // The library's time-out is cut to what is left of the deadline. With 1500 ms left, -1 (no
    // limit) becomes 1500 and 100 stays 100; past the deadline it is 0. Rounding up avoids a run
    // of zero waits during the last fraction of a millisecond.
    if (source->deadline_ != Clock::time_point::max()) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(source->deadline_ - Clock::now());
        const int limit = static_cast<int>(std::max<int64_t>(left.count(), 0));
        timeout = timeout < 0 ? limit : std::min(timeout, limit);
    }
    int ready = ::poll(fds.data(), fds.size(), timeout);
    // A signal counts as a wait with nothing ready, so the loop carries on instead of failing.
    if (ready < 0) {
        return errno == EINTR ? 0 : ready;
    }
    for (unsigned long i = 0; i < nfds; ++i) {
        ufds[i].revents = fds[i].revents;
    }
    if (fds.back().revents != 0) {
        --ready;  // ours: the loop has nothing to dispatch for it
    }
    return ready;
}

void PulseLoopbackSource::contextState(pa_context* context, void* self) {
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
        static_cast<PulseLoopbackSource*>(self)->failed_ = true;
    }
}

void PulseLoopbackSource::streamState(pa_stream* stream, void* self) {
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
        static_cast<PulseLoopbackSource*>(self)->failed_ = true;
    }
}

// Any change to the server's record sets the flag, so the default sink may still be the same;
// defaultOutput() tells which it is now.
void PulseLoopbackSource::subscribed(pa_context*, pa_subscription_event_type_t type, uint32_t,
                                     void* self) {
    // The server's record holds the default sink's name.
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SERVER) {
        static_cast<PulseLoopbackSource*>(self)->outputChanged_ = true;
    }
}

// The strings belong to the library and last only for the callback, so they are copied. No name
// becomes an empty string, which defaultOutput() reports as an error.
void PulseLoopbackSource::serverInfo(pa_context*, const pa_server_info* info, void* self) {
    auto* source = static_cast<PulseLoopbackSource*>(self);
    source->defaultSink_ = info && info->default_sink_name ? info->default_sink_name : "";
}

// Comes once with the sink and once more with a nonzero eol and no record, at the end of the list
// or on an error. An unknown sink therefore leaves sinkFound_ false.
void PulseLoopbackSource::sinkInfo(pa_context*, const pa_sink_info* info, int eol, void* self) {
    auto* source = static_cast<PulseLoopbackSource*>(self);
    if (eol != 0 || !info) {
        return;
    }
    source->sink_.name = info->name ? info->name : "";
    source->sink_.monitor = info->monitor_source_name ? info->monitor_source_name : "";
    source->sink_.rate = info->sample_spec.rate;
    source->sink_.channels = info->sample_spec.channels;
    source->sinkFound_ = true;
}

std::string PulseLoopbackSource::lastError() const {
    return context_ ? pa_strerror(pa_context_errno(context_)) : "no connection";
}

// The limit covers the whole call, however many iterations it takes. `done` is asked first, so a
// result that has arrived counts even if an interruption or failure came with it.
template <typename Done>
bool PulseLoopbackSource::runUntil(Done done, std::string& error) {
    deadline_ = Clock::now() + kReplyTimeout;
    bool ok = true;
    while (!done()) {
        if (interrupted_.load()) {
            error = "interrupted";
            ok = false;
            break;
        }
        if (failed_) {
            error = lastError();
            ok = false;
            break;
        }
        if (Clock::now() >= deadline_) {
            error = "the sound server did not answer in time";
            ok = false;
            break;
        }
        // Blocks until something happens, our event fires or the deadline passes; the checks above
        // then find out which.
        if (pa_mainloop_iterate(loop_, 1, nullptr) < 0) {
            failed_ = true;
        }
    }
    // Left in place, an expired deadline would turn each later poll in wait() into a zero wait and
    // keep the thread spinning.
    deadline_ = Clock::time_point::max();
    return ok;
}

// Takes over the reference to `op`. A null `op` means that the request could not be sent. Leaving
// the running state covers cancelled as well as done, so true says only that the operation ended;
// defaultOutput() therefore checks what the callbacks stored.
bool PulseLoopbackSource::runOperation(pa_operation* op, std::string& error) {
    if (!op) {
        error = lastError();
        return false;
    }
    const bool ok =
        runUntil([op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; }, error);
    pa_operation_unref(op);
    return ok;
}

// Waits for the context to be ready before subscribing, as requests need an established
// connection. On failure, what was created stays in the fields for the destructor.
bool PulseLoopbackSource::connect(std::string& error) {
    if (!interruptEvent_.valid()) {
        error = "no event for interrupting the wait";
        return false;
    }
    loop_ = pa_mainloop_new();
    if (!loop_) {
        error = "no main loop";
        return false;
    }
    pa_mainloop_set_poll_func(loop_, &PulseLoopbackSource::poll, this);
    context_ = pa_context_new(pa_mainloop_get_api(loop_), "Halvex");
    if (!context_) {
        error = "no context";
        return false;
    }
    // Installed before connecting so that a failure during the connection attempt reaches failed_.
    pa_context_set_state_callback(context_, &PulseLoopbackSource::contextState, this);
    pa_context_set_subscribe_callback(context_, &PulseLoopbackSource::subscribed, this);
    // Never start a server: a machine without one simply has no capture.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        error = lastError();
        return false;
    }
    if (!runUntil([this] { return pa_context_get_state(context_) == PA_CONTEXT_READY; }, error)) {
        return false;
    }
    return runOperation(
        pa_context_subscribe(context_, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr), error);
}

// Two queries in a row: the server's record gives the default sink's name, and that name gives the
// sink's format and monitor. Earlier answers are cleared before each, so an old one cannot pass
// for new. `output` is written only on success.
bool PulseLoopbackSource::defaultOutput(OutputDevice& output, std::string& error) {
    defaultSink_.clear();
    if (!runOperation(pa_context_get_server_info(context_, &PulseLoopbackSource::serverInfo, this),
                      error)) {
        return false;
    }
    if (defaultSink_.empty()) {
        error = "the sound server has no default output";
        return false;
    }
    sinkFound_ = false;
    sink_ = {};
    if (!runOperation(pa_context_get_sink_info_by_name(context_, defaultSink_.c_str(),
                                                       &PulseLoopbackSource::sinkInfo, this),
                      error)) {
        return false;
    }
    if (!sinkFound_ || sink_.monitor.empty()) {
        error = "the default output \"" + defaultSink_ + "\" has no monitor";
        return false;
    }
    output = sink_;
    return true;
}

bool PulseLoopbackSource::open(const OutputDevice& output, size_t packetBytes, std::string& error) {
    const pa_sample_spec spec{PA_SAMPLE_S16LE, output.rate, static_cast<uint8_t>(output.channels)};
    // The channel count is checked before its narrowing to eight bits as well: 258 would become 2
    // in `spec` and pass as valid.
    if (!pa_sample_spec_valid(&spec) || output.channels > PA_CHANNELS_MAX || packetBytes == 0) {
        error = "unusable format";
        return false;
    }
    stream_ = pa_stream_new(context_, "Loopback", &spec, nullptr);
    if (!stream_) {
        error = lastError();
        return false;
    }
    pa_stream_set_state_callback(stream_, &PulseLoopbackSource::streamState, this);
    pa_buffer_attr attr;
    std::memset(&attr, 0xFF, sizeof attr);  // every field "the server's choice"
    // With packets of 1920 bytes the server is asked for fragments of 1920 and a buffer of at most
    // 15360. Fragments may still come in other sizes, which read() copes with.
    attr.fragsize = static_cast<uint32_t>(packetBytes);
    attr.maxlength = static_cast<uint32_t>(packetBytes * kQueuedPackets);
    // Fixed to this output: when it goes, the stream fails instead of wandering to some
    // other source such as a microphone.
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(stream_, output.monitor.c_str(), &attr, flags) < 0) {
        error = lastError();
        return false;
    }
    return runUntil([this] { return pa_stream_get_state(stream_) == PA_STREAM_READY; }, error);
}

// The order of the checks is the priority of the events: an interruption or failure comes before a
// changed output, and that before data still waiting. The loop runs only when there is nothing to
// report.
LoopbackSource::Event PulseLoopbackSource::wait() {
    for (;;) {
        if (interrupted_.load()) {
            return Event::Interrupted;
        }
        if (failed_) {
            return Event::Failed;
        }
        if (outputChanged_) {
            outputChanged_ = false;
            return Event::OutputChanged;
        }
        if (stream_) {
            const size_t readable = pa_stream_readable_size(stream_);
            // The library's error value, the largest size_t, must be caught before the test for
            // data, where it would pass as a huge amount.
            if (readable == static_cast<size_t>(-1)) {
                failed_ = true;
                continue;
            }
            // The rest of a fragment that read() took only in part counts as data.
            if (peeked_ || readable > 0) {
                return Event::Data;
            }
        }
        if (pa_mainloop_iterate(loop_, 1, nullptr) < 0) {
            failed_ = true;
        }
    }
}

// Copies what has already arrived and does not run the loop, so it may return less than asked, or
// 0. With 1920 bytes wanted and fragments of 1500, the first call takes 1500 and 420; the next
// starts with the 1080 left over.
size_t PulseLoopbackSource::read(std::span<uint8_t> out) {
    size_t taken = 0;
    while (stream_ && !failed_ && taken < out.size()) {
        if (!peeked_) {
            const size_t readable = pa_stream_readable_size(stream_);
            if (readable == 0 || readable == static_cast<size_t>(-1)) {
                break;
            }
            const void* data = nullptr;
            size_t size = 0;
            if (pa_stream_peek(stream_, &data, &size) < 0) {
                failed_ = true;
                break;
            }
            // Size 0 means an empty buffer, with nothing to drop. A null pointer with a size is a
            // hole, which has to be dropped to get past it.
            if (size == 0) {
                break;
            }
            if (!data) {
                pa_stream_drop(stream_);  // a hole: nothing was recorded there
                continue;
            }
            fragment_ = static_cast<const uint8_t*>(data);
            fragmentSize_ = size;
            fragmentOffset_ = 0;
            peeked_ = true;
        }
        const size_t n = std::min(out.size() - taken, fragmentSize_ - fragmentOffset_);
        std::memcpy(out.data() + taken, fragment_ + fragmentOffset_, n);
        taken += n;
        fragmentOffset_ += n;
        // Dropping gives the memory back to the library, so it waits until the last byte is
        // copied.
        if (fragmentOffset_ == fragmentSize_) {
            pa_stream_drop(stream_);
            peeked_ = false;
        }
    }
    return taken;
}

// The flag is set before the event, so the thread that the event wakes finds it set.
void PulseLoopbackSource::interrupt() {
    interrupted_.store(true);
    interruptEvent_.signal();
}

}  // namespace

std::unique_ptr<LoopbackSource> makePulseLoopbackSource() {
    return std::make_unique<PulseLoopbackSource>();
}

}  // namespace halvex::platform
