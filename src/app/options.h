// Command-line options of the halvex program.
#pragma once

#include <string>
#include <vector>

namespace halvex::app {

struct Options {
    bool help = false;
    bool version = false;
    bool emulate = false;
    bool verbose = false;
    bool hidden = false;  // start in the background: the window waits to be called up
    std::vector<std::string> peripherals;  // what to emulate, when emulate is set
    std::string screenshot;                // PNG to save the main window to, then exit
};

// Parses argv; HALVEX_EMULATE in the environment acts as --emulate=LIST. False with a
// message for bad input.
bool parseOptions(int argc, char** argv, Options& options, std::string& error);

std::string usageText();

}  // namespace halvex::app
