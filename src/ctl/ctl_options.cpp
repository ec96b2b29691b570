#include "ctl/ctl_options.h"

#include <cstdlib>
#include <string_view>
#include <vector>

#include "ctl/ctl_auto.h"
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
    if (name == "spectrum") {
        return Command::Spectrum;
    }
    if (name == "profile") {
        return Command::ProfileList;  // the sub-command decides
    }
    if (name == "lighting") {
        return Command::LightingSet;
    }
    if (name == "apply") {
        return Command::Apply;
    }
    return Command::None;
}

// The value of "--name VALUE" or "--name=VALUE" at argv[i]; false when `arg` is neither.
bool takeValue(std::string_view name, int argc, const char* const* argv, int& i, std::string& value,
               std::string& error) {
    const std::string_view arg = argv[i];
    if (arg == name) {
        if (i + 1 >= argc) {
            error = std::string(name) + " needs a value";
            return true;
        }
        value = argv[++i];
        return true;
    }
    if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
        value = std::string(arg.substr(name.size() + 1));
        return true;
    }
    return false;
}

bool positiveNumber(const std::string& text, int maximum, int& value) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    value = std::stoi(text);
    return value >= 1 && value <= maximum;
}

// 0 to `maximum`.
bool levelNumber(const std::string& text, int maximum, int& value) {
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    value = std::stoi(text);
    return value <= maximum;
}

bool isColour(const std::string& text) {
    return text.size() == 6 &&
           text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// The words after "profile" and "lighting": false with a message when they do not fit.
bool takeOperands(CtlOptions& options, const std::vector<std::string>& operands,
                  std::string& error) {
    const auto count = operands.size();
    switch (options.command) {
        case Command::ProfileList:
            if (count >= 1 && operands[0] == "auto") {
                options.command = Command::ProfileAuto;
                options.autoOperands.assign(operands.begin() + 1, operands.end());
                AutoRequest request;
                return parseAutoOperands(options.autoOperands, request, error);
            }
            if (count == 1 && operands[0] == "list") {
                return true;
            }
            if (count == 2 && operands[0] == "switch" && !operands[1].empty()) {
                options.command = Command::ProfileSwitch;
                options.profile = operands[1];
                return true;
            }
            error = "profile takes \"list\", \"switch NAME\" or \"auto ...\"";
            return false;
        case Command::LightingSet:
            if (count == 2 && operands[0] == "set" &&
                levelNumber(operands[1], 255, options.lighting.mode)) {
                return true;
            }
            error = "lighting takes \"set MODE\" with MODE the effect's number";
            return false;
        default:
            if (count != 0) {
                error = "one command at a time (got \"" + operands[0] + "\" as well)";
                return false;
            }
            return true;
    }
}

}  // namespace

bool throughHalvex(Command command) {
    return command == Command::ProfileList || command == Command::ProfileSwitch ||
           command == Command::LightingSet || command == Command::Apply ||
           command == Command::ProfileAuto;
}

bool parseCtlOptions(int argc, const char* const* argv, CtlOptions& options, std::string& error) {
    options = {};
    error.clear();
    emulator::EmulationChoice emulation;
    if (!emulator::emulationFromEnvironment(emulation, error)) {
        return false;
    }
    bool spectrumOption = false;
    bool lightingOption = false;
    bool emulateOption = false;
    std::vector<std::string> operands;
    std::string value;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (takeValue("--file", argc, argv, i, value, error)) {
            options.file = value;
            spectrumOption = true;
        } else if (takeValue("--packets", argc, argv, i, value, error)) {
            if (error.empty() && !positiveNumber(value, 1000000000, options.packets)) {
                error = "--packets needs a count of 1 or more";
            }
            spectrumOption = true;
        } else if (takeValue("--channels", argc, argv, i, value, error)) {
            if (error.empty() && !positiveNumber(value, 32, options.channels)) {
                error = "--channels needs a count from 1 to 32";
            }
            spectrumOption = true;
        } else if (takeValue("--brightness", argc, argv, i, value, error)) {
            if (error.empty() && !levelNumber(value, 4, options.lighting.brightness)) {
                error = "--brightness needs a level from 0 to 4";
            }
            lightingOption = true;
        } else if (takeValue("--speed", argc, argv, i, value, error)) {
            if (error.empty() && !levelNumber(value, 4, options.lighting.speed)) {
                error = "--speed needs a level from 0 to 4";
            }
            lightingOption = true;
        } else if (takeValue("--colour", argc, argv, i, value, error)) {
            if (error.empty() && !isColour(value)) {
                error = "--colour needs RRGGBB (six hex digits)";
            }
            options.lighting.colour = value;
            lightingOption = true;
        } else if (takeValue("--device", argc, argv, i, value, error)) {
            if (error.empty() && value.empty()) {
                error = "--device needs a device name";
            }
            options.device = value;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (emulator::takeEmulateOption(arg, emulation, error)) {
            emulateOption = true;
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
        } else if (arg.size() > 1 && arg[0] == '-') {  // a lone "-" is a word
            error = "unknown option \"" + std::string(arg) + "\"";
            return false;
        } else if (options.command != Command::None) {
            operands.emplace_back(arg);
        } else if ((options.command = commandNamed(arg)) == Command::None) {
            error = "unknown command \"" + std::string(arg) + "\"";
            return false;
        }
    }
    if (!error.empty() || !takeOperands(options, operands, error)) {
        return false;
    }
    if (lightingOption && options.command != Command::LightingSet) {
        error = "--brightness, --speed and --colour belong to lighting set";
        return false;
    }
    if (!options.device.empty() && !throughHalvex(options.command)) {
        error = "--device belongs to profile, lighting and apply";
        return false;
    }
    // These act on the devices Halvex sees; only a direct run (no Halvex running) takes
    // the emulation of the environment, as Halvex itself would.
    if (throughHalvex(options.command) && (!options.path.empty() || emulateOption)) {
        error = "profile, lighting and apply go through Halvex: no --path or --emulate";
        return false;
    }
    if (spectrumOption && options.command != Command::Spectrum) {
        error = "--file, --packets and --channels belong to spectrum";
        return false;
    }
    if (options.command == Command::Spectrum && !options.path.empty()) {
        error = "spectrum takes no --path";
        return false;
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
        "       halvexctl spectrum [--file FILE] [--packets N] [--channels C]\n"
        "       halvexctl [--device NAME] profile list | profile switch NAME | apply\n"
        "       halvexctl [--device NAME] lighting set MODE [--brightness N] [--speed N]\n"
        "                 [--colour RRGGBB]\n"
        "       halvexctl [--device NAME] profile auto list | add PROGRAM runs|focus PROFILE |\n"
        "                 remove N | default PROFILE|-\n"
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
        "  spectrum  the 500-value spectrum of each analysed packet of what the default\n"
        "            output plays (as music lighting hears it), one line per packet\n"
        "  profile list         the profiles of each connected device, one line each:\n"
        "                       device, profile name, \"current\" or \"-\" (tab-separated)\n"
        "  profile switch NAME  make profile NAME current and write it to the device\n"
        "  lighting set MODE    the lighting effect at place MODE of the device's list, and\n"
        "                       with --brightness/--speed (0-4) and --colour what else\n"
        "  apply                write the current profile to the device again\n"
        "                       These four go through the running Halvex, as its window\n"
        "                       would make the change, to every connected device or the\n"
        "                       one --device names (keyboard, mouse, MousePad, HD); without\n"
        "                       a running Halvex its window runs hidden in halvexctl for\n"
        "                       the one change (emulating what HALVEX_EMULATE names)\n"
        "  profile auto list    the device's automatic profile rules, one line each: device,\n"
        "                       number, program, runs or focus, profile, state (ok, missing,\n"
        "                       unavailable); then its \"default\" line (\"-\": the profile\n"
        "                       before); without --device every device with profiles\n"
        "  profile auto add PROGRAM runs|focus PROFILE\n"
        "                       while PROGRAM runs (or its window has the focus) PROFILE is\n"
        "                       on; the first rule that holds wins; needs --device\n"
        "  profile auto remove N, profile auto default PROFILE|-\n"
        "                       remove rule N; the profile to return to (\"-\": the one\n"
        "                       before); both need --device. Through the running Halvex,\n"
        "                       else in the rules file of the device's data folder\n"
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
        "  --file FILE       spectrum: analyse raw 16-bit little-endian PCM from FILE,\n"
        "                    cut into packets of 1024 values, instead of the live output\n"
        "  --packets N       spectrum: stop after N packets (default: until interrupted,\n"
        "                    or the end of the file)\n"
        "  --channels C      spectrum: channels interleaved in FILE (default 2); packets\n"
        "                    hold whole frames\n"
        "  --version         print the version and exit\n"
        "  --help            print this help and exit\n"
        "Environment: HALVEX_EMULATE=LIST acts as --emulate=LIST; HALVEX_TRACE=protocol\n"
        "prints every report on stderr, HALVEX_TRACE=cloud every request to the service;\n"
        "HALVEX_CLOUD_URL is the service's base URL (else BaseUrl in the [Cloud] section of\n"
        "~/.config/Ulvaro Control X/settings.ini); HALVEX_CLOUD_CA_FILE names certificates to\n"
        "trust instead of the system's.\n"
        "PULSE_SERVER names the sound server spectrum listens to.\n"
        "Exit status: 0 done, 1 the device did not answer or refused, 2 bad usage,\n"
        "3 no catalogued device present or a wrong path, 4 an item got no valid answer from\n"
        "the cloud service (updates), or no sound server or output, or an unreadable file\n"
        "(spectrum).\n"
        "profile, lighting and apply exit with 3 when no such device is connected.\n";
    return text;
}

}  // namespace halvex::ctl
