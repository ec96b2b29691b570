// What recording, inserting and moving do to the macro editor's step list.
#include <gtest/gtest.h>

#include "macro/macro_recorder.h"

namespace halvex::macro {
namespace {

using mouse_message::kLButtonDown;
using mouse_message::kLButtonUp;
using mouse_message::kRButtonDown;
using mouse_message::kXButtonDown;

constexpr uint8_t kScanA = 0x1E;
constexpr uint8_t kScanB = 0x30;
// Both Ctrl keys share this scan code; the extended flag passed to keyEvent() is what makes it the
// right one.
constexpr uint8_t kScanRightCtrl = 0x1D;

// Key steps of A and B (usages 4 and 5), with the delays the tests expect.
MacroEvent a(bool down, uint16_t delay) {
    return {down, 4, step_type::kKey, delay};
}
MacroEvent b(bool down, uint16_t delay) {
    return {down, 5, step_type::kKey, delay};
}

std::vector<MacroEvent> steps(const MacroRecorder& r) {
    std::vector<MacroEvent> out;
    for (const StepRow& row : r.rows()) {
        // A row may hold no step. It is turned into one of type 0xFF, which no expected list
        // contains, so a comparison fails plainly instead of reading an empty optional.
        out.push_back(row.value_or(MacroEvent{false, 0, 0xFF, 0}));
    }
    return out;
}

TEST(MacroRecorder, MeasuredDelaysAreTheTimeUntilTheNextStep) {
    MacroRecorder r;
    r.start(RecordMode::Append, DelayMode::Measured, 1000);
    EXPECT_TRUE(r.keyEvent(true, kScanA, false, 1500));
    // Key repeat: one down however long the key is held.
    EXPECT_FALSE(r.keyEvent(true, kScanA, false, 1530));
    EXPECT_FALSE(r.keyEvent(true, kScanA, false, 1560));
    EXPECT_TRUE(r.keyEvent(false, kScanA, false, 1620));
    EXPECT_TRUE(r.keyEvent(true, kScanB, false, 1800));
    // A step's delay is filled in when the next one arrives: 1620 - 1500 = 120, then 1800 - 1620 =
    // 180, and the last row stays 0. The ignored repeats must not move the reference time, or the
    // first delay would be 1620 - 1560 = 60. The 500 ms between start() and the first key are
    // stored nowhere.
    EXPECT_EQ(steps(r), (std::vector{a(true, 120), a(false, 180), b(true, 0)}));
    EXPECT_EQ(r.selected(), 2);
    // A key the table does not know, and a right Ctrl (a modifier step, extended).
    EXPECT_FALSE(r.keyEvent(true, 0x76, true, 1900));
    EXPECT_TRUE(r.keyEvent(true, kScanRightCtrl, true, 2000));
    // Counted from B's press at 1800. The refused key at 1900 does not restart the clock, or this
    // would be 100.
    EXPECT_EQ(r.rows()[2]->delay, 200);
    EXPECT_EQ(r.rows()[3], (MacroEvent{true, 0x10, step_type::kModifier, 0}));
    // A gap longer than a delay holds.
    r.keyEvent(false, kScanRightCtrl, true, 2000 + 70000);
    // The 70000 ms gap is held at the maximum; cut to 16 bits it would wrap to 4464.
    EXPECT_EQ(r.rows()[3]->delay, 65535);
}

TEST(MacroRecorder, FixedAndNoDelays) {
    for (const auto& [mode, expected] : {std::pair{DelayMode::Fixed, 50}, {DelayMode::None, 0}}) {
        MacroRecorder r;
        r.start(RecordMode::Append, mode, 0);
        r.keyEvent(true, kScanA, false, 10);
        EXPECT_EQ(r.rows()[0]->delay, 0);  // the first row of an empty list
        r.keyEvent(false, kScanA, false, 999);
        r.keyEvent(true, kScanB, false, 5000);
        const uint16_t d = static_cast<uint16_t>(expected);
        // The event times play no part in these modes. The first row got its delay only when the
        // second step came, while the last row has it without any step following.
        EXPECT_EQ(steps(r), (std::vector{a(true, d), a(false, d), b(true, d)}));
    }
}

TEST(MacroRecorder, FixedDelayTextIsHeldBetween10And65535) {
    struct Case {
        const char* text;
        uint16_t stored;
        bool raised;
    };
    // Only a value lifted to the minimum of 10 sets the flag, and text without a number counts as
    // too small. Lowering to 65535 happens without notice.
    const Case cases[] = {{"5", 10, true},
                          {"70000", 65535, false},
                          {"250", 250, false},
                          {"abc", 10, true},
                          {"99999999999999999999", 65535, false},
                          {"65535", 65535, false}};
    for (const Case& c : cases) {
        MacroRecorder r;
        bool raised = false;
        EXPECT_EQ(r.setFixedDelayText(c.text, &raised), c.stored) << c.text;
        EXPECT_EQ(raised, c.raised) << c.text;
        EXPECT_EQ(r.fixedDelay(), c.stored);
    }
}

TEST(MacroRecorder, InsertBeforeAndAfterTheSelectedRow) {
    MacroRecorder r;
    // Loading leaves no row selected, which is why the first event below has nowhere to go.
    r.load({a(true, 5), a(false, 6), b(true, 7), b(false, 8)});
    r.start(RecordMode::InsertBefore, DelayMode::Fixed, 0);
    // Nothing selected: the event is dropped.
    EXPECT_FALSE(r.keyEvent(true, kScanA, false, 1));
    r.select(2);
    // A fresh editor has recorded nothing yet, so the row before keeps its delay...
    EXPECT_TRUE(r.keyEvent(false, kScanA, false, 2));
    EXPECT_EQ(steps(r),
              (std::vector{a(true, 5), a(false, 6), a(false, 50), b(true, 7), b(false, 8)}));
    EXPECT_EQ(r.selected(), 3);  // the old third row, still selected
    // ... and takes the fixed delay once a step was recorded.
    r.keyEvent(true, kScanB, false, 3);
    EXPECT_EQ(r.rows()[2]->delay, 50);
    // The second step goes in before the same old row, and therefore after the first one, so
    // inserted steps keep the order in which they were recorded.
    EXPECT_EQ(r.rows()[3], b(true, 50));
    EXPECT_EQ(r.selected(), 4);

    r.stop();
    r.start(RecordMode::InsertAfter, DelayMode::None, 0);
    r.select(0);
    EXPECT_TRUE(r.keyEvent(true, kScanA, false, 5));
    // The earlier recording still counts after stop() and start(), so the row before the new one
    // takes the current mode's delay and its 5 becomes 0.
    EXPECT_EQ(r.rows()[0]->delay, 0);
    EXPECT_EQ(r.rows()[1], a(true, 0));
    // The selection moves on to the new row, so a further step would follow it rather than land
    // between the two.
    EXPECT_EQ(r.selected(), 1);
}

TEST(MacroRecorder, MouseStepsSkipRepeatsOtherMessagesAndTheStopButton) {
    MacroRecorder r;
    r.start(RecordMode::Append, DelayMode::None, 0);
    EXPECT_TRUE(r.mouseEvent(kRButtonDown, 0, false, 1));
    EXPECT_FALSE(r.mouseEvent(kRButtonDown, 0, false, 2));  // the same message again
    EXPECT_FALSE(r.mouseEvent(0x020A, 0, false, 3));        // the wheel is no step
    EXPECT_FALSE(r.mouseEvent(kXButtonDown, 3, false, 4));  // no such X button
    EXPECT_TRUE(r.mouseEvent(kXButtonDown, 2, false, 5));   // forward
    // The click on Stop is left out.
    EXPECT_FALSE(r.mouseEvent(kLButtonDown, 0, true, 6));
    EXPECT_FALSE(r.mouseEvent(kLButtonUp, 0, true, 7));
    EXPECT_TRUE(r.mouseEvent(kLButtonDown, 0, false, 8));
    ASSERT_EQ(r.rows().size(), 3u);
    EXPECT_EQ(r.rows()[0], (MacroEvent{true, 0x02, step_type::kMouseButton, 0}));
    // The X button number becomes a button code: 2 is stored as 0x10, beside 0x01 for left and
    // 0x02 for right.
    EXPECT_EQ(r.rows()[1], (MacroEvent{true, 0x10, step_type::kMouseButton, 0}));
    EXPECT_EQ(r.rows()[2], (MacroEvent{true, 0x01, step_type::kMouseButton, 0}));
}

TEST(MacroRecorder, ReplaceKeepsActionAndDelay) {
    MacroRecorder r;
    r.load({a(true, 40), a(false, 60)});
    r.start(RecordMode::Replace, DelayMode::None, 0);
    EXPECT_FALSE(r.keyEvent(true, kScanA, false, 1));  // nothing selected
    r.select(1);
    EXPECT_TRUE(r.keyEvent(true, kScanB, false, 2));
    // Only the key and the step type are taken from the event. Row 1 stays a release with its 60
    // ms, although B was pressed and the mode is None. It also stays selected, so the mouse press
    // below replaces the same row again.
    EXPECT_EQ(steps(r), (std::vector{a(true, 40), b(false, 60)}));
    EXPECT_TRUE(r.mouseEvent(kRButtonDown, 0, false, 3));
    EXPECT_EQ(r.rows()[1], (MacroEvent{false, 0x02, step_type::kMouseButton, 60}));
}

TEST(MacroRecorder, MenuAndMoveInsertsGoAfterTheSelection) {
    MacroRecorder r;
    r.setFixedDelayText("30");
    EXPECT_TRUE(r.insertMenuSteps("left_click"));  // an empty list: at 0
    // One menu click adds a press and a release, each with the fixed delay, and leaves the second
    // of them selected.
    EXPECT_EQ(steps(r), (std::vector<MacroEvent>{{true, 0x01, 1, 30}, {false, 0x01, 1, 30}}));
    EXPECT_EQ(r.selected(), 1);
    r.select(-1);
    EXPECT_TRUE(r.insertMove(MoveDirection::Up, 300));  // nothing selected: at 1
    // With no selection the move is treated as if row 0 were selected, so it lands between the
    // press and the release. The button field is one byte and keeps the low part of the distance:
    // 300 & 0xFF = 44.
    EXPECT_EQ(r.rows()[1], (MacroEvent{true, 300 & 0xFF, step_type::kMoveVertical, 30}));
    EXPECT_FALSE(r.insertMenuSteps("wheel_click"));
    // The refused menu name added nothing: two click steps and one move.
    EXPECT_EQ(r.rows().size(), 3u);
}

TEST(MacroRecorder, RowOperationsMoveTheSelectedRow) {
    MacroRecorder r;
    const std::vector rows{a(true, 1), a(false, 2), b(true, 3), b(false, 4)};
    r.load(rows);
    r.select(2);
    r.moveUp();
    EXPECT_EQ(steps(r), (std::vector{rows[0], rows[2], rows[1], rows[3]}));
    EXPECT_EQ(r.selected(), 1);
    r.moveToBottom();
    // Moving to the bottom takes the row out and closes the gap, so the rows it passes keep their
    // order; it is not a swap with the last row.
    EXPECT_EQ(steps(r), (std::vector{rows[0], rows[1], rows[3], rows[2]}));
    r.moveDown();  // already last
    EXPECT_EQ(r.selected(), 3);
    r.moveToTop();
    EXPECT_EQ(steps(r), (std::vector{rows[2], rows[0], rows[1], rows[3]}));
    // The selection followed the row to the top, so this removes rows[2], the one selected at the
    // start.
    r.removeSelected();
    EXPECT_EQ(steps(r), (std::vector{rows[0], rows[1], rows[3]}));
    r.removeAll();
    EXPECT_TRUE(r.rows().empty());
    EXPECT_EQ(r.selected(), -1);
}

TEST(MacroRecorder, RecordingPastTheLimitLeavesAnEmptyRowAndSaveRefuses) {
    MacroRecorder r;
    r.load(std::vector<MacroEvent>(250, a(true, 1)));
    r.start(RecordMode::Append, DelayMode::None, 0);
    // The list is full at 250 steps, yet the event is still reported as taken; the only sign is
    // the extra row without a step.
    EXPECT_TRUE(r.keyEvent(true, kScanB, false, 1));
    ASSERT_EQ(r.rows().size(), 251u);
    EXPECT_FALSE(r.rows().back().has_value());
    bool overflow = false;
    // This call also changes the list: it refuses to save, sets the flag and drops the excess row.
    // That is why the second call returns all 250 steps and clears the flag.
    EXPECT_TRUE(r.stepsToSave(&overflow).empty());
    EXPECT_TRUE(overflow);
    EXPECT_EQ(r.rows().size(), 250u);
    EXPECT_EQ(r.stepsToSave(&overflow).size(), 250u);
    EXPECT_FALSE(overflow);
}

}  // namespace
}  // namespace halvex::macro
