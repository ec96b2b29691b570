#include "platform/process_watch.h"

#include <pthread.h>

#include <exception>

#include "platform/trace.h"

namespace halvex::platform {

ProcessWatch::ProcessWatch(Report report, std::string root, std::chrono::milliseconds interval)
    : report_(std::move(report)), root_(std::move(root)), interval_(interval) {}

ProcessWatch::~ProcessWatch() {
    stop();
}

void ProcessWatch::watch(std::vector<std::string> programs) {
    const bool none = programs.empty();
    {
        std::lock_guard lock(mutex_);
        if (programs == programs_ && (none || running())) {
            return;
        }
        programs_ = std::move(programs);
        ++generation_;
    }
    if (none) {
        stop();
        return;
    }
    if (!running()) {
        thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
    } else {
        changed_.notify_all();
    }
}

void ProcessWatch::stop() {
    if (thread_.joinable()) {
        thread_.request_stop();  // cuts the wait short
        thread_.join();
    }
}

void ProcessWatch::run(std::stop_token stop) {
    // Named, so that its share shows apart in top and in the benchmark.
    pthread_setname_np(pthread_self(), kThreadName);
    // Whatever the library throws ends the watching, not the program.
    try {
        ProcessTable table(root_);
        std::vector<std::string> programs;
        std::vector<std::string> reported;
        std::vector<std::string> running;
        bool first = true;
        uint64_t generation = 0;
        uint64_t lookedAt = 0;
        while (!stop.stop_requested()) {
            {
                std::lock_guard lock(mutex_);
                if (generation_ != generation) {
                    programs = programs_;
                    generation = generation_;
                }
            }
            const bool changed = table.refresh();
            refreshes_ = table.refreshCount();
            namesRead_ = table.namesRead();
            if (changed || first || generation != lookedAt) {
                running.clear();
                for (const std::string& program : programs) {
                    if (table.runs(program)) {
                        running.push_back(program);
                    }
                }
                lookedAt = generation;
                if (first || running != reported) {
                    first = false;
                    reported = running;
                    report_(reported);
                }
            }
            std::unique_lock lock(mutex_);
            changed_.wait_for(lock, stop, interval_, [&] { return generation_ != generation; });
        }
    } catch (const std::exception& e) {
        trace::line(trace::Category::Ui, std::string("process watch ended: ") + e.what());
    }
}

}  // namespace halvex::platform
