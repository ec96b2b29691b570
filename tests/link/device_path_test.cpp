/*
 * Checks the four marker readers for device paths against a table and against an overlong digit
 * run.
 */
#include <gtest/gtest.h>

#include "link/device_path.h"

namespace halvex::link {
namespace {

TEST(DevicePath, MarkersAreHexadecimalCaseInsensitiveAndZeroWhenAbsent) {
    struct Case {
        const char* path;
        int vid, pid, mi, col;
    };
    // Digits are hexadecimal, so col0a gives 10; a marker without a valid digit, such as pid_zz,
    // gives 0 like a missing one.
    const Case cases[] = {
        {"/dev/hidraw3#vid_320f&pid_5055&mi_01&col04", 0x320F, 0x5055, 1, 4},
        {"/dev/hidraw3#VID_320F&PID_5055&MI_02&COL0A", 0x320F, 0x5055, 2, 10},
        {"/dev/hidraw3#vid_320f&pid_5055&mi_01&col0a", 0x320F, 0x5055, 1, 10},
        {"/dev/hidraw1#vid_0c76&pid_1630&mi_03", 0x0C76, 0x1630, 3, 0},
        {"/dev/hidraw1", 0, 0, 0, 0},
        {"/dev/hidraw1#vid_&pid_zz&mi_&col", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(pathVendorId(c.path), c.vid);
        EXPECT_EQ(pathProductId(c.path), c.pid);
        EXPECT_EQ(pathInterfaceNumber(c.path), c.mi);
        EXPECT_EQ(pathCollectionNumber(c.path), c.col);
    }
}

TEST(DevicePath, OverlongDigitRunsStayPositive) {
    // Sixteen f digits do not fit an int; plain wrapping would give -1, which this check rejects.
    EXPECT_GT(pathCollectionNumber("x&colffffffffffffffff"), 0);
}

}  // namespace
}  // namespace halvex::link
