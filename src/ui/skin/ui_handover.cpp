/*
 * Runs functions on the thread a UiMailbox lives in. post() queues under a mutex and drain()
 * empties the queue from that thread's event loop; runOnUiThread() adds a Handover shared by
 * waiter and queued closure, whose flags settle whether a stop request or the start of the task
 * came first.
 */
#include "ui/skin/ui_handover.h"

#include <QMetaObject>
#include <QThread>
#include <condition_variable>
#include <memory>

namespace halvex::ui {

UiMailbox::UiMailbox(QObject* parent) : QObject(parent) {}

void UiMailbox::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        // One wake-up serves every task queued before drain() clears the flag: three quick posts
        // cause one drain().
        if (wakePending_) {
            return;
        }
        wakePending_ = true;
    }
    QMetaObject::invokeMethod(this, "drain", Qt::QueuedConnection);
}

void UiMailbox::drain() {
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard lock(mutex_);
        // Taken out in one step so that tasks run unlocked and may themselves call post().
        tasks.swap(tasks_);
        wakePending_ = false;
    }
    for (auto& task : tasks) {
        task();
    }
}

namespace {

struct Handover {
    std::mutex mutex;
    std::condition_variable_any changed;
    bool started = false;
    bool done = false;
    bool abandoned = false;
};

}  // namespace

bool runOnUiThread(UiMailbox& mailbox, std::function<void()> task, std::stop_token stop) {
    // Waiting here would block the very thread that has to run drain().
    if (QThread::currentThread() == mailbox.thread()) {
        task();
        return true;
    }
    // Shared, because an abandoned closure can run after this function has returned.
    auto state = std::make_shared<Handover>();
    mailbox.post([state, task = std::move(task)] {
        {
            std::lock_guard lock(state->mutex);
            if (state->abandoned) {
                return;
            }
            state->started = true;
        }
        task();
        std::lock_guard lock(state->mutex);
        state->done = true;
        state->changed.notify_all();
    });
    std::unique_lock lock(state->mutex);
    state->changed.wait(lock, stop, [&] { return state->done; });
    if (state->done) {
        return true;
    }
    if (!state->started) {
        state->abandoned = true;
        return false;
    }
    // Already running on the UI thread: it ends on its own; wait so that what it uses
    // outlives it.
    state->changed.wait(lock, [&] { return state->done; });
    return false;
}

}  // namespace halvex::ui
