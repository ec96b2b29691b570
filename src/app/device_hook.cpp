#include "app/device_hook.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "app/display_check.h"
#include "platform/trace.h"

namespace halvex::app {

namespace {

// A Wayland session lets no program see the input of other windows; XWayland's X server
// only sees its own clients, so the X11 capture would look as if it worked.
class NoCaptureInWayland final : public platform::InputCapture {
public:
    bool start(Sink, std::string& error) override {
        error = "a Wayland session offers no system-wide input capture";
        return false;
    }
    void stop() override {}
    void setKeyboardGrab(bool, uint64_t) override {}
    bool keyboardGrabbed() const override { return false; }
};

}  // namespace

CDeviceHook::CDeviceHook(CaptureFactory factory, QObject* parent)
    : QObject(parent), factory_(std::move(factory)) {
    if (!factory_) {
        factory_ = []() -> std::unique_ptr<platform::InputCapture> {
            if (currentSessionKind() == SessionKind::Wayland) {
                return std::make_unique<NoCaptureInWayland>();
            }
            return platform::makeX11InputCapture();
        };
    }
}

CDeviceHook::~CDeviceHook() {
    Remove();  // the capture thread ends here
}

bool CDeviceHook::Install(int mode, uint64_t window) {
    if (!capture_) {
        capture_ = factory_();
    }
    // Remove clears started_, so the next recording starts the same capture object again; an
    // Install while it runs only changes the mode and the window.
    if (!started_) {
        std::string error;
        // Records come on the capture's thread and are handled on this object's, through
        // a queue of our own; the capture thread ends in the destructor before the queue
        // goes.
        started_ = capture_ && capture_->start(
                                   [this](const platform::InputRecord& record) {
                                       mailbox_.post([this, record] { deliver(record); });
                                   },
                                   error);
        if (!started_) {
            error_ = error.empty() ? "no input source" : error;
            if (!reported_) {
                reported_ = true;
                trace::line(trace::Category::Ui, "system-wide input capture is unavailable (" +
                                                     error_ +
                                                     "); recording works inside this window only");
            }
            if (!ownWindows_ && QCoreApplication::instance()) {
                ownWindows_ = true;
                QCoreApplication::instance()->installEventFilter(this);
            }
            // The mode is kept although false is returned, because eventFilter and deliver drop
            // everything while it is 0.
            mode_ = mode;
            return false;
        }
    }
    mode_ = mode;
    capture_->setKeyboardGrab(true, window);
    return true;
}

bool CDeviceHook::Remove() {
    const bool was = mode_ != 0;
    // With the mode cleared first, deliver drops records that still wait in the mailbox.
    mode_ = 0;
    // Nothing of the desktop is observed while no one records.
    if (capture_ && started_) {
        capture_->stop();
    }
    started_ = false;
    return was;
}

bool CDeviceHook::eventFilter(QObject* watched, QEvent* event) {
    // The application filter also sees window-level objects such as QWindow; taking widgets only
    // keeps one press from counting at both levels.
    if (mode_ == 0 || !ownWindows_ || !watched->isWidgetType()) {
        return QObject::eventFilter(watched, event);
    }
    const auto time = static_cast<uint32_t>(platform::steadyTickMs());
    std::optional<platform::InputRecord> record;
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            // The native scan code is the XKB key code under X11 and Wayland alike.
            record = ownMapper_.key(key->nativeScanCode(), event->type() == QEvent::KeyPress, time);
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Button numbers follow X11, where 4 to 7 are wheel steps, so back and forward are 8
            // and 9.
            unsigned button = 0;
            switch (mouse->button()) {
                case Qt::LeftButton:
                    button = 1;
                    break;
                case Qt::MiddleButton:
                    button = 2;
                    break;
                case Qt::RightButton:
                    button = 3;
                    break;
                case Qt::BackButton:
                    button = 8;
                    break;
                case Qt::ForwardButton:
                    button = 9;
                    break;
                default:
                    break;
            }
            const QPoint at = mouse->globalPosition().toPoint();
            record = ownMapper_.button(button, event->type() == QEvent::MouseButtonPress, at.x(),
                                       at.y(), time);
            break;
        }
        default:
            break;
    }
    if (!record) {
        return QObject::eventFilter(watched, event);
    }
    record->tick = platform::steadyTickMs();
    deliver(*record);
    // A key being captured or recorded does nothing else in the window.
    return record->keyboard;
}

void CDeviceHook::deliver(const platform::InputRecord& record) {
    if (mode_ == 0 || !handler_) {
        return;
    }
    // A mode without a row for this kind of input delivers nothing: mode 1 has a keyboard row but
    // no mouse row, so a click during key capture does not reach the handler.
    if (const auto message = HookMessageFor(mode_, record.keyboard)) {
        handler_(*message, record);
    }
}

}  // namespace halvex::app
