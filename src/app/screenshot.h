// Saves the main window as a PNG file once start-up has settled, then closes it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>

namespace halvex::app {

class CMainWnd;

class ScreenshotTaker : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPollInterval{100};
    static constexpr std::chrono::milliseconds kLimit{10000};

    ScreenshotTaker(CMainWnd* window, QString file);
    void start();
    // After the loop: whether the picture was written.
    bool saved() const { return saved_; }

private:
    void poll();
    void take();

    QPointer<CMainWnd> window_;
    QString file_;
    QTimer timer_;
    std::chrono::milliseconds waited_{0};
    bool saved_ = false;
    bool settledSeen_ = false;
};

}  // namespace halvex::app
