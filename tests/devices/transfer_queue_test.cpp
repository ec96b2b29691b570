// The device's worker: order, merging of waiting work, its bounds and its stop.
#include "devices/transfer_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace halvex::devices {
namespace {

using namespace std::chrono_literals;

// What the work and the callers saw, from the worker's thread.
class Log {
public:
    void add(std::string line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
        changed_.notify_all();
    }
    // The lines once there are `count` of them (or after two seconds).
    std::vector<std::string> wait(size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 2s, [&] { return lines_.size() >= count; });
        return lines_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};

class TransferQueueTest : public ::testing::Test {
protected:
    // Before the log and the promises the work uses go.
    void TearDown() override { queue.stop(); }
    // Work that logs `name` and returns `result`.
    TransferQueue::Work work(std::string name, int result = link::kLinkOk) {
        return [this, name, result](link::CDeviceLink&, std::stop_token) {
            log.add("run " + name);
            return result;
        };
    }
    TransferQueue::Done done(std::string name) {
        return [this, name](int result) { log.add(name + " heard " + std::to_string(result)); };
    }
    // Holds the worker in its first job until release(): what comes next waits.
    void holdWorker() {
        ASSERT_TRUE(queue.submit({},
                                 [this](link::CDeviceLink&, std::stop_token) {
                                     held.set_value();
                                     release.get_future().wait();
                                     return link::kLinkOk;
                                 },
                                 {}));
        held.get_future().wait();
    }

    link::CDeviceLink link;  // never opened: the work here does not touch it
    TransferQueue queue{link};
    Log log;
    std::promise<void> held;
    std::promise<void> release;
};

TEST_F(TransferQueueTest, WorkRunsInTheOrderAskedAndCallersHearItsOwnResult) {
    holdWorker();
    ASSERT_TRUE(queue.submit({}, work("a", 1), done("a")));
    ASSERT_TRUE(queue.submit("settings", work("b", link::kLinkStatusFE), done("b")));
    ASSERT_TRUE(queue.submit({}, work("c", 0), done("c")));
    EXPECT_EQ(queue.pending(), 4u);  // the held one runs
    release.set_value();
    EXPECT_EQ(log.wait(6), (std::vector<std::string>{"run a", "a heard 1", "run b", "b heard -103",
                                                     "run c", "c heard 0"}));
}

// Waiting work of the same kind takes the newest work in its place; every caller hears the
// result of the work that ran, in the order they asked. Work that has started is not
// merged into: what comes after it is new work.
TEST_F(TransferQueueTest, WaitingWorkOfTheSameKindMergesAndTheLatestWins) {
    holdWorker();
    ASSERT_TRUE(queue.submit("settings", work("s1"), done("s1")));
    ASSERT_TRUE(queue.submit("keys", work("k1"), done("k1")));
    ASSERT_TRUE(queue.submit("settings", work("s2", link::kLinkNoReply), done("s2")));
    ASSERT_TRUE(queue.submit("settings", work("s3", link::kLinkStatusFF), done("s3")));
    EXPECT_EQ(queue.pending(), 3u);
    release.set_value();
    const std::vector<std::string> expected = {"run s3",        "s1 heard -102", "s2 heard -102",
                                               "s3 heard -102", "run k1",        "k1 heard 1"};
    EXPECT_EQ(log.wait(expected.size()), expected);

    // Running work is left alone: the next one of its kind runs after it.
    std::promise<void> running;
    std::promise<void> go;
    ASSERT_TRUE(queue.submit(
        "settings",
        [&](link::CDeviceLink&, std::stop_token) {
            running.set_value();
            go.get_future().wait();
            log.add("run s4");
            return link::kLinkOk;
        },
        done("s4")));
    running.get_future().wait();
    ASSERT_TRUE(queue.submit("settings", work("s5"), done("s5")));
    go.set_value();
    const auto lines = log.wait(expected.size() + 4);
    EXPECT_EQ(
        std::vector<std::string>(lines.begin() + static_cast<long>(expected.size()), lines.end()),
        (std::vector<std::string>{"run s4", "s4 heard 1", "run s5", "s5 heard 1"}));
}

TEST_F(TransferQueueTest, AFullQueueRefusesNewWorkAndNewCallersAtOnce) {
    holdWorker();
    for (size_t i = 0; i < TransferQueue::kMaxJobs; ++i) {
        ASSERT_TRUE(queue.submit("job " + std::to_string(i), work("w"), {})) << i;
    }
    EXPECT_FALSE(queue.submit({}, work("one too many"), done("one too many")));
    // Work that merges takes no room of its own, but its caller counts.
    size_t callers = TransferQueue::kMaxJobs;
    while (queue.submit("job 0", work("merged"), {})) {
        ASSERT_LE(++callers, TransferQueue::kMaxWaiters);
    }
    EXPECT_EQ(callers, TransferQueue::kMaxWaiters);
    EXPECT_EQ(queue.pending(), TransferQueue::kMaxJobs + 1);
    release.set_value();
    const auto lines = log.wait(TransferQueue::kMaxJobs);
    ASSERT_EQ(lines.size(), TransferQueue::kMaxJobs);
    EXPECT_EQ(lines.front(), "run merged");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "run w"), TransferQueue::kMaxJobs - 1);
    // Room again once the work ran.
    EXPECT_TRUE(queue.submit({}, work("later"), done("later")));
    EXPECT_EQ(log.wait(TransferQueue::kMaxJobs + 2).back(), "later heard 1");
}

// Stopping ends the work that runs (it is asked to stop) and drops the rest unheard.
TEST_F(TransferQueueTest, StopAsksTheRunningWorkToEndAndDropsTheRest) {
    std::promise<void> started;
    ASSERT_TRUE(queue.submit(
        {},
        [&](link::CDeviceLink&, std::stop_token stop) {
            started.set_value();
            while (!stop.stop_requested()) {
                std::this_thread::sleep_for(1ms);
            }
            log.add("asked to stop");
            return link::kLinkNoReply;
        },
        done("running")));
    started.get_future().wait();
    ASSERT_TRUE(queue.submit({}, work("never"), done("never")));
    const auto start = std::chrono::steady_clock::now();
    queue.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(log.wait(2), (std::vector<std::string>{"asked to stop", "running heard 0"}));
    EXPECT_FALSE(queue.submit({}, work("after"), done("after")));
    EXPECT_EQ(queue.pending(), 0u);
}

}  // namespace
}  // namespace halvex::devices
