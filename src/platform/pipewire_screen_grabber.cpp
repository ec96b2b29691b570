// The screen grabber over a PipeWire video stream, as screen sharing on Wayland delivers
// the screen. The stream runs on a thread loop of its own; the newest frame is held (not
// copied) until a newer one comes, and a grab keeps the frame it looks at from going back
// to the producer until the next grab, so reading a few pixels costs no copy of the screen.
#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/screen_grabber.h"
#include "platform/unique_fd.h"

namespace halvex::platform {

namespace {

// Byte positions of red, green and blue in a pixel of four bytes.
struct PixelLayout {
    uint32_t format = SPA_VIDEO_FORMAT_UNKNOWN;
    int red = 0;
    int green = 0;
    int blue = 0;
};

constexpr PixelLayout kLayouts[] = {
    {SPA_VIDEO_FORMAT_BGRx, 2, 1, 0}, {SPA_VIDEO_FORMAT_BGRA, 2, 1, 0},
    {SPA_VIDEO_FORMAT_RGBx, 0, 1, 2}, {SPA_VIDEO_FORMAT_RGBA, 0, 1, 2},
    {SPA_VIDEO_FORMAT_xRGB, 1, 2, 3}, {SPA_VIDEO_FORMAT_ARGB, 1, 2, 3},
    {SPA_VIDEO_FORMAT_xBGR, 3, 2, 1}, {SPA_VIDEO_FORMAT_ABGR, 3, 2, 1},
};

const PixelLayout* layoutOf(uint32_t format) {
    for (const PixelLayout& layout : kLayouts) {
        if (layout.format == format) {
            return &layout;
        }
    }
    return nullptr;
}

void initPipeWire() {
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

// The loop's lock for one scope.
class LoopLock {
public:
    explicit LoopLock(pw_thread_loop* loop) : loop_(loop) { pw_thread_loop_lock(loop_); }
    ~LoopLock() { pw_thread_loop_unlock(loop_); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pw_thread_loop* loop_;
};

class PipeWireScreenGrabber final : public ScreenGrabber {
public:
    PipeWireScreenGrabber(int remote, uint32_t node) : remote_(remote), node_(node) {}
    ~PipeWireScreenGrabber() override;

    bool open(std::string& error) override;
    MonitorRect primaryMonitor() override;
    bool grab(int x, int y, int width, int height) override;
    uint32_t pixel(int x, int y) const override;
    bool hasPicture() const override { return picture_.load(); }
    bool lost(std::string& why) const override;

private:
    static void onStateChanged(void* data, pw_stream_state old, pw_stream_state state,
                               const char* error);
    static void onParamChanged(void* data, uint32_t id, const spa_pod* param);
    static void onProcess(void* data);
    static void onRemoveBuffer(void* data, pw_buffer* buffer);
    static void onCoreError(void* data, uint32_t id, int seq, int res, const char* message);

    void setLost(const std::string& why);
    // A frame the stream delivered that holds a picture.
    static bool usable(const pw_buffer* buffer);

    UniqueFd remote_;
    uint32_t node_ = 0;
    pw_thread_loop* loop_ = nullptr;
    pw_context* context_ = nullptr;
    pw_core* core_ = nullptr;
    pw_stream* stream_ = nullptr;
    spa_hook coreListener_{};
    spa_hook streamListener_{};
    bool streaming_ = false;

    // Under the loop's lock: the stream's picture size and layout, the newest frame and
    // the one the last grab looks at, and the grabbed rectangle.
    int width_ = 0;
    int height_ = 0;
    const PixelLayout* layout_ = nullptr;
    pw_buffer* latest_ = nullptr;
    pw_buffer* reading_ = nullptr;
    int grabX_ = 0;
    int grabY_ = 0;
    int grabWidth_ = 0;
    int grabHeight_ = 0;
    std::string lostWhy_;

    std::atomic<bool> picture_{false};
    std::atomic<bool> lost_{false};
};

PipeWireScreenGrabber::~PipeWireScreenGrabber() {
    if (loop_) {
        pw_thread_loop_stop(loop_);
    }
    // The loop thread is gone: nothing runs beside these.
    if (stream_) {
        pw_stream_destroy(stream_);
    }
    if (core_) {
        pw_core_disconnect(core_);
    }
    if (context_) {
        pw_context_destroy(context_);
    }
    if (loop_) {
        pw_thread_loop_destroy(loop_);
    }
}

bool PipeWireScreenGrabber::open(std::string& error) {
    if (!remote_) {
        error = "no connection to the media server";
        return false;
    }
    initPipeWire();
    loop_ = pw_thread_loop_new("halvex-screen", nullptr);
    context_ = loop_ ? pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0) : nullptr;
    if (!context_ || pw_thread_loop_start(loop_) < 0) {
        error = "cannot start a PipeWire client";
        return false;
    }
    const LoopLock lock(loop_);
    // The connection belongs to the core from here on, also when connecting fails.
    core_ = pw_context_connect_fd(context_, remote_.release(), nullptr, 0);
    if (!core_) {
        error = std::string("cannot connect to the media server: ") + std::strerror(errno);
        return false;
    }
    static const pw_core_events coreEvents = [] {
        pw_core_events events{};
        events.version = PW_VERSION_CORE_EVENTS;
        events.error = onCoreError;
        return events;
    }();
    pw_core_add_listener(core_, &coreListener_, &coreEvents, this);

    stream_ = pw_stream_new(core_, "Halvex screen colours",
                            pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                              "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    if (!stream_) {
        error = "cannot make a video stream";
        return false;
    }
    static const pw_stream_events streamEvents = [] {
        pw_stream_events events{};
        events.version = PW_VERSION_STREAM_EVENTS;
        events.state_changed = onStateChanged;
        events.param_changed = onParamChanged;
        events.process = onProcess;
        events.remove_buffer = onRemoveBuffer;
        return events;
    }();
    pw_stream_add_listener(stream_, &streamListener_, &streamEvents, this);

    uint8_t buffer[1024];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    const spa_rectangle size = SPA_RECTANGLE(1920, 1080);
    const spa_rectangle minSize = SPA_RECTANGLE(1, 1);
    const spa_rectangle maxSize = SPA_RECTANGLE(16384, 16384);
    const spa_fraction rate = SPA_FRACTION(30, 1);
    const spa_fraction minRate = SPA_FRACTION(0, 1);
    const spa_fraction maxRate = SPA_FRACTION(1000, 1);
    const spa_pod* params[1];
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
        SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
        SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(9, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx,
                               SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA,
                               SPA_VIDEO_FORMAT_xRGB, SPA_VIDEO_FORMAT_ARGB, SPA_VIDEO_FORMAT_xBGR,
                               SPA_VIDEO_FORMAT_ABGR),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size, &minSize, &maxSize),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&rate, &minRate, &maxRate)));
    const auto flags =
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS);
    if (pw_stream_connect(stream_, PW_DIRECTION_INPUT, node_, flags, params, 1) < 0) {
        error = "cannot connect to the screen-sharing stream";
        return false;
    }
    return true;
}

MonitorRect PipeWireScreenGrabber::primaryMonitor() {
    if (!loop_) {
        return {};
    }
    const LoopLock lock(loop_);
    return {0, 0, width_, height_};
}

bool PipeWireScreenGrabber::grab(int x, int y, int width, int height) {
    if (!loop_ || lost_.load()) {
        return false;
    }
    const LoopLock lock(loop_);
    if (!latest_) {
        return false;
    }
    if (reading_ && reading_ != latest_) {
        pw_stream_queue_buffer(stream_, reading_);
    }
    reading_ = latest_;
    grabX_ = x;
    grabY_ = y;
    grabWidth_ = width;
    grabHeight_ = height;
    return true;
}

uint32_t PipeWireScreenGrabber::pixel(int x, int y) const {
    if (!loop_ || x < 0 || y < 0) {
        return 0;
    }
    const LoopLock lock(loop_);
    if (!reading_ || !layout_ || x >= grabWidth_ || y >= grabHeight_) {
        return 0;
    }
    const int px = grabX_ + x;
    const int py = grabY_ + y;
    if (px < 0 || py < 0 || px >= width_ || py >= height_) {
        return 0;
    }
    const spa_data& d = reading_->buffer->datas[0];
    const int64_t stride = d.chunk->stride > 0 ? d.chunk->stride : int64_t{width_} * 4;
    const int64_t at = int64_t{d.chunk->offset} + py * stride + int64_t{px} * 4;
    if (at < 0 || at + 4 > int64_t{d.maxsize}) {
        return 0;
    }
    const auto* p = static_cast<const uint8_t*>(d.data) + at;
    return uint32_t{p[layout_->red]} << 16 | uint32_t{p[layout_->green]} << 8 |
           uint32_t{p[layout_->blue]};
}

bool PipeWireScreenGrabber::lost(std::string& why) const {
    if (!lost_.load()) {
        return false;
    }
    const LoopLock lock(loop_);
    why = lostWhy_;
    return true;
}

void PipeWireScreenGrabber::setLost(const std::string& why) {
    if (!lost_.load()) {
        lostWhy_ = why;
        lost_.store(true);
    }
}

bool PipeWireScreenGrabber::usable(const pw_buffer* buffer) {
    const spa_buffer* b = buffer->buffer;
    if (b->n_datas < 1 || !b->datas[0].data || !b->datas[0].chunk) {
        return false;
    }
    const spa_chunk* chunk = b->datas[0].chunk;
    // A frame with only a cursor move carries no picture.
    return chunk->size > 0 && (chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) == 0;
}

void PipeWireScreenGrabber::onStateChanged(void* data, pw_stream_state, pw_stream_state state,
                                           const char* error) {
    auto& self = *static_cast<PipeWireScreenGrabber*>(data);
    if (state == PW_STREAM_STATE_ERROR) {
        self.setLost(std::string("the screen-sharing stream failed: ") +
                     (error ? error : "unknown error"));
    } else if (state == PW_STREAM_STATE_STREAMING) {
        self.streaming_ = true;
    } else if (state == PW_STREAM_STATE_UNCONNECTED && self.streaming_) {
        self.setLost("screen sharing ended");
    }
}

void PipeWireScreenGrabber::onParamChanged(void* data, uint32_t id, const spa_pod* param) {
    auto& self = *static_cast<PipeWireScreenGrabber*>(data);
    if (id != SPA_PARAM_Format || !param) {
        return;
    }
    uint32_t mediaType = 0;
    uint32_t mediaSubtype = 0;
    spa_video_info_raw info{};
    if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 ||
        mediaType != SPA_MEDIA_TYPE_video || mediaSubtype != SPA_MEDIA_SUBTYPE_raw ||
        spa_format_video_raw_parse(param, &info) < 0 || !layoutOf(info.format)) {
        self.setLost("the screen-sharing stream offers no picture format Halvex reads");
        return;
    }
    self.width_ = static_cast<int>(info.size.width);
    self.height_ = static_cast<int>(info.size.height);
    self.layout_ = layoutOf(info.format);

    // Frames in memory Halvex can map; no GPU buffers.
    uint8_t buffer[1024];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    const spa_pod* params[1];
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
    pw_stream_update_params(self.stream_, params, 1);
}

void PipeWireScreenGrabber::onProcess(void* data) {
    auto& self = *static_cast<PipeWireScreenGrabber*>(data);
    // Only the newest frame counts; older ones go back at once.
    pw_buffer* newest = nullptr;
    while (pw_buffer* buffer = pw_stream_dequeue_buffer(self.stream_)) {
        if (!usable(buffer)) {
            pw_stream_queue_buffer(self.stream_, buffer);
            continue;
        }
        if (newest) {
            pw_stream_queue_buffer(self.stream_, newest);
        }
        newest = buffer;
    }
    if (!newest) {
        return;
    }
    if (self.latest_ && self.latest_ != self.reading_) {
        pw_stream_queue_buffer(self.stream_, self.latest_);
    }
    self.latest_ = newest;
    self.picture_.store(true);
}

void PipeWireScreenGrabber::onRemoveBuffer(void* data, pw_buffer* buffer) {
    auto& self = *static_cast<PipeWireScreenGrabber*>(data);
    if (self.latest_ == buffer) {
        self.latest_ = nullptr;
    }
    if (self.reading_ == buffer) {
        self.reading_ = nullptr;
    }
}

void PipeWireScreenGrabber::onCoreError(void* data, uint32_t id, int, int res,
                                        const char* message) {
    auto& self = *static_cast<PipeWireScreenGrabber*>(data);
    if (id == PW_ID_CORE && res == -EPIPE) {
        self.setLost("the media server closed the connection");
    } else if (id == PW_ID_CORE) {
        self.setLost(std::string("the media server reported an error: ") +
                     (message ? message : std::strerror(-res)));
    }
}

}  // namespace

std::unique_ptr<ScreenGrabber> makePipeWireScreenGrabber(int remote, uint32_t node) {
    return std::make_unique<PipeWireScreenGrabber>(remote, node);
}

}  // namespace halvex::platform
