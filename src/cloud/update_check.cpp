/*
 * Asks the service about one entry after another and hands each outcome to the owner through
 * UpdateCheckEvents. The check is announced first, then every entry gets its line, and only then
 * do the queries begin, so an index in the results always names a line already added. One stop
 * token runs through all queries and events; a stop noticed on the way ends the check without
 * finished being called.
 */
#include "cloud/update_check.h"

#include "cloud/http_client.h"
#include "platform/trace.h"

namespace halvex::cloud {

CheckedEntry checkEntry(const UpdateEntry& entry, std::string_view baseUrl, std::stop_token stop,
                        const QueryFunction& query) {
    CheckedEntry checked;
    checked.result =
        query(baseUrl, buildAppKey(entry), entry.currentVersion, entry.category, std::move(stop));
    UpdateResult& result = checked.result;
    // The marker arrives in the name field. Clearing it sends it through the empty-answer branch
    // below, while reached still tells the two cases apart for the failure count.
    if (result.name == kNoLinkServer) {
        checked.reached = false;
        result.name.clear();
    }
    if (result.name.empty()) {
        // Nothing usable came back: the line shows what is installed.
        result.currentVersionText = entryVersionText(entry);
        result.latestVersionText.clear();
        result.state = kStateUpToDate;
    }
    result.name = entry.listName;
    return checked;
}

bool runUpdateCheck(const std::vector<UpdateEntry>& entries, const std::string& baseUrl,
                    UpdateCheckEvents& events, std::stop_token stop, const QueryFunction& query) {
    trace::line(trace::Category::Cloud,
                "update check: " + std::to_string(entries.size()) + " entries at " + baseUrl);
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
        const CheckedEntry checked = checkEntry(entries[i], baseUrl, stop, query);
        // Tested before the result is used, so that a query cut short by a stop is neither counted
        // as a failure nor shown.
        if (stop.stop_requested()) {
            return false;
        }
        if (!checked.reached) {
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
                              UpdateCheckEvents& events, QueryFunction query) {
    // Joins the old check before the new thread exists; the assignment alone would do so only
    // after the new check had begun.
    stop();
    thread_ = std::jthread([entries = std::move(entries), baseUrl = std::move(baseUrl), &events,
                            query = std::move(query)](std::stop_token stop) {
        runUpdateCheck(entries, baseUrl, events, stop, query);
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
