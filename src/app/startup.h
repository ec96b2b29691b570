// The program's start-up, run and teardown.
#pragma once

#include <QString>
#include <chrono>
#include <memory>
#include <ostream>

#include "app/options.h"

namespace halvex::app {

// The folder holding "skin" and "Font": the program's own, or the installed data folder.
QString dataFolder();

// Runs the program with a QApplication already in place; returns the exit code.
int runProgram(const Options& options);

class CMainWnd;
class DeviceControl;
class SingleInstance;
class SkinSetup;

// The program as halvexctl runs it when no Halvex is running: the same start-up (single
// instance, skin, main window, device discovery) with the window kept hidden, so that
// the devices are reached through the window's own code and nowhere else. While it
// lives it is the running instance: a Halvex started meanwhile finds it and leaves, and
// its device interface answers on the session bus.
class HiddenProgram {
public:
    enum class Start { Ready, OtherInstance, Failed };

    HiddenProgram();
    ~HiddenProgram();
    HiddenProgram(const HiddenProgram&) = delete;
    HiddenProgram& operator=(const HiddenProgram&) = delete;

    // Needs a QApplication. OtherInstance: a running Halvex holds the single instance
    // (it is not asked to come to the front). Messages the window would show go to `err`.
    Start start(std::ostream& err);
    // Runs events until every present device has been read for the first time; false
    // when `timeout` passed first.
    bool settle(std::chrono::milliseconds timeout);
    DeviceControl* control() const;

private:
    std::unique_ptr<SingleInstance> instance_;
    std::unique_ptr<SkinSetup> skin_;
    std::unique_ptr<CMainWnd> window_;
};

}  // namespace halvex::app
