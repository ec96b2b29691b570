/*
 * Queues a task on the thread of a QObject and blocks the caller until it has run, or until a stop
 * request comes before it starts. Caller and queued call share a Handover, whose flags are read
 * and written under its mutex.
 */
#include "app/ui_handover.h"

#include <QMetaObject>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace halvex::app {

namespace {

// Held by shared_ptr on both sides, because a caller that gives up returns while the queued call
// may still sit in the event loop.
struct Handover {
    std::mutex mutex;
    std::condition_variable_any changed;
    bool started = false;
    bool done = false;
    bool abandoned = false;
};

}  // namespace

bool runOnUiThread(QObject* context, std::function<void()> task, std::stop_token stop) {
    if (!context) {
        return false;
    }
    // Queuing here would block the very thread that has to run the task.
    if (QThread::currentThread() == context->thread()) {
        task();
        return true;
    }
    auto state = std::make_shared<Handover>();
    QMetaObject::invokeMethod(
        context,
        [state, task = std::move(task)] {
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
        },
        Qt::QueuedConnection);
    std::unique_lock lock(state->mutex);
    state->changed.wait(lock, stop, [&] { return state->done; });
    if (state->done) {
        return true;
    }
    // started and abandoned are set under the same mutex, so either the task has begun or it never
    // will.
    if (!state->started) {
        state->abandoned = true;
        return false;
    }
    // Already running on the UI thread: it finishes on its own; wait for it so that what
    // it touches outlives it.
    state->changed.wait(lock, [&] { return state->done; });
    return false;
}

}  // namespace halvex::app
