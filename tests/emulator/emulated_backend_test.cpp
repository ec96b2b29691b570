/*
 * Checks what emulated peripherals look like to a host: the paths and collections they present,
 * how the backend hands out hidraw nodes on plugging, and how input reports are routed and queued.
 * The backend tests create a fresh backend, plug peripherals made by name and then look at paths,
 * presence or an open file. The last test covers the parser that turns a comma-separated text into
 * such names.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "emulator/emulated_backend.h"
#include "emulator/peripherals.h"

namespace halvex::emulator {
namespace {

TEST(EmulatedPeripherals, EachPresentsItsCatalogueInterfaces) {
    struct Case {
        const char* name;
        std::vector<std::string> paths;
    };
    // Collections of one interface share a hidraw node and differ only in the col suffix, so the
    // keyboard's five paths use two nodes. The headset's single collection gets no suffix.
    const Case cases[] = {
        {"keyboard",
         {"/emulated/hidraw0#vid_320f&pid_5055&mi_00",
          "/emulated/hidraw1#vid_320f&pid_5055&mi_01&col01",
          "/emulated/hidraw1#vid_320f&pid_5055&mi_01&col02",
          "/emulated/hidraw1#vid_320f&pid_5055&mi_01&col03",
          "/emulated/hidraw1#vid_320f&pid_5055&mi_01&col04"}},
        {"mouse-receiver",
         {"/emulated/hidraw0#vid_320f&pid_221d&mi_00",
          "/emulated/hidraw1#vid_320f&pid_221d&mi_01&col01",
          "/emulated/hidraw1#vid_320f&pid_221d&mi_01&col02",
          "/emulated/hidraw1#vid_320f&pid_221d&mi_01&col03",
          "/emulated/hidraw1#vid_320f&pid_221d&mi_01&col04"}},
        {"headset", {"/emulated/hidraw0#vid_0c76&pid_1630&mi_03"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new backend for each case makes the node numbers start at hidraw0 again.
        auto backend = std::make_shared<EmulatedBackend>();
        backend->plug(makePeripheral(c.name));
        std::vector<std::string> paths;
        ASSERT_TRUE(backend->enumerate(paths));
        EXPECT_EQ(paths, c.paths);
    }
}

TEST(EmulatedPeripherals, CollectionsCarryTheExpectedUsages) {
    for (const auto& name : peripheralNames()) {
        SCOPED_TRACE(std::string(name));
        const auto device = makePeripheral(name);
        ASSERT_TRUE(device);
        if (name == "headset") {
            const auto* iface = device->findInterface(3);
            ASSERT_TRUE(iface);
            ASSERT_EQ(iface->descriptor.collections.size(), 1u);
            EXPECT_EQ(iface->descriptor.collections[0].usagePage(), 0x0C);
            EXPECT_EQ(iface->descriptor.collections[0].caps().outputReportByteLength, 17);
            // The checks below expect four collections on interface 1, which the headset does not
            // have.
            continue;
        }
        const auto* iface = device->findInterface(1);
        ASSERT_TRUE(iface);
        ASSERT_EQ(iface->descriptor.collections.size(), 4u);
        // Collections are indexed from 0, so 2 and 3 are the ones whose paths end in col03 and
        // col04.
        const auto& consumer = iface->descriptor.collections[2];
        const auto& vendor = iface->descriptor.collections[3];
        EXPECT_EQ(consumer.usagePage(), 0x0C);
        EXPECT_EQ(consumer.usage(), 0x01);
        EXPECT_EQ(vendor.usagePage(), 0xFF1C);
        EXPECT_EQ(vendor.usage(), 0x92);
        EXPECT_EQ(vendor.caps().inputReportByteLength, 64);
        EXPECT_EQ(vendor.caps().outputReportByteLength, 64);
        EXPECT_TRUE(vendor.ownsReport(platform::HidReportType::Output, 4));
    }
}

TEST(EmulatedBackend, NodesAreReusedLowestFirstAndUnplugEndsPresence) {
    auto backend = std::make_shared<EmulatedBackend>();
    auto keyboard = makePeripheral("keyboard");
    auto headset = makePeripheral("headset");
    backend->plug(keyboard);
    backend->plug(headset);
    const auto headsetPath = backend->pathsOf(*headset).at(0);
    EXPECT_EQ(headsetPath, "/emulated/hidraw2#vid_0c76&pid_1630&mi_03");
    EXPECT_TRUE(backend->isPresent(headsetPath));
    backend->unplug(keyboard);
    EXPECT_FALSE(keyboard->plugged());
    EXPECT_TRUE(backend->isPresent(headsetPath));
    auto mouse = makePeripheral("mouse");
    backend->plug(mouse);
    // The keyboard held nodes 0 and 1 and the headset node 2. Unplugging the keyboard frees its
    // two, so the mouse starts at 0 while the headset keeps its path.
    EXPECT_EQ(backend->pathsOf(*mouse).front(), "/emulated/hidraw0#vid_320f&pid_50ef&mi_00");
    backend->unplug(headset);
    EXPECT_FALSE(backend->isPresent(headsetPath));
}

TEST(EmulatedBackend, InputReportsNeedAPluggedDeviceAndAnOwningCollection) {
    auto backend = std::make_shared<EmulatedBackend>();
    auto keyboard = makePeripheral("keyboard");
    // The first byte is the report id. A collection of interface 1 owns id 3 but none owns id 9,
    // so the second report is refused even with the keyboard plugged.
    const uint8_t consumer[] = {0x03, 0x01, 0x04};
    const uint8_t unknown[] = {0x09, 0x00};
    EXPECT_FALSE(keyboard->sendInputReport(1, consumer));
    backend->plug(keyboard);
    EXPECT_TRUE(keyboard->sendInputReport(1, consumer));
    EXPECT_FALSE(keyboard->sendInputReport(1, unknown));
    EXPECT_FALSE(keyboard->sendInputReport(5, consumer));
}

TEST(EmulatedBackend, FullQueueDropsTheOldestReport) {
    auto backend = std::make_shared<EmulatedBackend>();
    auto keyboard = makePeripheral("keyboard");
    backend->plug(keyboard);
    auto file =
        backend->open(backend->pathsOf(*keyboard).at(3), {true, false, true, false}, nullptr);
    ASSERT_TRUE(file);
    // With a queue of N, reports 0 to N + 4 are sent and the first five fall out, so the first one
    // read carries 5 whatever N is.
    for (int i = 0; i < static_cast<int>(EmulatedBackend::kInputQueueDepth) + 5; ++i) {
        const uint8_t report[] = {0x03, static_cast<uint8_t>(i), 0x00};
        keyboard->sendInputReport(1, report);
    }
    uint8_t buffer[3];
    size_t got = 0;
    ASSERT_EQ(file->read(buffer, got, 0, nullptr), platform::IoStatus::Ok);
    EXPECT_EQ(buffer[1], 5);
}

TEST(EmulationList, ParsesNamesAndRejectsUnknownOnes) {
    std::vector<std::string> names;
    std::string error;
    ASSERT_TRUE(parseEmulationList("", names, error));
    EXPECT_EQ(names, (std::vector<std::string>{"keyboard", "mouse", "mousepad", "headset"}));
    // Blanks around names and empty entries are skipped, and a repeated name counts once, at its
    // first place. The result replaces the four names left by the call before.
    ASSERT_TRUE(parseEmulationList("mouse-receiver, keyboard,,keyboard", names, error));
    EXPECT_EQ(names, (std::vector<std::string>{"mouse-receiver", "keyboard"}));
    EXPECT_FALSE(parseEmulationList("keyboard,toaster", names, error));
    EXPECT_NE(error.find("toaster"), std::string::npos);
}

}  // namespace
}  // namespace halvex::emulator
