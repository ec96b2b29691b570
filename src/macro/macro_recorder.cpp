/*
 * Holds the step rows of the macro being edited and changes them from recorded input, manual
 * inserts and row moves. After start, keyEvent and mouseEvent filter repeated input, turn the rest
 * into steps and pass them to addRecorded, which places them by the record mode and fills in
 * delays. The selected row, or -1 for none, steers inserts, replacing and moves, so whatever
 * changes the rows must keep it valid. Too many steps are not refused at once: an empty row marks
 * the overflow until stepsToSave reports it and trims the list.
 */
#include "macro/macro_recorder.h"

#include <algorithm>
#include <charconv>

#include "profile/key_codes.h"

namespace halvex::macro {

// The mode's numeric value is the shift count, so value 0 gives 4 and value 1 gives 8. The result
// is never 0, which CMacroControlUI::recordingChanged uses for "stopped".
int HookModeOf(RecordMode mode) {
    return 4 << static_cast<int>(mode);
}

void MacroRecorder::load(std::vector<MacroEvent> steps) {
    rows_.assign(steps.begin(), steps.end());
    selected_ = -1;
}

void MacroRecorder::select(int row) {
    selected_ = row >= 0 && row < static_cast<int>(rows_.size()) ? row : -1;
}

void MacroRecorder::setDelay(int row, uint16_t delay) {
    if (row >= 0 && row < static_cast<int>(rows_.size()) && rows_[static_cast<size_t>(row)]) {
        rows_[static_cast<size_t>(row)]->delay = delay;
    }
}

void MacroRecorder::start(RecordMode mode, DelayMode delay, int64_t nowMs) {
    mode_ = mode;
    delayMode_ = delay;
    lastStepMs_ = nowMs;
    recording_ = true;
}

uint16_t MacroRecorder::setFixedDelayText(std::string_view text, bool* raised) {
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars leaves `value` untouched on overflow, so without this a huge number would count
    // as 0. Text without leading digits does stay 0.
    if (error == std::errc::result_out_of_range) {
        value = kMaxDelay;
    }
    (void)end;
    if (raised) {
        *raised = false;
    }
    // Text equal to the current delay skips the limits and leaves `raised` false.
    if (value != fixedDelay_) {
        if (value > kMaxDelay) {
            value = kMaxDelay;
        } else if (value < kMinFixedDelay) {
            value = kMinFixedDelay;
            if (raised) {
                *raised = true;
            }
        }
        fixedDelay_ = static_cast<uint16_t>(value);
    }
    return fixedDelay_;
}

uint16_t MacroRecorder::nextDelay(int64_t nowMs) {
    switch (delayMode_) {
        case DelayMode::Measured: {
            // A tick older than the last step counts as no gap. Each call moves the reference time
            // on, so it must be made once per recorded step.
            const int64_t gap = std::max<int64_t>(nowMs - lastStepMs_, 0);
            lastStepMs_ = nowMs;
            return gap > kMaxDelay - 1 ? kMaxDelay : static_cast<uint16_t>(gap);
        }
        case DelayMode::Fixed:
            return fixedDelay_;
        case DelayMode::None:
            break;
    }
    return 0;
}

// Not a plain query: at 250 rows or more each call also appends an empty row. Callers then return
// true without adding their step.
bool MacroRecorder::full() {
    if (rows_.size() < static_cast<size_t>(kMaxMacroEvents)) {
        return false;
    }
    // The empty row makes the next save report the overflow.
    rows_.emplace_back();
    return true;
}

bool MacroRecorder::addRecorded(const MacroEvent& recorded, int64_t nowMs) {
    if (mode_ == RecordMode::Replace) {
        return replaceSelected(recorded);
    }
    if (mode_ != RecordMode::Append && selected_ < 0) {
        return false;
    }
    if (full()) {
        return true;
    }
    size_t at = rows_.size();
    if (mode_ == RecordMode::InsertBefore) {
        at = static_cast<size_t>(selected_);
    } else if (mode_ == RecordMode::InsertAfter) {
        at = static_cast<size_t>(selected_) + 1;
    }
    MacroEvent step = recorded;
    // The new step gets its own delay only in fixed mode and not as the very first row. A measured
    // delay is known only when the next step arrives, which writes it into this row.
    step.delay = at > 0 && delayMode_ == DelayMode::Fixed ? fixedDelay_ : 0;
    if (at > 0) {
        StepRow& before = rows_[at - 1];
        // Measured example: a press at 1000 ms in an empty list only sets the clock; the release
        // at 1080 ms writes 80 into the press row.
        if (stepRecorded_) {
            // A row's delay is the time until the next recorded step.
            const uint16_t delay = nextDelay(nowMs);
            // An empty row has no delay to set, but nextDelay has already moved the clock on.
            if (before) {
                before->delay = delay;
            }
        } else if (delayMode_ == DelayMode::Measured) {
            // Before the first recorded step the preceding row keeps its delay; only the clock
            // starts here.
            lastStepMs_ = nowMs;
        }
    } else if (delayMode_ == DelayMode::Measured) {
        lastStepMs_ = nowMs;
    }
    // Inserting can reallocate the rows, so `before` must not be used from here on.
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), step);
    stepRecorded_ = true;
    // Keeps a run of steps in order. With row 3 selected, InsertBefore puts the step at 3 and
    // selects 4, the same row as before, so the next step lands between the two.
    selected_ = static_cast<int>(mode_ == RecordMode::InsertBefore ? at + 1 : at);
    return true;
}

bool MacroRecorder::replaceSelected(const MacroEvent& recorded) {
    if (selected_ < 0) {
        return false;
    }
    if (full()) {
        return true;
    }
    StepRow& row = rows_[static_cast<size_t>(selected_)];
    if (!row) {
        return false;
    }
    // Only button and type are taken over; the row keeps its press or release mark and its delay.
    row->button = recorded.button;
    row->type = recorded.type;
    return true;
}

bool MacroRecorder::keyEvent(bool down, uint8_t scanCode, bool extended, int64_t nowMs) {
    if (!recording_) {
        return false;
    }
    LastKey& last = lastKey_[static_cast<size_t>(mode_)];
    const bool same = last.scanCode == scanCode && last.extended == extended;
    if (down) {
        if (same) {
            return false;  // auto-repeat
        }
        last = {scanCode, extended};
    } else if (same) {
        // Releasing the last pressed key forgets it, so that pressing it again is not taken for
        // auto-repeat.
        last = {};
    }
    const int row = profile::FindCapturedKey(scanCode, extended);
    const auto step = StepOfKeyRow(row, down);
    // A key without a step is dropped here, after lastKey_ has been updated.
    return step && addRecorded(*step, nowMs);
}

bool MacroRecorder::mouseEvent(uint16_t message, int xButton, bool onStopButton, int64_t nowMs) {
    if (!recording_) {
        return false;
    }
    const int row = MouseStepRowOf(message, xButton);
    if (row < 0) {
        return false;
    }
    uint16_t& last = lastButtonMessage_[static_cast<size_t>(mode_)];
    if (last == message) {
        return false;
    }
    last = message;
    // Left clicks on the stop button end the recording and must not become steps; other mouse
    // buttons there are still recorded.
    if (onStopButton &&
        (message == mouse_message::kLButtonDown || message == mouse_message::kLButtonUp)) {
        return false;
    }
    return addRecorded(StepOfMouseRow(row), nowMs);
}

bool MacroRecorder::insertManual(const MacroEvent& step) {
    if (full()) {
        return true;
    }
    size_t at = 0;
    if (selected_ >= 0) {
        at = static_cast<size_t>(selected_) + 1;
    } else if (!rows_.empty()) {
        // With rows but no selection the step goes in as the second row, not at the end.
        at = 1;
    }
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), step);
    // Selecting the new step makes the next insert follow it, which insertMenuSteps needs to keep
    // its steps in order.
    selected_ = static_cast<int>(at);
    return true;
}

bool MacroRecorder::insertMenuSteps(std::string_view item) {
    const auto steps = MenuButtonSteps(item, fixedDelay_);
    for (const MacroEvent& step : steps) {
        insertManual(step);
    }
    return !steps.empty();
}

bool MacroRecorder::insertMove(MoveDirection direction, int distance) {
    return insertManual(MoveStep(direction, distance, fixedDelay_));
}

void MacroRecorder::moveTo(int target) {
    if (selected_ < 0 || target < 0 || target >= static_cast<int>(rows_.size()) ||
        target == selected_) {
        return;
    }
    const StepRow row = rows_[static_cast<size_t>(selected_)];
    rows_.erase(rows_.begin() + selected_);
    // `target` is the final index in both directions and needs no correction: moving A in A B C to
    // 2 leaves B C after the erase, then gives B C A.
    rows_.insert(rows_.begin() + target, row);
    selected_ = target;
}

void MacroRecorder::moveUp() {
    if (selected_ > 0) {
        moveTo(selected_ - 1);
    }
}

void MacroRecorder::moveDown() {
    if (selected_ >= 0) {
        // On the last row the target equals the row count, and moveTo ignores it.
        moveTo(selected_ + 1);
    }
}

void MacroRecorder::moveToTop() {
    moveTo(0);
}

void MacroRecorder::moveToBottom() {
    moveTo(static_cast<int>(rows_.size()) - 1);
}

void MacroRecorder::removeSelected() {
    if (selected_ >= 0) {
        rows_.erase(rows_.begin() + selected_);
        selected_ = -1;
    }
}

void MacroRecorder::removeAll() {
    rows_.clear();
    selected_ = -1;
}

std::vector<MacroEvent> MacroRecorder::stepsToSave(bool* overflow) {
    const bool over = rows_.size() > static_cast<size_t>(kMaxMacroEvents);
    if (overflow) {
        *overflow = over;
    }
    if (over) {
        // Cuts the list back to 250 rows, so a second call can succeed. The empty result looks
        // like an empty macro, so callers need `overflow` to tell them apart.
        rows_.resize(static_cast<size_t>(kMaxMacroEvents));
        if (selected_ >= kMaxMacroEvents) {
            selected_ = -1;
        }
        return {};
    }
    std::vector<MacroEvent> steps;
    for (const StepRow& row : rows_) {
        if (!row) {
            // An empty row can remain within the limit, for example after an overflow at 251 rows
            // and one removal. Only the steps ahead of it are returned.
            break;
        }
        steps.push_back(*row);
    }
    return steps;
}

}  // namespace halvex::macro
