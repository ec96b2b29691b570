// Tells the device pictures of a window when the X server reports the window wholly
// covered by other windows, so that nothing is drawn for nobody. Only on X11; elsewhere
// (Wayland, the offscreen platform) it does nothing.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>

namespace halvex::app {

class WindowCoverWatch : public QObject, public QAbstractNativeEventFilter {
public:
    explicit WindowCoverWatch(QWidget* window);
    ~WindowCoverWatch() override;

    bool covered() const { return covered_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch();
    void setCovered(bool covered);

    QPointer<QWidget> window_;
    void* connection_ = nullptr;
    uint32_t watched_ = 0;
    bool covered_ = false;
};

}  // namespace halvex::app
