// Which bus callers may steer the program, without a second user to call from.
#include <gtest/gtest.h>

#include "app/bus_caller.h"

namespace halvex::app {
namespace {

TEST(BusCallerTest, OnlyTheOwnUserIsAdmitted) {
    const std::optional<uint32_t> unknown;
    const struct {
        BusCaller caller;
        uint32_t own;
        bool admitted;
    } cases[] = {
        // The daemon still knows the caller: its user decides, whoever runs the daemon.
        {{1000u, false, unknown}, 1000, true},
        {{0u, false, unknown}, 0, true},
        {{0u, false, unknown}, 1000, false},
        {{1001u, false, unknown}, 1000, false},
        {{1001u, false, 1000u}, 1000, false},
        // The caller left before it was asked about: the daemon's own user decides.
        {{unknown, true, 1000u}, 1000, true},
        {{unknown, true, 0u}, 1000, false},
        {{unknown, true, unknown}, 1000, false},
        // The daemon could not tell for another reason.
        {{unknown, false, 1000u}, 1000, false},
        {{unknown, false, unknown}, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sameUser(c.caller, c.own), c.admitted)
            << (c.caller.uid ? std::to_string(*c.caller.uid) : "unknown")
            << (c.caller.gone ? " (gone)" : "") << " on a bus of "
            << (c.caller.busUid ? std::to_string(*c.caller.busUid) : "?") << " vs " << c.own;
    }
}

}  // namespace
}  // namespace halvex::app
