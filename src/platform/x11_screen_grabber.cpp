// The screen grabber over Xlib: MIT-SHM where the display offers it (one shared image
// reused while the grabbed size stays), plain XGetImage otherwise. The primary monitor
// comes from RandR; without it the whole screen counts as the monitor.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "platform/screen_grabber.h"
#include "platform/x11_errors.h"

namespace halvex::platform {

namespace {

struct Channel {
    unsigned long mask = 0;
    int shift = 0;
    int bits = 0;
    uint32_t toByte(unsigned long value) const {
        const auto v = static_cast<uint32_t>((value & mask) >> shift);
        if (bits >= 8) {
            return v >> (bits - 8);
        }
        return bits > 0 ? v * 255u / ((1u << bits) - 1u) : 0u;
    }
};

Channel channelOf(unsigned long mask) {
    Channel c;
    c.mask = mask;
    c.shift = mask ? std::countr_zero(mask) : 0;
    c.bits = std::popcount(mask);
    return c;
}

class X11ScreenGrabber final : public ScreenGrabber {
public:
    explicit X11ScreenGrabber(std::string display) : name_(std::move(display)) {}
    ~X11ScreenGrabber() override;

    bool open(std::string& error) override;
    MonitorRect primaryMonitor() override;
    bool grab(int x, int y, int width, int height) override;
    uint32_t pixel(int x, int y) const override;

private:
    bool failed() { return x11::takeFailure(display_); }
    void freeShared();
    bool makeShared(int width, int height);

    std::string name_;
    Display* display_ = nullptr;
    Window root_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    bool randr_ = false;
    bool useShm_ = false;
    std::atomic<bool> lost_{false};
    XShmSegmentInfo shmInfo_{};
    XImage* shared_ = nullptr;  // the shared image, sized as the last grab
    XImage* plain_ = nullptr;   // the last XGetImage result
    XImage* last_ = nullptr;    // whichever holds the last grab
    Channel red_, green_, blue_;
};

X11ScreenGrabber::~X11ScreenGrabber() {
    if (!display_) {
        return;
    }
    freeShared();
    if (plain_) {
        XDestroyImage(plain_);
    }
    XCloseDisplay(display_);
    x11::unregisterDisplay(display_);
}

bool X11ScreenGrabber::open(std::string& error) {
    const char* name = name_.empty() ? nullptr : name_.c_str();
    display_ = XOpenDisplay(name);
    if (!display_) {
        const char* env = name ? name : std::getenv("DISPLAY");
        error = env && *env ? "cannot open the X11 display \"" + std::string(env) + "\""
                            : "no X11 display (DISPLAY is not set)";
        return false;
    }
    x11::registerDisplay(display_);
    x11::watchConnection(display_, lost_);
    const int screen = DefaultScreen(display_);
    root_ = RootWindow(display_, screen);
    visual_ = DefaultVisual(display_, screen);
    depth_ = DefaultDepth(display_, screen);
    if (visual_->c_class != TrueColor && visual_->c_class != DirectColor) {
        error = "the X11 display has no true-colour visual";
        return false;
    }
    red_ = channelOf(visual_->red_mask);
    green_ = channelOf(visual_->green_mask);
    blue_ = channelOf(visual_->blue_mask);
    int event = 0;
    int errorBase = 0;
    randr_ = XRRQueryExtension(display_, &event, &errorBase) != 0;
    useShm_ = XShmQueryExtension(display_) != 0;
    return true;
}

MonitorRect X11ScreenGrabber::primaryMonitor() {
    MonitorRect whole;
    if (lost_.load()) {
        return whole;
    }
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, root_, &attributes) || failed()) {
        return whole;
    }
    whole = {0, 0, attributes.width, attributes.height};
    if (!randr_) {
        return whole;
    }
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display_, root_, True, &count);
    if (!monitors || count <= 0) {
        if (monitors) {
            XRRFreeMonitors(monitors);
        }
        return whole;
    }
    const XRRMonitorInfo* chosen = &monitors[0];
    for (int i = 0; i < count; ++i) {
        if (monitors[i].primary) {
            chosen = &monitors[i];
            break;
        }
    }
    MonitorRect rect{chosen->x, chosen->y, chosen->width, chosen->height};
    XRRFreeMonitors(monitors);
    return rect;
}

void X11ScreenGrabber::freeShared() {
    if (!shared_) {
        return;
    }
    XShmDetach(display_, &shmInfo_);
    XSync(display_, False);
    XDestroyImage(shared_);  // frees the structure only; the memory is the segment's
    shmdt(shmInfo_.shmaddr);
    shared_ = nullptr;
    if (last_ != plain_) {
        last_ = nullptr;
    }
}

bool X11ScreenGrabber::makeShared(int width, int height) {
    freeShared();
    shared_ =
        XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr,
                        &shmInfo_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!shared_) {
        return false;
    }
    const size_t bytes = static_cast<size_t>(shared_->bytes_per_line) * shared_->height;
    shmInfo_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shmInfo_.shmid < 0) {
        XDestroyImage(shared_);
        shared_ = nullptr;
        return false;
    }
    shmInfo_.shmaddr = static_cast<char*>(shmat(shmInfo_.shmid, nullptr, 0));
    shared_->data = shmInfo_.shmaddr;
    shmInfo_.readOnly = False;
    const bool attached = shmInfo_.shmaddr != reinterpret_cast<char*>(-1) &&
                          XShmAttach(display_, &shmInfo_) && (XSync(display_, False), !failed());
    // Freed by the system once both sides let go of it.
    shmctl(shmInfo_.shmid, IPC_RMID, nullptr);
    if (!attached) {
        if (shmInfo_.shmaddr != reinterpret_cast<char*>(-1)) {
            shmdt(shmInfo_.shmaddr);
        }
        shared_->data = nullptr;
        XDestroyImage(shared_);
        shared_ = nullptr;
        return false;
    }
    return true;
}

bool X11ScreenGrabber::grab(int x, int y, int width, int height) {
    if (lost_.load() || width <= 0 || height <= 0) {
        return false;
    }
    if (useShm_) {
        if (!shared_ || shared_->width != width || shared_->height != height) {
            if (!makeShared(width, height)) {
                // A display that cannot share memory with us (a remote one) still
                // answers plain requests.
                useShm_ = false;
            }
        }
        if (useShm_) {
            const bool ok = XShmGetImage(display_, root_, shared_, x, y, AllPlanes) && !failed();
            last_ = ok ? shared_ : nullptr;
            return ok && !lost_.load();
        }
    }
    if (plain_) {
        XDestroyImage(plain_);
    }
    plain_ = XGetImage(display_, root_, x, y, static_cast<unsigned>(width),
                       static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (failed() && plain_) {
        XDestroyImage(plain_);
        plain_ = nullptr;
    }
    last_ = plain_;
    return plain_ != nullptr && !lost_.load();
}

uint32_t X11ScreenGrabber::pixel(int x, int y) const {
    if (!last_ || x < 0 || y < 0 || x >= last_->width || y >= last_->height) {
        return 0;
    }
    const unsigned long value = XGetPixel(last_, x, y);
    return red_.toByte(value) << 16 | green_.toByte(value) << 8 | blue_.toByte(value);
}

}  // namespace

std::unique_ptr<ScreenGrabber> makeX11ScreenGrabber(const std::string& display) {
    return std::make_unique<X11ScreenGrabber>(display);
}

}  // namespace halvex::platform
