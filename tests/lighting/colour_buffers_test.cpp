// The colour list and zone records a device's preview and its page share.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <utility>

#include "lighting/colour_buffers.h"

namespace halvex::lighting {
namespace {

TEST(ColourBuffers, KeyColoursIgnoreIndexesOutsideTheList) {
    ColourBuffers buffers;
    buffers.setLedCount(20);
    buffers.setKeyColour(3, 0x80112233);
    EXPECT_EQ(buffers.getKeyColour(3), 0x80112233u);
    buffers.setKeyColour(-1, 0xFFFFFFFF);
    buffers.setKeyColour(20, 0xFFFFFFFF);
    EXPECT_EQ(buffers.getKeyColour(-1), 0u);
    EXPECT_EQ(buffers.getKeyColour(20), 0u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(buffers.getKeyColour(i), i == 3 ? 0x80112233u : 0u) << i;
    }
    // The same count again still clears every colour and zone.
    buffers.setZone(2, ZoneRecord{1, 2, 3});
    buffers.setLedCount(20);
    EXPECT_EQ(buffers.getKeyColour(3), 0u);
    EXPECT_EQ(buffers.zone(2), ZoneRecord{});
}

TEST(ColourBuffers, PackedColourKeepsItsChannelOrder) {
    ColourBuffers buffers;
    buffers.setLedCount(2);
    buffers.setKeyColour(1, 0x40302010);
    std::array<KeyColour, 4> out{};
    // Only what the list holds is copied; the rest of `out` is left alone.
    out[2] = {9, 9, 9, 9};
    EXPECT_EQ(buffers.copyColours(out), 2u);
    EXPECT_EQ(out[1], (KeyColour{0x10, 0x20, 0x30, 0x40}));
    EXPECT_EQ(out[2], (KeyColour{9, 9, 9, 9}));
}

TEST(ColourBuffers, ZonesOutsideTheListAreIgnored) {
    ColourBuffers buffers;
    buffers.setLedCount(3);
    buffers.setZone(3, ZoneRecord{7});
    buffers.setZone(-1, ZoneRecord{7});
    buffers.setZone(2, ZoneRecord{5, 4});
    EXPECT_EQ(buffers.zone(3), ZoneRecord{});
    EXPECT_EQ(buffers.zone(2), (ZoneRecord{5, 4}));
    buffers.withZones([](std::span<ZoneRecord> zones) {
        ASSERT_EQ(zones.size(), 3u);
        EXPECT_EQ(zones[2][0], 5);
    });
}

// A writer thread and a reader on another thread, as the preview and the page timer are;
// run under the thread sanitizer, a missing lock shows here.
TEST(ColourBuffers, PreviewAndPageShareTheListUnderItsLock) {
    ColourBuffers buffers;
    buffers.setLedCount(64);
    std::jthread preview([&](std::stop_token stop) {
        for (uint8_t step = 0; !stop.stop_requested(); ++step) {
            buffers.withFrame([&](ColourBuffers::Frame& frame) {
                for (auto& c : frame.colours) {
                    c = {step, step, step, 255};
                }
                frame.anim.counters.position = step;
            });
        }
    });
    std::array<KeyColour, 64> shown{};
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(buffers.copyColours(shown), 64u);
        // A frame is never seen half written.
        for (const auto& c : shown) {
            ASSERT_EQ(c.red, shown[0].red);
        }
    }
}

TEST(ColourBuffers, AnArmedNoticeComesOnceFromTheThreadThatChangedTheColours) {
    ColourBuffers buffers;
    buffers.setLedCount(4);
    std::atomic<int> notices{0};
    std::thread::id told;
    buffers.setChangeNotice([&] {
        ++notices;
        told = std::this_thread::get_id();
        // The lock is free again: the notice may look at the colours.
        EXPECT_EQ(buffers.getKeyColour(1), 0xff0000ffu);
    });

    buffers.setKeyColour(1, 0xff0000ff);  // not armed: nothing
    EXPECT_EQ(notices.load(), 0);

    buffers.armChangeNotice();
    std::thread thread([&] {
        buffers.withFrame([](ColourBuffers::Frame& frame) { frame.colours[2].red = 7; });
        buffers.withFrame([](ColourBuffers::Frame& frame) { frame.colours[2].red = 8; });
    });
    const std::thread::id writer = thread.get_id();
    thread.join();
    EXPECT_EQ(notices.load(), 1);
    EXPECT_EQ(told, writer);
    // A read changes nothing and tells nobody.
    buffers.armChangeNotice();
    std::array<KeyColour, 4> out{};
    buffers.copyColours(out);
    std::as_const(buffers).withFrame([](const ColourBuffers::Frame&) {});
    EXPECT_EQ(notices.load(), 1);
    // Taken back before any change: it never comes.
    EXPECT_TRUE(buffers.disarmChangeNotice());
    buffers.setKeyColour(1, 0xff0000ff);
    EXPECT_EQ(notices.load(), 1);
    EXPECT_FALSE(buffers.disarmChangeNotice());
}

}  // namespace
}  // namespace halvex::lighting
