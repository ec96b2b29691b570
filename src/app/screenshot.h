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
    // Start-up is looked at often, so the picture is taken soon after it settles; the
    // pages' own timers get one round of 100 ms to show what was read.
    static constexpr std::chrono::milliseconds kPollInterval{20};
    static constexpr std::chrono::milliseconds kRound{100};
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
    std::chrono::milliseconds settledAt_{-1};
};

}  // namespace halvex::app
