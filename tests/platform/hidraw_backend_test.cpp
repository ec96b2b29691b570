// The sysfs side of the hidraw backend; its I/O runs in the shared transport tests.
#include <gtest/gtest.h>

#include "platform/hid_path.h"
#include "platform/hidraw_backend.h"
#include "support/fake_sysfs.h"

namespace halvex::platform {
namespace {

using testing::FakeSysfs;

// clang-format off
const std::vector<uint8_t> kTwoCollections = {
    0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x03, 0x19, 0x00, 0x2A, 0xFF, 0x03,
    0x15, 0x00, 0x26, 0xFF, 0x03, 0x75, 0x10, 0x95, 0x01, 0x81, 0x00, 0xC0,
    0x06, 0x1C, 0xFF, 0x09, 0x92, 0xA1, 0x01, 0x85, 0x04, 0x09, 0x01, 0x15, 0x00,
    0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x3F, 0x81, 0x02, 0x09, 0x02, 0x91, 0x02, 0xC0,
};
const std::vector<uint8_t> kOneCollection = {
    0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x09, 0xE9, 0x15, 0x00, 0x25, 0x01,
    0x75, 0x01, 0x95, 0x01, 0x81, 0x02, 0x95, 0x07, 0x81, 0x01, 0xC0,
};
// clang-format on

std::vector<std::string> listPaths(FakeSysfs& sysfs) {
    // Each call builds a fresh backend, so the list reflects the fake tree as it stands at that
    // moment.
    HidrawBackend backend(sysfs.config());
    std::vector<std::string> paths;
    EXPECT_TRUE(backend.enumerate(paths));
    return paths;
}

TEST(HidrawBackend, MissingClassFolderMeansNoInterfaces) {
    HidrawBackend backend({"/nonexistent/class/hidraw", "/nonexistent/dev"});
    // The old entry shows that enumerate replaces the contents of the vector, even when it finds
    // nothing. A missing folder counts as success with an empty list, not as a failure.
    std::vector<std::string> paths{"stale"};
    EXPECT_TRUE(backend.enumerate(paths));
    EXPECT_TRUE(paths.empty());
}

TEST(HidrawBackend, PathsFollowNodeNumbersAndCollections) {
    FakeSysfs sysfs;
    // Node 10 is added before node 2, and as text "hidraw10" would also sort before "hidraw2", so
    // the expected order only comes out if nodes are sorted by number.
    sysfs.addNode(10, 3, 0x320F, 0x5055, kTwoCollections, "usb-0000:00:14.0-2/input1", 1, false);
    sysfs.addNode(2, 3, 0x0C76, 0x1630, kOneCollection, "usb-0000:00:14.0-3/input3", 3, false);
    const std::string dev = sysfs.config().devDir;
    // A node with a single collection gets no col marker. One with two gives a path for each,
    // counted from 1.
    EXPECT_EQ(listPaths(sysfs), (std::vector<std::string>{
                                    dev + "/hidraw2#vid_0c76&pid_1630&mi_03",
                                    dev + "/hidraw10#vid_320f&pid_5055&mi_01&col01",
                                    dev + "/hidraw10#vid_320f&pid_5055&mi_01&col02",
                                }));
}

TEST(HidrawBackend, InterfaceNumberSources) {
    FakeSysfs sysfs;
    // bInterfaceNumber wins over HID_PHYS; HID_PHYS serves when it is missing; a
    // Bluetooth device has no interface marker at all.
    sysfs.addNode(0, 3, 0x320F, 0x1004, kOneCollection, "usb-0000:00:14.0-2/input7", 2, false);
    // The node above carries two different numbers, 7 in its HID_PHYS text and 2 as its interface
    // number, so mi_02 shows which one was used. Here -1 leaves the interface number out, and
    // input5 becomes mi_05.
    sysfs.addNode(1, 3, 0x320F, 0x1004, kOneCollection, "usb-0000:00:14.0-2/input5", -1, false);
    sysfs.addNode(2, 5, 0x320F, 0x1004, kOneCollection, "aa:bb:cc:dd:ee:ff", -1, false);
    const std::string dev = sysfs.config().devDir;
    EXPECT_EQ(listPaths(sysfs), (std::vector<std::string>{
                                    dev + "/hidraw0#vid_320f&pid_1004&mi_02",
                                    dev + "/hidraw1#vid_320f&pid_1004&mi_05",
                                    dev + "/hidraw2#vid_320f&pid_1004",
                                }));
}

TEST(HidrawBackend, UnusableNodesAreSkipped) {
    FakeSysfs sysfs;
    sysfs.addNode(0, 3, 0x320F, 0x5055, kOneCollection, "usb-x/input0", 0, false);
    sysfs.addNode(1, 3, 0x320F, 0x5055, {0x05, 0x01, 0xA1}, "usb-x/input1", 1, false);
    sysfs.addNode(2, 3, 0x320F, 0x5055, kOneCollection, "usb-x/input2", 2, false);
    // Node 2 was complete until this point; replacing its uevent text with an id that cannot be
    // read is enough to drop it from the list.
    sysfs.writeUevent(2, "HID_ID=garbage\n");
    const auto paths = listPaths(sysfs);
    // Stops the test here on a wrong count, since the next line reads paths[0].
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_NE(paths[0].find("/hidraw0#"), std::string::npos);
}

TEST(HidrawBackend, OpenChecksThatTheNodeStillNamesTheSameDevice) {
    FakeSysfs sysfs;
    // The system can give a hidraw number to another device after a replug, so a stored path may
    // lead to the wrong one. The ids in the path are therefore compared with what the node reports
    // now.
    sysfs.addNode(0, 3, 0x320F, 0x5055, kTwoCollections, "usb-x/input1", 1);
    HidrawBackend backend(sysfs.config());
    const std::string node = sysfs.config().devDir + "/hidraw0";
    HidOpenMode mode{true, true, true, false};
    HidOpenError error{};
    EXPECT_TRUE(backend.open(formatHidPath(node, 0x320F, 0x5055, 1, 2), mode, &error));
    EXPECT_FALSE(backend.open(formatHidPath(node, 0x320F, 0x5088, 1, 2), mode, &error));
    EXPECT_EQ(error, HidOpenError::NotFound);
    // The descriptor has two collections, so number 3 is refused with the same NotFound as a wrong
    // product id.
    EXPECT_FALSE(backend.open(formatHidPath(node, 0x320F, 0x5055, 1, 3), mode, &error));
    EXPECT_EQ(error, HidOpenError::NotFound);
    EXPECT_TRUE(backend.isPresent(formatHidPath(node, 0x320F, 0x5055, 1, 2)));
    EXPECT_FALSE(backend.isPresent(formatHidPath(node, 0x320F, 0x5088, 1, 2)));
    // The path checked next is the one that was present just before, so only the hang-up can
    // change the answer.
    sysfs.hangUp(0);
    EXPECT_FALSE(backend.isPresent(formatHidPath(node, 0x320F, 0x5055, 1, 2)));
}

TEST(HidrawBackend, ExclusiveOpenMapsToAdvisoryLocks) {
    FakeSysfs sysfs;
    sysfs.addNode(0, 3, 0x320F, 0x5055, kTwoCollections, "usb-x/input1", 1);
    HidrawBackend backend(sysfs.config());
    const auto path = formatHidPath(sysfs.config().devDir + "/hidraw0", 0x320F, 0x5055, 1, 2);
    HidOpenError error{};
    // The fourth flag asks for exclusive use. The lock lasts as long as the returned handle, so
    // owner has to stay alive through the next two opens.
    auto owner = backend.open(path, {true, true, true, true}, &error);
    ASSERT_TRUE(owner);
    EXPECT_FALSE(backend.open(path, {true, true, true, false}, &error));
    EXPECT_EQ(error, HidOpenError::SharingViolation);
    // Only the second flag differs from the refused open above; with it off, the open gets past
    // the exclusive holder.
    EXPECT_TRUE(backend.open(path, {true, false, true, false}, &error));
    owner.reset();
    // Kept in a variable on purpose: a temporary would close at the end of the statement, and the
    // exclusive open below would then find nothing in its way.
    auto writer = backend.open(path, {true, true, true, false}, &error);
    EXPECT_TRUE(writer);
    EXPECT_FALSE(backend.open(path, {true, true, true, true}, &error));
}

}  // namespace
}  // namespace halvex::platform
