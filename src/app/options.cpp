#include "app/options.h"

#include <cstdlib>
#include <string_view>

#include "emulator/peripherals.h"

namespace halvex::app {

namespace {

bool parsePort(std::string_view text, int& port) {
    if (text.empty() || text.size() > 5) {
        return false;
    }
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535) {
        return false;
    }
    port = value;
    return true;
}

}  // namespace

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
        } else if (arg == "--sdk-server" || arg.rfind("--sdk-server=", 0) == 0) {
            options.sdkServer = true;
            if (arg.size() > 12 && !parsePort(arg.substr(13), options.sdkPort)) {
                error = "--sdk-server=PORT needs a port from 1 to 65535";
                return false;
            }
        } else if (arg.rfind("--sdk-address=", 0) == 0) {
            options.sdkServer = true;
            options.sdkAddress = std::string(arg.substr(14));
            if (options.sdkAddress.empty()) {
                error = "--sdk-address needs an address";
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
        "  --sdk-server[=PORT]\n"
        "                    let other lighting programs drive the devices over the\n"
        "                    OpenRGB SDK protocol for this run (port 6742 unless named)\n"
        "  --sdk-address=ADDRESS\n"
        "                    the numeric address it listens on (127.0.0.1 unless named)\n"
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
