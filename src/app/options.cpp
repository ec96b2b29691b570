#include "app/options.h"

#include <cstdlib>
#include <string_view>

#include "emulator/peripherals.h"

namespace halvex::app {

bool parseOptions(int argc, char** argv, Options& options, std::string& error) {
    options = {};
    error.clear();
    emulator::EmulationChoice emulation;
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
        "Environment:\n"
        "  HALVEX_EMULATE=LIST         acts as --emulate=LIST\n"
        "  HALVEX_EMULATOR_STATE=DIR   the emulated peripherals keep what is written to\n"
        "                              them in DIR\n"
        "  HALVEX_EMULATOR_TRACE=FILE  one line per report in or out of an emulated device\n"
        "  HALVEX_TRACE=LIST           trace lines of the named categories (or all) on stderr\n"
        "  HALVEX_DATA_DIR=DIR         folder of the shipped data\n"
        "  HALVEX_CLOUD_URL=URL        base URL of the cloud service\n"
        "  HALVEX_CLOUD_CA_FILE=FILE   certificates to trust for the cloud service\n"
        "  PULSE_SERVER                the sound server the music lighting listens to\n"
        "  DISPLAY                     the X11 display the screen lighting samples\n"
        "  XDG_CONFIG_HOME             the settings file's folder (~/.config)\n"
        "  XDG_DATA_HOME               the profiles' folder (~/.local/share)\n"
        "Exit status: 0 ended normally (also a second Halvex that woke the first);\n"
        "1 no display, the window could not be built from the skin, or a screenshot\n"
        "could not be saved; 2 bad usage.\n";
    return text;
}

}  // namespace halvex::app
