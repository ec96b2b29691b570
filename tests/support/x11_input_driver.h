// Real key presses and button clicks on a test's own X11 display, through the XTEST
// extension, and a focused window of the test's own that counts the keys it is sent.
#pragma once

#include <string>

struct _XDisplay;

namespace halvex::test {

class X11InputDriver {
public:
    explicit X11InputDriver(const std::string& display);
    ~X11InputDriver();
    X11InputDriver(const X11InputDriver&) = delete;
    X11InputDriver& operator=(const X11InputDriver&) = delete;

    // False when the display cannot be opened or has no XTEST.
    bool ok() const { return display_ != nullptr; }

    // The key code of a key symbol name ("a", "Return", "KP_Enter", "Control_R"); 0 when
    // the display's keyboard has no such key.
    unsigned keycode(const char* keysym) const;
    void key(unsigned keycode, bool press);
    void tap(unsigned keycode);
    void button(unsigned button, bool press);
    void moveTo(int x, int y);
    // Waits until the display has taken everything sent so far.
    void sync();

    // Maps a window, gives it the input focus and from then on counts the key presses it
    // is sent (keys grabbed by another program never reach it).
    void openFocusWindow();
    int keyPressesSeen();
    // Whether Caps Lock is locked on.
    bool capsLockOn();

private:
    _XDisplay* display_ = nullptr;
    unsigned long window_ = 0;
    int presses_ = 0;
};

}  // namespace halvex::test
