// A thread that says once whether it got going, for starts that must report their error.
#pragma once

#include <future>
#include <string>
#include <thread>
#include <utility>

namespace halvex::platform {

// Starts `thread` on `run(stop, opened)` and waits until `run` sets `opened`: empty once it
// is running, else why it could not start (the thread is joined then). Returns that text.
template <class Run>
std::string startReportingThread(std::jthread& thread, Run run) {
    std::promise<std::string> opened;
    std::future<std::string> result = opened.get_future();
    thread = std::jthread([run = std::move(run), promise = std::move(opened)](
                              std::stop_token stop) mutable { run(stop, std::move(promise)); });
    std::string error = result.get();
    if (!error.empty()) {
        thread.join();
    }
    return error;
}

}  // namespace halvex::platform
