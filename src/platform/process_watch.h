// Watches for programs starting and ending: while it has programs to look for, a thread
// of its own reads the process table at a fixed pace and tells when the set of those
// programs that run changes. With nothing to look for there is no thread and nothing is
// read.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/process_table.h"

namespace halvex::platform {

class ProcessWatch {
public:
    static constexpr std::chrono::milliseconds kInterval{2000};
    static constexpr char kThreadName[] = "halvex-procs";
    // The watched programs that run now, in the order they were given; called on the
    // watch's thread, first once it has looked, then at every change.
    using Report = std::function<void(const std::vector<std::string>& running)>;

    explicit ProcessWatch(Report report, std::string root = kProcRoot,
                          std::chrono::milliseconds interval = kInterval);
    ~ProcessWatch();
    ProcessWatch(const ProcessWatch&) = delete;
    ProcessWatch& operator=(const ProcessWatch&) = delete;

    // The programs to look for (see ProgramMatches). A changed list is looked at at once;
    // an empty one ends the thread.
    void watch(std::vector<std::string> programs);
    bool running() const { return thread_.joinable(); }
    // Reads of the process table so far.
    uint64_t refreshCount() const { return refreshes_.load(); }
    // Processes whose names were read so far (each new one, and once more when it is
    // seen again right after).
    uint64_t namesRead() const { return namesRead_.load(); }

private:
    void run(std::stop_token stop);
    void stop();

    const Report report_;
    const std::string root_;
    const std::chrono::milliseconds interval_;

    std::mutex mutex_;  // guards what follows, and is the condition's
    std::condition_variable_any changed_;
    std::vector<std::string> programs_;
    uint64_t generation_ = 0;  // of the list

    std::atomic<uint64_t> refreshes_{0};
    std::atomic<uint64_t> namesRead_{0};
    std::jthread thread_;
};

}  // namespace halvex::platform
