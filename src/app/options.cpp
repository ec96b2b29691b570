/*
 * Builds the program's options from the environment and argv, and the help text around the
 * emulator's list of peripheral names. The environment is read first, and its emulation choice is
 * handed on to the argument loop, which stops at the first bad argument. The other options are
 * written as they are met, so after a false return they may be partly filled and only the error
 * text counts.
 */
#include "app/options.h"

#include <cstdlib>
#include <string_view>

#include "emulator/peripherals.h"

namespace halvex::app {

bool parseOptions(int argc, char** argv, Options& options, std::string& error) {
    options = {};
    error.clear();
    emulator::EmulationChoice emulation;
    // A bad environment value ends parsing before argv is looked at, so even --help then returns
    // false.
    if (!emulator::emulationFromEnvironment(emulation, error)) {
        return false;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--hidden") {
            options.hidden = true;
        } else if (arg == "--screenshot" || arg.rfind("--screenshot=", 0) == 0) {
            // "--screenshot" is 12 characters, so a longer argument has '=' at index 12 and the
            // name starts at 13: "--screenshot=a.png" gives "a.png", and "--screenshot=" an empty
            // name that is refused below.
            if (arg.size() > 12) {
                options.screenshot = std::string(arg.substr(13));
            } else if (i + 1 < argc) {
                options.screenshot = argv[++i];
            }
            if (options.screenshot.empty()) {
                error = "--screenshot needs a file name";
                return false;
            }
        } else if (emulator::takeEmulateOption(arg, emulation, error)) {
            // True means the argument was recognised as an emulate option; whether its value was
            // good is told by the error text alone.
            if (!error.empty()) {
                return false;
            }
        } else {
            error = "unknown option \"" + std::string(arg) + "\"";
            return false;
        }
    }
    options.emulate = emulation.emulate;
    options.peripherals = std::move(emulation.peripherals);
    return true;
}

std::string usageText() {
    std::string text =
        "Usage: halvex [options]\n"
        "  --emulate[=LIST]  serve simulated peripherals instead of the real ones; LIST is\n"
        "                    a comma-separated choice of:";
    for (const auto& name : emulator::peripheralNames()) {
        text += ' ';
        text += name;
    }
    text +=
        "\n"
        "                    (default: every peripheral by cable)\n"
        "  --screenshot FILE start as usual, wait until the devices are read (10 s at\n"
        "                    most), save the main window as a PNG file and exit; works\n"
        "                    without a display\n"
        "  --hidden          start in the background: the window comes up when Halvex is\n"
        "                    started again or called from the tray\n"
        "  --verbose         write the trace lines of every category to stderr\n"
        "  --version         print the version and exit\n"
        "  --help            print this help and exit\n"
        "Environment: HALVEX_EMULATE=LIST acts as --emulate=LIST; HALVEX_TRACE=all or a\n"
        "comma-separated list of trace categories enables those categories.\n";
    return text;
}

}  // namespace halvex::app
