#include "cloud/update_check.h"

#include <exception>

#include "cloud/http_client.h"
#include "platform/trace.h"

namespace halvex::cloud {

namespace {

void note(const std::string& text) {
    trace::line(trace::Category::Cloud, text);
}

}  // namespace

CheckedEntry checkEntry(const UpdateEntry& entry, std::string_view baseUrl, std::stop_token stop,
                        const QueryFunction& query, HttpDeadline deadline) {
    CheckedEntry checked;
    if (std::chrono::steady_clock::now() < deadline) {
        try {
            checked.result = query(baseUrl, buildAppKey(entry), entry.currentVersion,
                                   entry.category, std::move(stop), deadline);
        } catch (const std::exception& e) {
            note(std::string("update query failed: ") + e.what());
            checked.result = {};
        }
    } else {
        note("update check: no time left for " + entry.listName);
    }
    UpdateResult& result = checked.result;
    if (result.name == kNoLinkServer) {
        checked.reached = false;
        result.name.clear();
    }
    if (result.name.empty() || result.state == kStateNoAnswer) {
        // No valid answer: the line shows what is installed and says that nothing is known.
        checked.answered = false;
        result = UpdateResult{};
        result.currentVersionText = entryVersionText(entry);
        result.state = kStateNoAnswer;
    }
    result.name = entry.listName;
    return checked;
}

bool runUpdateCheck(const std::vector<UpdateEntry>& entries, const std::string& baseUrl,
                    UpdateCheckEvents& events, std::stop_token stop, const QueryFunction& query,
                    std::chrono::milliseconds limit) {
    note("update check: " + std::to_string(entries.size()) + " entries at " + baseUrl);
    const HttpDeadline deadline = std::chrono::steady_clock::now() + limit;
    if (stop.stop_requested() || !events.checking(stop)) {
        return false;
    }
    for (const UpdateEntry& entry : entries) {
        if (stop.stop_requested() || !events.addLine(entry, stop)) {
            return false;
        }
    }
    int failures = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const CheckedEntry checked = checkEntry(entries[i], baseUrl, stop, query, deadline);
        if (stop.stop_requested()) {
            return false;
        }
        if (!checked.answered) {
            ++failures;
        }
        if (!events.updateLine(i, checked.result, stop)) {
            return false;
        }
    }
    if (stop.stop_requested()) {
        return false;
    }
    events.finished(failures, stop);
    return true;
}

void UpdateCheckThread::start(std::vector<UpdateEntry> entries, std::string baseUrl,
                              UpdateCheckEvents& events, QueryFunction query,
                              std::chrono::milliseconds limit) {
    stop();
    thread_ = std::jthread([entries = std::move(entries), baseUrl = std::move(baseUrl), &events,
                            query = std::move(query), limit](std::stop_token stop) {
        try {
            runUpdateCheck(entries, baseUrl, events, stop, query, limit);
        } catch (const std::exception& e) {
            // Nothing may leave the thread; the window keeps the lines it has.
            note(std::string("update check ended: ") + e.what());
        }
    });
}

void UpdateCheckThread::stop() {
    // The join returns only when the events return, so an event waiting for the owner has to give
    // up on a stop request.
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
}

}  // namespace halvex::cloud
