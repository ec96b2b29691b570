// Runs a task on the UI thread for a worker and waits until it ran, the way a worker
// "sends" to the main window. The wait ends early when the worker is asked to stop, and
// a task that has not started by then never runs, so shutting down cannot deadlock.
#pragma once

#include <QObject>
#include <functional>
#include <stop_token>

namespace halvex::app {

// False when `stop` was requested before the task finished (it then does not run, or
// has already run to its end).
bool runOnUiThread(QObject* context, std::function<void()> task, std::stop_token stop);

}  // namespace halvex::app
