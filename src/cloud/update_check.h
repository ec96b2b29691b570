// The update check of the settings window: a worker thread that asks the cloud service
// about each entry in turn and tells its owner what to show. A stop request ends it at
// once, also in the middle of a request.
#pragma once

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "cloud/cloud_api.h"

namespace halvex::cloud {

// What the check reports, in this order: status 0, one line per entry, one result per
// line, the end. Each call may block until the owner has shown it, giving up when `stop`
// is requested; it returns false when the owner no longer listens (the check then ends).
class UpdateCheckEvents {
public:
    virtual ~UpdateCheckEvents() = default;
    virtual bool checking(std::stop_token stop) = 0;
    virtual bool addLine(const UpdateEntry& entry, std::stop_token stop) = 0;
    // The result to show on line `index`, its name already the entry's list name.
    virtual bool updateLine(size_t index, const UpdateResult& result, std::stop_token stop) = 0;
    // `failures`: entries that got no valid answer (also those that could not reach the
    // service).
    virtual void finished(int failures, std::stop_token stop) = 0;
};

using QueryFunction = std::function<UpdateResult(std::string_view baseUrl, std::string_view appKey,
                                                 uint32_t currentVersion, int32_t category,
                                                 std::stop_token stop, HttpDeadline deadline)>;

// The longest a whole check may take, whatever each request's own time-outs allow.
inline constexpr std::chrono::milliseconds kCheckDeadline{60000};

// One entry's question and what the list shows of the answer. `reached` is false when the
// service could not be reached, `answered` false when no valid answer came (the line then
// shows state 0, "no answer", with the installed version).
struct CheckedEntry {
    UpdateResult result;
    bool reached = true;
    bool answered = true;
};
CheckedEntry checkEntry(const UpdateEntry& entry, std::string_view baseUrl, std::stop_token stop,
                        const QueryFunction& query, HttpDeadline deadline = kNoDeadline);

// The whole check on the calling thread, within `limit`: entries not asked by then have no
// answer. False when it was stopped or abandoned.
bool runUpdateCheck(const std::vector<UpdateEntry>& entries, const std::string& baseUrl,
                    UpdateCheckEvents& events, std::stop_token stop,
                    const QueryFunction& query = queryUpdate,
                    std::chrono::milliseconds limit = kCheckDeadline);

// The check on a thread of its own.
class UpdateCheckThread {
public:
    UpdateCheckThread() = default;
    ~UpdateCheckThread() { stop(); }
    UpdateCheckThread(const UpdateCheckThread&) = delete;
    UpdateCheckThread& operator=(const UpdateCheckThread&) = delete;

    // `events` must outlive the thread (stop() ends it). A running check is stopped first.
    void start(std::vector<UpdateEntry> entries, std::string baseUrl, UpdateCheckEvents& events,
               QueryFunction query = queryUpdate, std::chrono::milliseconds limit = kCheckDeadline);
    // Asks the thread to stop and waits for it; it ends at once.
    void stop();
    bool running() const { return thread_.joinable(); }

private:
    std::jthread thread_;
};

}  // namespace halvex::cloud
