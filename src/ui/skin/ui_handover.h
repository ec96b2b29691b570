// How workers hand work to the UI thread. A worker "sends" to the main window by
// posting a task and waiting until it ran; the wait ends early when the worker is asked
// to stop, and a task that has not started by then never runs, so shutting down cannot
// deadlock.
#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>

namespace halvex::ui {

// Tasks queued from any thread, run in order on the thread this object lives in. The
// queue is ours, behind our own mutex, so the hand-over is visible to the thread
// sanitizer; Qt only carries the wake-up.
class UiMailbox final : public QObject {
    Q_OBJECT
public:
    explicit UiMailbox(QObject* parent = nullptr);
    void post(std::function<void()> task);

private slots:
    void drain();

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    bool wakePending_ = false;
};

// Runs `task` on the mailbox's thread and waits for it. False when `stop` was requested
// before the task finished (it then does not run, or has already run to its end).
bool runOnUiThread(UiMailbox& mailbox, std::function<void()> task, std::stop_token stop);

}  // namespace halvex::ui
