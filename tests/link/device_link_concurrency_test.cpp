// One thread streams colour frames while another writes key tables and settings on the
// same link.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <iostream>
#include <thread>

#include "link/device_link.h"
#include "support/emulated_link.h"

namespace halvex::link {
namespace {

using namespace std::chrono_literals;
using emulator::Region;

// Since 7 and 31 are odd, neighbouring bytes and neighbouring seeds give different values modulo
// 256, so data left from the previous round or moved by one chunk fails a comparison. Seed 1000
// starts 24, 31, 38; seed 1001 starts 55.
std::vector<uint8_t> pattern(size_t size, unsigned seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(seed * 31 + i * 7);
    }
    return bytes;
}

void runConcurrently(const char* path) {
    testing::EmulatedLink setup({"keyboard", "keyboard-receiver"}, path);
    auto& link = setup.link;
    auto& keyboard = setup.peripheral();
    constexpr size_t kTable = 3 * 132;
    ASSERT_TRUE(link.setTableSize(kTable));
    // Rounded up for the short last chunk: 396 bytes make 8 chunks of 56 by cable and 17 of 24
    // through the receiver.
    const size_t chunksPerFrame = (kTable + link.chunkSize() - 1) / link.chunkSize();

    std::atomic<bool> stop{false};
    // Both lambdas capture locals by reference. std::launch::async runs them on threads of their
    // own, and the future's destructor waits for the thread, so an early return from a failed
    // assertion cannot leave one using destroyed locals.
    auto streamer = std::async(std::launch::async, [&] {
        uint64_t frames = 0;
        int failures = 0;
        while (!stop.load()) {
            // Failures are counted, not asserted, because an ASSERT needs a function returning
            // void. A frame whose chunks were dropped still returns 1.
            if (link.StreamKeyColours(pattern(kTable, static_cast<unsigned>(frames))) != 1) {
                ++failures;
            }
            ++frames;
            // A preview timer sends a frame every few milliseconds.
            std::this_thread::sleep_for(1ms);
        }
        return std::make_pair(frames, failures);
    });
    auto writer = std::async(std::launch::async, [&] {
        int rounds = 0;
        std::vector<std::string> errors;
        while (!stop.load()) {
            const auto table = pattern(kTable, 1000u + static_cast<unsigned>(rounds));
            const auto block = pattern(64, 2000u + static_cast<unsigned>(rounds));
            // A braced list is evaluated left to right, so each write really runs between its own
            // ConfigBegin and ConfigEnd.
            const int results[] = {
                link.ConfigBegin(), link.WriteKeyTable(0, table),  link.ConfigEnd(),
                link.ConfigBegin(), link.WriteSettings(64, block), link.ConfigEnd()};
            for (int r : results) {
                if (r != 1) {
                    errors.push_back("round " + std::to_string(rounds) + ": result " +
                                     std::to_string(r));
                }
            }
            // The streamer's frames go to Region::Frame, so the key table read here holds what
            // this thread wrote last.
            const auto stored = keyboard.region(Region::KeyTable);
            if (!std::equal(table.begin(), table.end(), stored.begin())) {
                errors.push_back("round " + std::to_string(rounds) + ": key table differs");
            }
            // Offset 64 is the start of block 1, as the keyboard's settings blocks are 64 bytes
            // apart.
            if (keyboard.settingsBlock(1) != block) {
                errors.push_back("round " + std::to_string(rounds) + ": settings differ");
            }
            ++rounds;
        }
        return std::make_pair(rounds, errors);
    });

    std::this_thread::sleep_for(3s);
    stop.store(true);
    ASSERT_EQ(streamer.wait_for(20s), std::future_status::ready) << "streamer stuck";
    ASSERT_EQ(writer.wait_for(20s), std::future_status::ready) << "writer stuck";
    const auto [frames, streamFailures] = streamer.get();
    const auto [rounds, errors] = writer.get();
    EXPECT_EQ(streamFailures, 0);
    // The message is evaluated on failure alone, so front() is not reached when the vector is
    // empty.
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_GT(rounds, 3);
    EXPECT_GT(frames, 10u);

    // Every chunk was either sent or dropped. Whether any was dropped depends on how the
    // two threads happened to meet (a loaded machine may run them apart); dropping itself
    // is checked without timing by DeviceLinkBusy.FrameChunksAreDroppedOnlyWhileBusy.
    EXPECT_EQ(keyboard.requestCount(0x12) + link.droppedFrameChunks(), frames * chunksPerFrame);
    std::cout << frames << " frames, " << link.droppedFrameChunks() << " of "
              << frames * chunksPerFrame << " chunks dropped; " << rounds
              << " configuration rounds\n";

    // On the wire every request was answered before the next went out, with its own
    // command byte.
    const auto all = setup.wire.all();
    // The records must alternate: expected holds the direction due next, and command the byte
    // (index 3 of a report) that the reply has to echo.
    char expected = '>';
    uint8_t command = 0;
    size_t pairs = 0;
    for (const auto& r : all) {
        if (!r.path.ends_with("&col04")) {
            continue;
        }
        ASSERT_EQ(r.direction, expected) << "after " << pairs << " pairs";
        if (r.direction == '>') {
            command = r.bytes[3];
            expected = '<';
        } else {
            ASSERT_EQ(r.bytes[3], command) << "after " << pairs << " pairs";
            expected = '>';
            ++pairs;
        }
    }
    // Being back at '>' means that the last request was answered too.
    EXPECT_EQ(expected, '>');
    EXPECT_FALSE(link.busy());

    // Once alone, a frame arrives whole.
    const auto last = pattern(kTable, 7);
    ASSERT_EQ(link.StreamKeyColours(last), 1);
    EXPECT_EQ(keyboard.region(Region::Frame), last);
}

TEST(DeviceLinkConcurrency, FramesAndConfigurationShareTheCableLink) {
    runConcurrently("keyboard");
}

TEST(DeviceLinkConcurrency, FramesAndConfigurationShareTheReceiverLink) {
    runConcurrently("keyboard-receiver");
}

}  // namespace
}  // namespace halvex::link
