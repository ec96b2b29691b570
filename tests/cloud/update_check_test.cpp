// The update check: what it reports in which order, how answers become lines, failures
// counted, and a stop that ends it at once, also in the middle of a request.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "cloud/cloud_test_support.h"
#include "cloud/http_client.h"
#include "cloud/update_check.h"
#include "emulator/cloud_service.h"

namespace halvex::cloud {
namespace {

using emulator::CloudBehaviour;
using emulator::CloudService;
using namespace std::chrono_literals;

// Records what the check reports, from whatever thread it runs on.
class Recorder : public UpdateCheckEvents {
public:
    bool checking(std::stop_token) override { return log("checking"); }
    bool addLine(const UpdateEntry& entry, std::stop_token) override {
        return log("add " + entry.listName + " " + entryVersionText(entry));
    }
    bool updateLine(size_t index, const UpdateResult& r, std::stop_token) override {
        return log("update " + std::to_string(index) + " " + r.name + " " + r.currentVersionText +
                   " " + r.latestVersionText + " " + std::to_string(r.state));
    }
    void finished(int failures, std::stop_token) override {
        log("finished " + std::to_string(failures));
    }

    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // Returns true once at least `count` lines are there, also if they came before the call, and
    // false when `limit` runs out. A full check of kEntries makes 8 lines: one "checking", three
    // "add", three "update" and one "finished".
    bool waitFor(size_t count, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return lines_.size() >= count; });
    }
    // From then on every report is refused, as by an owner that went away.
    void refuse() {
        std::lock_guard lock(mutex_);
        refusing_ = true;
    }

private:
    // Appends the line before looking at refusing_, so a refused report is still recorded; the
    // returned false is what tells the check to end. finished() drops it, as nothing follows that
    // report.
    bool log(std::string line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
        changed_.notify_all();
        return !refusing_;
    }
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    bool refusing_ = false;
};

// The query key joins the fourth, first, fifth, sixth and second fields with underscores, so the
// mouse gives "Ulvaro_1_UCX-MS50EF_ControlX-Mouse_-1". With an empty last field the added line
// shows the number, 0x0102 as "V0102"; the third entry brings its own text, "V0.1.0".
const std::vector<UpdateEntry> kEntries = {
    {1, 1, 0x0102, "Ulvaro", "UCX-KB5055", "ControlX-Keyboard", "Gaming device", ""},
    {1, -1, 0x0101, "Ulvaro", "UCX-MS50EF", "ControlX-Mouse", "MS", ""},
    {0, 1, 10, "Ulvaro", "ALL", "ControlX", "AP", "V0.1.0"},
};

TEST(UpdateCheck, ReportsLinesThenResultsWithTheEntriesNames) {
    // Answers made up per key: an offer, the service down, an empty answer.
    const QueryFunction query = [](std::string_view, std::string_view key, uint32_t version,
                                   int32_t category, std::stop_token, HttpDeadline) {
        UpdateResult r;
        if (key == "Ulvaro_1_UCX-KB5055_ControlX-Keyboard_1") {
            r = parseUpdateReply(R"({"name":"kb","version":"0103"})", version, category);
        } else if (key == "Ulvaro_1_UCX-MS50EF_ControlX-Mouse_-1") {
            r.name = kNoLinkServer;
        }
        return r;
    };
    Recorder events;
    EXPECT_TRUE(runUpdateCheck(kEntries, "http://unused/api/", events, {}, query));
    EXPECT_EQ(events.lines(), (std::vector<std::string>{
                                  "checking",
                                  "add Gaming device V0102",
                                  "add MS V0101",
                                  "add AP V0.1.0",
                                  "update 0 Gaming device V0102 V0103 1",
                                  // Unreachable: no answer, and the line shows what is
                                  // installed.
                                  "update 1 MS V0101  0",
                                  // An answer that is none: the same.
                                  "update 2 AP V0.1.0  0",
                                  "finished 2",
                              }));
}

TEST(UpdateCheck, AnOwnerThatStopsListeningEndsTheCheck) {
    int queries = 0;
    const QueryFunction query = [&](std::string_view, std::string_view, uint32_t, int32_t,
                                    std::stop_token, HttpDeadline) {
        ++queries;
        return UpdateResult{};
    };
    Recorder events;
    events.refuse();
    EXPECT_FALSE(runUpdateCheck(kEntries, "http://unused/api/", events, {}, query));
    EXPECT_EQ(events.lines(), (std::vector<std::string>{"checking"}));
    EXPECT_EQ(queries, 0);
}

class UpdateCheckServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::clearProxies(env_);
        ASSERT_TRUE(service_.start());
        // The keyboard and the third entry have offers; the mouse's key is left out, so its query
        // is answered without one.
        service_.setOffers(
            {{"Ulvaro_1_UCX-KB5055_ControlX-Keyboard_1", "0103", "V1.03", "keyboard firmware",
              "https://x/kb.bin", 7},
             {"Ulvaro_0_ALL_ControlX_1", "11", "V0.1.1", "halvex", "https://x/halvex.tar", 1}});
    }
    test::ScopedEnv env_;
    CloudService service_;
};

TEST_F(UpdateCheckServiceTest, AsksTheServiceForEveryEntryOnItsThread) {
    Recorder events;
    UpdateCheckThread thread;
    thread.start(kEntries, service_.baseUrl(), events);
    ASSERT_TRUE(events.waitFor(8, 10s));
    thread.stop();
    const auto lines = events.lines();
    EXPECT_EQ(lines[4], "update 0 Gaming device V0102 V0103 1");
    EXPECT_EQ(lines[5], "update 1 MS V0101  0");      // {}: nothing known of the mouse
    EXPECT_EQ(lines[6], "update 2 AP V10 V0.1.1 1");  // the answer's texts
    EXPECT_EQ(lines[7], "finished 1");
    EXPECT_EQ(service_.requestCount(), 3u);
}

TEST_F(UpdateCheckServiceTest, EveryQueryFailingIsCounted) {
    // Read while the service still runs, then used after stop(), so that each of the three
    // requests fails. An answer without an offer, as for the mouse above, is not counted as a
    // failure.
    const std::string url = service_.baseUrl();
    service_.stop();
    Recorder events;
    UpdateCheckThread thread;
    thread.start(kEntries, url, events);
    ASSERT_TRUE(events.waitFor(8, 10s));
    EXPECT_EQ(events.lines().back(), "finished 3");
}

TEST_F(UpdateCheckServiceTest, TheWholeCheckHasOneDeadline) {
    // Each request keeps its own time-outs alive (a byte every 200 ms), so only the
    // check's deadline ends it; the entries left have no answer and are not asked.
    CloudService::Options options;
    options.trickleInterval = 200ms;
    CloudService slow(options);
    ASSERT_TRUE(slow.start());
    slow.setBehaviour(CloudBehaviour::Trickle);
    Recorder events;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(runUpdateCheck(kEntries, slow.baseUrl(), events, {}, queryUpdate, 1s));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 2s);
    const auto lines = events.lines();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[4], "update 0 Gaming device V0102  0");
    EXPECT_EQ(lines[5], "update 1 MS V0101  0");
    EXPECT_EQ(lines[6], "update 2 AP V0.1.0  0");
    EXPECT_EQ(lines[7], "finished 3");
    EXPECT_EQ(slow.requestCount(), 1u);
}

TEST_F(UpdateCheckServiceTest, StoppingEndsTheCheckAtOnceInTheMiddleOfARequest) {
    service_.setBehaviour(CloudBehaviour::Hang);
    Recorder events;
    UpdateCheckThread thread;
    thread.start(kEntries, service_.baseUrl(), events);
    // Waits until the request has reached the service, so that the stop lands in the middle of it
    // and not before the first query.
    ASSERT_TRUE(service_.waitForRequests(1, 5s));
    const auto start = std::chrono::steady_clock::now();
    thread.stop();
    // The service hangs, so staying under the limit shows that stop() breaks the request off and
    // does not wait for an answer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 200ms);
    EXPECT_FALSE(thread.running());
    const auto lines = events.lines();
    EXPECT_EQ(lines.size(), 4u);  // status and lines; no result, no end
    EXPECT_EQ(service_.requestCount(), 1u);
}

}  // namespace
}  // namespace halvex::cloud
