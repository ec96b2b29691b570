// System-wide keyboard and mouse input while a macro or a key is being recorded. Every
// event becomes a record with the fields of the Windows low-level hooks (virtual key, set-1
// scan code, extended flag, mouse message, X-button number), so the macro code above this
// layer needs no knowledge of the display system.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace halvex::platform {

// Keyboard and mouse messages of the records.
namespace input_message {
inline constexpr uint32_t kKeyDown = 0x0100;
inline constexpr uint32_t kKeyUp = 0x0101;
inline constexpr uint32_t kSysKeyDown = 0x0104;
inline constexpr uint32_t kSysKeyUp = 0x0105;
inline constexpr uint32_t kLButtonDown = 0x0201;
inline constexpr uint32_t kLButtonUp = 0x0202;
inline constexpr uint32_t kRButtonDown = 0x0204;
inline constexpr uint32_t kRButtonUp = 0x0205;
inline constexpr uint32_t kMButtonDown = 0x0207;
inline constexpr uint32_t kMButtonUp = 0x0208;
inline constexpr uint32_t kMouseWheel = 0x020A;
inline constexpr uint32_t kXButtonDown = 0x020B;
inline constexpr uint32_t kXButtonUp = 0x020C;
inline constexpr uint32_t kMouseHWheel = 0x020E;
}  // namespace input_message

// Flags of a keyboard record.
inline constexpr uint32_t kKeyExtended = 0x01;
inline constexpr uint32_t kKeyAltDown = 0x20;
inline constexpr uint32_t kKeyReleased = 0x80;

// The layout of the Windows KBDLLHOOKSTRUCT.
struct KeyboardHookRecord {
    uint32_t vkCode = 0;
    uint32_t scanCode = 0;
    uint32_t flags = 0;
    uint32_t time = 0;  // the display system's event time, in ms
    uintptr_t extraInfo = 0;
};

// The layout of the Windows MOUSEHOOKSTRUCTEX.
struct MouseHookRecord {
    int32_t x = 0;  // screen coordinates
    int32_t y = 0;
    uintptr_t window = 0;
    uint32_t hitTest = 0;
    uintptr_t extraInfo = 0;
    uint32_t mouseData = 0;  // high word: X-button number (1 back, 2 forward) or wheel delta
};

struct InputRecord {
    bool keyboard = true;
    uint32_t message = 0;
    KeyboardHookRecord key;  // for keyboard records
    MouseHookRecord mouse;   // for mouse records
    // When the event happened, in ms of the steady clock of this process.
    int64_t tick = 0;
};

// One row of the key mapping: the display system's key code (XKB, which is the Linux
// input code plus 8 under X11 and Wayland alike) and the Windows fields of that key.
struct KeyMapping {
    uint16_t keycode = 0;
    uint16_t virtualKey = 0;
    uint8_t scanCode = 0;
    bool extended = false;
};

// Every key the program can record, one row each.
std::span<const KeyMapping> KeyMappingTable();
std::optional<KeyMapping> MapKeycode(unsigned keycode);

// Turns the display system's key and button events into records, following which Alt and
// Ctrl keys are down for the system-key messages and flags.
class InputRecordMapper {
public:
    // Keys the table does not know still give a record, with virtual key and scan code 0.
    InputRecord key(unsigned keycode, bool press, uint32_t time);
    // Buttons 1-3 left, middle, right; 8 and 9 the X buttons 1 (back) and 2 (forward);
    // presses of 4-7 the wheels (their releases, and other buttons, give none).
    std::optional<InputRecord> button(unsigned button, bool press, int x, int y, uint32_t time);

private:
    bool altDown() const { return leftAlt_ || rightAlt_; }
    bool ctrlDown() const { return leftCtrl_ || rightCtrl_; }

    bool leftAlt_ = false;
    bool rightAlt_ = false;
    bool leftCtrl_ = false;
    bool rightCtrl_ = false;
};

// Places event times of the display system (32-bit ms of its own clock) on the steady clock
// of this process: the first event's arrival anchors the display's clock, and later events
// keep the display's own gaps, so queueing delays do not become gaps between steps.
class EventClock {
public:
    int64_t toTick(uint32_t eventTime, int64_t arrivalTick);

    // A lag this far from the anchor's means the display's clock jumped; it is anchored anew.
    static constexpr int32_t kMaxQueueing = 10000;

private:
    bool known_ = false;
    uint32_t anchorLag_ = 0;
};

// Milliseconds of the steady clock, as EventClock and the recorder use them.
int64_t steadyTickMs();

// A source of system-wide input. start() and stop() come from one thread (the user
// interface's); the sink is called on the capture's own thread.
class InputCapture {
public:
    using Sink = std::function<void(const InputRecord&)>;

    virtual ~InputCapture() = default;
    // False, with a reason a user can act on, when the input cannot be observed.
    virtual bool start(Sink sink, std::string& error) = 0;
    virtual void stop() = 0;
    // While on, keys reach no other program (Caps Lock, Num Lock and Scroll Lock still
    // toggle). `window` is the window that keeps the focus meanwhile, 0 for none.
    virtual void setKeyboardGrab(bool on, uint64_t window) = 0;
    // Whether keys are kept from other programs now (a grab can fail: another program
    // may hold one).
    virtual bool keyboardGrabbed() const = 0;
};

// X11 with the RECORD extension, on connections and a thread of its own. `display` names
// the display; empty takes DISPLAY.
std::unique_ptr<InputCapture> makeX11InputCapture(const std::string& display = {});

}  // namespace halvex::platform
