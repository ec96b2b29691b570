#include <gtest/gtest.h>

#include "platform/hid_path.h"

namespace halvex::platform {
namespace {

TEST(HidPath, FormatLeavesOutAbsentMarkers) {
    EXPECT_EQ(formatHidPath("/dev/hidraw3", 0x320F, 0x5055, 1, 4),
              "/dev/hidraw3#vid_320f&pid_5055&mi_01&col04");
    EXPECT_EQ(formatHidPath("/dev/hidraw0", 0x0C76, 0x1630, 3, 0),
              "/dev/hidraw0#vid_0c76&pid_1630&mi_03");
    EXPECT_EQ(formatHidPath("/dev/hidraw9", 0x046D, 0xC52B, -1, 10),
              "/dev/hidraw9#vid_046d&pid_c52b&col0a");
}

TEST(HidPath, NodeAndCollectionComeBackOut) {
    const auto path = formatHidPath("/dev/hidraw12", 0x320F, 0x5055, 1, 11);
    EXPECT_EQ(hidPathNode(path), "/dev/hidraw12");
    EXPECT_EQ(hidPathCollection(path), 11);
    EXPECT_EQ(hidPathNode("/dev/hidraw1"), "/dev/hidraw1");
    EXPECT_EQ(hidPathCollection("/dev/hidraw1"), 0);
    EXPECT_EQ(hidPathCollection("/dev/x&col04"), 0);  // marker outside the id part
}

}  // namespace
}  // namespace halvex::platform
