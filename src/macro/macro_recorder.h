// The step list of the macro editor and what recording does to it: keyboard and mouse
// events from the input hook become steps at the place the recording mode says, with the
// delay the delay mode gives, and steps are inserted, moved and deleted by hand. No user
// interface here: the editor shows these rows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "macro/macro_model.h"
#include "macro/macro_steps.h"

namespace halvex::macro {

enum class RecordMode { Append = 0, InsertBefore = 1, InsertAfter = 2, Replace = 3 };
// Hook mode that each recording mode installs: 4, 8, 16, 32.
int HookModeOf(RecordMode mode);

enum class DelayMode { Measured = 1, Fixed = 2, None = 3 };

inline constexpr uint16_t kMinFixedDelay = 10;
inline constexpr uint16_t kStartFixedDelay = 50;

// A row of the step list. A row without a step is what recording past the limit leaves: it
// ends the list at save.
using StepRow = std::optional<MacroEvent>;

class MacroRecorder {
public:
    // A new list (a macro selected or reloaded): nothing selected.
    void load(std::vector<MacroEvent> steps);
    const std::vector<StepRow>& rows() const { return rows_; }
    int selected() const { return selected_; }
    // -1 or out of range selects nothing.
    void select(int row);
    // A delay typed into a row's box.
    void setDelay(int row, uint16_t delay);

    void start(RecordMode mode, DelayMode delay, int64_t nowMs);
    void stop() { recording_ = false; }
    bool recording() const { return recording_; }
    RecordMode mode() const { return mode_; }
    DelayMode delayMode() const { return delayMode_; }

    // The fixed delay typed as `text` (unsigned decimal). Above 65535 it is 65535, below
    // 10 it is 10 and `raised` is set (the user is told). Returns the stored value.
    uint16_t setFixedDelayText(std::string_view text, bool* raised = nullptr);
    uint16_t fixedDelay() const { return fixedDelay_; }

    // Hook events while recording. `down`: a key-down or system-key-down message. Returns
    // whether the list changed.
    bool keyEvent(bool down, uint8_t scanCode, bool extended, int64_t nowMs);
    // `onStopButton`: the pointer is over the Stop button (a left click there is not a step).
    bool mouseEvent(uint16_t message, int xButton, bool onStopButton, int64_t nowMs);

    // Context-menu button steps ("left_click", "back_up", ...) and pointer moves, each
    // with the fixed delay, after the selected row.
    bool insertMenuSteps(std::string_view item);
    bool insertMove(MoveDirection direction, int distance);

    // Row operations on the selected row; the moved row stays selected.
    void moveUp();
    void moveDown();
    void moveToTop();
    void moveToBottom();
    void removeSelected();
    void removeAll();

    // The steps to save: the rows up to the first without a step. More than 250 rows trims
    // the list to 250 and gives none (`overflow` set): nothing is written then.
    std::vector<MacroEvent> stepsToSave(bool* overflow = nullptr);

    // Whether any step was ever recorded by this editor.
    bool stepRecorded() const { return stepRecorded_; }

private:
    bool full();
    // The delay of a new step in the current delay mode (measured advances the clock).
    uint16_t nextDelay(int64_t nowMs);
    bool addRecorded(const MacroEvent& step, int64_t nowMs);
    bool replaceSelected(const MacroEvent& step);
    bool insertManual(const MacroEvent& step);
    void moveTo(int target);

    std::vector<StepRow> rows_;
    int selected_ = -1;
    bool recording_ = false;
    RecordMode mode_ = RecordMode::Append;
    DelayMode delayMode_ = DelayMode::Measured;
    uint16_t fixedDelay_ = kStartFixedDelay;
    int64_t lastStepMs_ = 0;
    bool stepRecorded_ = false;
    // Each mode's handler filters key repeats and repeated button messages on its own.
    struct LastKey {
        uint8_t scanCode = 0;
        bool extended = false;
    };
    std::array<LastKey, 4> lastKey_{};
    std::array<uint16_t, 4> lastButtonMessage_{};
};

}  // namespace halvex::macro
