#include "ctl/ctl_options.h"

#include <cstdlib>
#include <string_view>

#include "emulator/peripherals.h"

namespace halvex::ctl {

namespace {

Command commandNamed(std::string_view name) {
    if (name == "list") {
        return Command::List;
    }
    if (name == "info") {
        return Command::Info;
    }
    if (name == "settings") {
        return Command::Settings;
    }
    if (name == "keytable") {
        return Command::KeyTable;
    }
    if (name == "pages") {
        return Command::Pages;
    }
    if (name == "updates") {
        return Command::Updates;
    }
    return Command::None;
}

}  // namespace

bool parseCtlOptions(int argc, const char* const* argv, CtlOptions& options, std::string& error) {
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
        } else if (emulator::takeEmulateOption(arg, emulation, error)) {
            if (!error.empty()) {
                return false;
            }
        } else if (arg == "--path") {
            if (i + 1 >= argc) {
                error = "--path needs a device path";
                return false;
            }
            options.path = argv[++i];
        } else if (arg.rfind("--path=", 0) == 0) {
            options.path = std::string(arg.substr(7));
        } else if (!arg.empty() && arg[0] == '-') {
            error = "unknown option \"" + std::string(arg) + "\"";
            return false;
        } else if (options.command != Command::None) {
            error = "one command at a time (got \"" + std::string(arg) + "\" as well)";
            return false;
        } else if ((options.command = commandNamed(arg)) == Command::None) {
            error = "unknown command \"" + std::string(arg) + "\"";
            return false;
        }
    }
    if (options.command == Command::None && !options.help && !options.version) {
        error = "no command given";
        return false;
    }
    if (options.command == Command::List && !options.path.empty()) {
        error = "list takes no --path";
        return false;
    }
    if (options.command == Command::Updates && !options.path.empty()) {
        error = "updates takes no --path";
        return false;
    }
    options.emulate = emulation.emulate;
    options.peripherals = std::move(emulation.peripherals);
    return true;
}

std::string ctlUsageText() {
    std::string text =
        "Usage: halvexctl [--emulate[=LIST]] [--path PATH] COMMAND\n"
        "Commands:\n"
        "  list      catalogued interfaces present, with path, type and role\n"
        "  info      the decoded device information block\n"
        "  settings  the active on-board profile's settings block\n"
        "  keytable  the factory key table and the LED map\n"
        "  pages     the keyboard's eight colour pages: the colour of every lit LED\n"
        "  updates   ask the cloud service about newer firmware for the devices present and\n"
        "            a newer Halvex; one line per item, fields separated by tabs: name,\n"
        "            installed version, offered version, state (update-available,\n"
        "            up-to-date, no-answer, unreachable), download address (\"-\" when empty)\n"
        "Options:\n"
        "  --path PATH       talk to the command interface at PATH (as \"list\" shows it);\n"
        "                    without it every catalogued command interface present\n"
        "  --emulate[=LIST]  serve simulated peripherals instead of the real ones; LIST is\n"
        "                    a comma-separated choice of:";
    for (const auto& name : emulator::peripheralNames()) {
        text += ' ';
        text += name;
    }
    text +=
        "\n"
        "                    (default: every peripheral by cable)\n"
        "  --version         print the version and exit\n"
        "  --help            print this help and exit\n"
        "Environment: HALVEX_EMULATE=LIST acts as --emulate=LIST; HALVEX_TRACE=protocol\n"
        "prints every report on stderr, HALVEX_TRACE=cloud every request to the service;\n"
        "HALVEX_CLOUD_URL is the service's base URL (else BaseUrl in the [Cloud] section of\n"
        "~/.config/Ulvaro Control X/settings.ini); HALVEX_CLOUD_CA_FILE names certificates to\n"
        "trust instead of the system's.\n"
        "Exit status: 0 done, 1 the device did not answer or refused, 2 bad usage,\n"
        "3 no catalogued device present or a wrong path, 4 the cloud service could not be\n"
        "reached (updates).\n";
    return text;
}

}  // namespace halvex::ctl
