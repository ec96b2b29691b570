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
    // The SDK server for other lighting programs, for this run: on, at the port and
    // address named (-1 and empty: the settings file's, else 6742 on 127.0.0.1).
    bool sdkServer = false;
    int sdkPort = -1;
    std::string sdkAddress;
};

// Parses argv; HALVEX_EMULATE in the environment acts as --emulate=LIST. False with a
// message for bad input.
bool parseOptions(int argc, char** argv, Options& options, std::string& error);

std::string usageText();

}  // namespace halvex::app
