// Which bus callers may steer the program, without a second user to call from.
#include <gtest/gtest.h>

#include "app/bus_caller.h"

namespace halvex::app {
namespace {

TEST(BusCallerTest, OnlyTheOwnUserIsAdmitted) {
    const struct {
        std::optional<uint32_t> caller;
        uint32_t own;
        bool admitted;
    } cases[] = {
        {1000u, 1000, true},         {0u, 0, true},
        {0u, 1000, false},           {1001u, 1000, false},
        {std::nullopt, 1000, false}, {std::nullopt, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sameUser(c.caller, c.own), c.admitted)
            << (c.caller ? std::to_string(*c.caller) : "unknown") << " vs " << c.own;
    }
}

}  // namespace
}  // namespace halvex::app
