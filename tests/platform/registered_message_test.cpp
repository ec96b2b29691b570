// Numbers of named window messages.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "platform/registered_message.h"

namespace halvex::platform {
namespace {

TEST(RegisteredMessageTest, OneNumberPerNameFromAnyThread) {
    const std::vector<std::string> names = {
        "Ulvaro Control X", "{4695579F-999A-41d4-9FAF-EFFCE93EBF15}",
        "{4695579F-999A-41d4-9FAF-EFFCE93EBF16}", "Game_Start", "WM_HOOK_KEY_SINGLEKEY_MSG"};
    // One vector per thread, all created before the threads start, so the captured references stay
    // valid and no two threads write to the same vector.
    std::vector<std::vector<uint32_t>> seen(4);
    std::vector<std::thread> threads;
    for (auto& numbers : seen) {
        threads.emplace_back([&names, &numbers] {
            for (const auto& name : names) {
                numbers.push_back(registerWindowMessage(name));
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (const auto& numbers : seen) {
        // The threads register the same names in the same order, so whole vectors must match
        // whichever thread reached a name first.
        EXPECT_EQ(numbers, seen[0]);
    }
    const std::set<uint32_t> distinct(seen[0].begin(), seen[0].end());
    EXPECT_EQ(distinct.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_GE(seen[0][i], kFirstRegisteredMessage);
        EXPECT_EQ(registeredMessageName(seen[0][i]), names[i]);
    }
    // An empty name gets no number, shown as 0, and a number that was not handed out has an empty
    // name.
    EXPECT_EQ(registerWindowMessage(""), 0u);
    EXPECT_EQ(registeredMessageName(1025), "");
}

}  // namespace
}  // namespace halvex::platform
