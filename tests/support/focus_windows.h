// Windows of test programs on a test's own X11 display, and the window manager's part of
// telling which one has the focus (_NET_ACTIVE_WINDOW on the root window). Each program
// is a copy of one test program under a name of the test's choice, so that the programs
// are told apart by their executables.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

struct _XDisplay;

namespace halvex::test {

class FocusWindows {
public:
    explicit FocusWindows(const std::string& display);
    ~FocusWindows();
    FocusWindows(const FocusWindows&) = delete;
    FocusWindows& operator=(const FocusWindows&) = delete;

    bool ok() const { return display_ != nullptr; }
    // Starts the program as `program` with a window of class instance `className`; its
    // index, -1 when it did not show its window within 5 s.
    int open(const std::string& program, const std::string& className);
    unsigned long window(int index) const { return windows_[static_cast<size_t>(index)].id; }
    int pid(int index) const;
    // Names window `index` (-1: none) as the focused one.
    void activate(int index);
    // Ends the program of window `index`.
    void close(int index);

private:
    struct Entry {
        std::unique_ptr<ChildProcess> process;
        unsigned long id = 0;
    };
    _XDisplay* display_ = nullptr;
    std::string name_;
    testing::TempDir folder_;
    std::vector<Entry> windows_;
};

}  // namespace halvex::test
