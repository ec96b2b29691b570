/*
 * Checks the text form of a HID interface path in both directions. formatHidPath joins a device
 * node, a '#' and the hexadecimal id markers, and parseHidPath takes such a string apart again.
 * Fixed strings pin down each direction by itself; the last test sends fields through both
 * functions and compares what comes back.
 */
#include <gtest/gtest.h>

#include "platform/hid_path.h"

namespace halvex::platform {
namespace {

TEST(HidPath, FormatLeavesOutAbsentMarkers) {
    EXPECT_EQ(formatHidPath("/dev/hidraw3", 0x320F, 0x5055, 1, 4),
              "/dev/hidraw3#vid_320f&pid_5055&mi_01&col04");
    EXPECT_EQ(formatHidPath("/dev/hidraw0", 0x0C76, 0x1630, 3, 0),
              "/dev/hidraw0#vid_0c76&pid_1630&mi_03");
    // An interface of -1 drops the mi marker, while a missing collection is given as 0. Collection
    // 10 is written in hexadecimal, as 0a.
    EXPECT_EQ(formatHidPath("/dev/hidraw9", 0x046D, 0xC52B, -1, 10),
              "/dev/hidraw9#vid_046d&pid_c52b&col0a");
}

TEST(HidPath, NodeAndCollectionComeBackOut) {
    const auto path = formatHidPath("/dev/hidraw12", 0x320F, 0x5055, 1, 11);
    EXPECT_EQ(parseHidPath(path).node, "/dev/hidraw12");
    EXPECT_EQ(parseHidPath(path).collection, 11);
    EXPECT_EQ(parseHidPath("/dev/hidraw1").node, "/dev/hidraw1");
    EXPECT_EQ(parseHidPath("/dev/hidraw1").collection, 0);
    EXPECT_EQ(parseHidPath("/dev/x&col04").collection, 0);  // marker outside the id part
}

TEST(HidPath, MarkersAreHexadecimalCaseInsensitiveAndZeroWhenAbsent) {
    struct Case {
        const char* path;
        int vid, pid, mi, col;
    };
    // A marker with no digits or with non-hexadecimal ones, such as vid_, pid_zz or a bare col,
    // reads as 0, just like an absent one.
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
        const auto parts = parseHidPath(c.path);
        EXPECT_EQ(parts.vendorId, c.vid);
        EXPECT_EQ(parts.productId, c.pid);
        EXPECT_EQ(parts.interfaceNumber, c.mi);
        EXPECT_EQ(parts.collection, c.col);
    }
}

TEST(HidPath, OverlongDigitRunsStayPositive) {
    // Sixteen f digits are 64 bits, more than a 32-bit int holds; an accumulator that simply
    // wrapped would end at -1.
    EXPECT_GT(parseHidPath("x#&colffffffffffffffff").collection, 0);
}

// Every path the format writes reads back as written, node included.
TEST(HidPath, FormattedPathsReadBack) {
    struct Case {
        const char* node;
        uint16_t vid, pid;
        int mi, col;
    };
    // No case uses interface -1: the parser reports a missing mi marker as 0, so that value would
    // not read back.
    const Case cases[] = {
        {"/dev/hidraw3", 0x320F, 0x5055, 1, 4},
        {"/emulated/hidraw0", 0x0C76, 0x1630, 3, 0},
        {"/dev/hidraw9", 0xFFFF, 0x0001, 0, 0xFF},
    };
    for (const auto& c : cases) {
        const auto path = formatHidPath(c.node, c.vid, c.pid, c.mi, c.col);
        SCOPED_TRACE(path);
        const auto parts = parseHidPath(path);
        EXPECT_EQ(parts.node, c.node);
        EXPECT_TRUE(parts.hasIdentity);
        EXPECT_EQ(parts.vendorId, c.vid);
        EXPECT_EQ(parts.productId, c.pid);
        EXPECT_EQ(parts.interfaceNumber, c.mi);
        EXPECT_EQ(parts.collection, c.col);
    }
    // The ids of a bare node also read as 0, so hasIdentity is what tells it from a path with an
    // id part.
    EXPECT_FALSE(parseHidPath("/dev/hidraw1").hasIdentity);
}

}  // namespace
}  // namespace halvex::platform
