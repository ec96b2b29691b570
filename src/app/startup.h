// The program's start-up, run and teardown.
#pragma once

#include <QString>

#include "app/options.h"

namespace halvex::app {

// The folder holding "skin" and "Font": the program's own, or the installed data folder.
QString dataFolder();

// Runs the program with a QApplication already in place; returns the exit code.
int runProgram(const Options& options);

}  // namespace halvex::app
