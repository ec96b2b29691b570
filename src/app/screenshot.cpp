#include "app/screenshot.h"

#include <QPixmap>
#include <cstdio>

#include "app/main_wnd.h"

namespace halvex::app {

ScreenshotTaker::ScreenshotTaker(CMainWnd* window, QString file)
    : window_(window), file_(std::move(file)) {
    timer_.setInterval(kPollInterval);
    connect(&timer_, &QTimer::timeout, this, &ScreenshotTaker::poll);
}

void ScreenshotTaker::start() {
    timer_.start();
}

void ScreenshotTaker::poll() {
    waited_ += kPollInterval;
    if (!window_) {
        timer_.stop();
        return;
    }
    // One more round after start-up settles, so that the pages' own timers have shown
    // what was read.
    if ((settledAt_.count() >= 0 && waited_ - settledAt_ >= kRound) || waited_ >= kLimit) {
        timer_.stop();
        take();
        return;
    }
    if (settledAt_.count() < 0 && window_->startupSettled()) {
        settledAt_ = waited_;
    }
}

void ScreenshotTaker::take() {
    // The picture is of the window as the user would see it, so it is shown first.
    if (!window_->isVisible()) {
        window_->show();
    }
    const QPixmap picture = window_->grab();
    saved_ = !picture.isNull() && picture.save(file_, "PNG");
    if (saved_) {
        std::printf("halvex: saved %s (%dx%d)\n", qPrintable(file_), picture.width(),
                    picture.height());
    } else {
        std::fprintf(stderr, "halvex: cannot write the picture to %s\n", qPrintable(file_));
    }
    std::fflush(stdout);
    window_->close();
}

}  // namespace halvex::app
