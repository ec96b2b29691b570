#include "app/window_cover.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

#include "platform/x11_window_cover.h"
#include "ui/controls/device_picture.h"

namespace halvex::app {

WindowCoverWatch::WindowCoverWatch(QWidget* window) : QObject(window), window_(window) {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!window || !x11) {
        return;
    }
    connection_ = x11->connection();
    window->installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
    watch();
}

WindowCoverWatch::~WindowCoverWatch() {
    if (connection_ && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

void WindowCoverWatch::watch() {
    if (!window_ || !window_->testAttribute(Qt::WA_WState_Created)) {
        return;
    }
    const auto id = static_cast<uint32_t>(window_->winId());
    if (id != watched_ && platform::watchX11Covering(connection_, id)) {
        watched_ = id;
        setCovered(false);
    }
}

bool WindowCoverWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ &&
        (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show)) {
        watch();
    }
    return false;
}

bool WindowCoverWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (watched_ != 0 && eventType == "xcb_generic_event_t") {
        if (const auto covered = platform::x11CoveringOf(message, watched_)) {
            setCovered(*covered);
        }
    }
    return false;  // the toolkit handles every event as usual
}

void WindowCoverWatch::setCovered(bool covered) {
    covered_ = covered;
    if (!window_) {
        return;
    }
    // Pictures made later (a device arriving while covered) read it from the window.
    window_->setProperty(ui::DevicePicture::kCoveredProperty, covered);
    for (ui::DevicePicture* picture : window_->findChildren<ui::DevicePicture*>()) {
        picture->setCovered(covered);
    }
}

}  // namespace halvex::app
