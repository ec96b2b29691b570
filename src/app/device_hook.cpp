#include "app/device_hook.h"

#include <QMetaObject>

#include "platform/trace.h"

namespace halvex::app {

CDeviceHook::CDeviceHook(CaptureFactory factory, QObject* parent)
    : QObject(parent), factory_(std::move(factory)) {
    if (!factory_) {
        factory_ = [] { return platform::makeX11InputCapture(); };
    }
}

CDeviceHook::~CDeviceHook() {
    Remove();  // the capture thread ends here
}

bool CDeviceHook::Install(int mode, uint64_t window) {
    if (!capture_) {
        capture_ = factory_();
    }
    if (!started_) {
        std::string error;
        // Records come on the capture's thread and are handled on this object's; a call
        // still queued when this object goes is dropped with it. The capture thread ends
        // in the destructor before anything else goes.
        started_ = capture_ &&
                   capture_->start(
                       [this](const platform::InputRecord& record) {
                           QMetaObject::invokeMethod(
                               this, [this, record] { deliver(record); }, Qt::QueuedConnection);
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
            return false;
        }
    }
    mode_ = mode;
    capture_->setKeyboardGrab(true, window);
    return true;
}

bool CDeviceHook::Remove() {
    const bool was = mode_ != 0;
    mode_ = 0;
    // Nothing of the desktop is observed while no one records.
    if (capture_ && started_) {
        capture_->stop();
    }
    started_ = false;
    return was;
}

void CDeviceHook::deliver(const platform::InputRecord& record) {
    if (mode_ == 0 || !handler_) {
        return;
    }
    if (const auto message = HookMessageFor(mode_, record.keyboard)) {
        handler_(*message, record);
    }
}

}  // namespace halvex::app
