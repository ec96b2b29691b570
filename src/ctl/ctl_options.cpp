#include "ctl/ctl_options.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "emulator/peripherals.h"

namespace halvex::ctl {

namespace {

namespace ops = app::ops;

struct Direct {
    std::string_view name;
    Command command;
};
constexpr Direct kDirectCommands[] = {
    {"list", Command::List},         {"info", Command::Info},   {"settings", Command::Settings},
    {"keytable", Command::KeyTable}, {"pages", Command::Pages}, {"updates", Command::Updates},
    {"spectrum", Command::Spectrum},
};

Command directCommand(std::string_view name) {
    for (const Direct& d : kDirectCommands) {
        if (d.name == name) {
            return d.command;
        }
    }
    return Command::None;
}

// The value of "--name VALUE" or "--name=VALUE" at argv[i]; false when `arg` is neither.
bool takeValue(std::string_view name, int argc, const char* const* argv, int& i, std::string& value,
               std::string& error) {
    const std::string_view arg = argv[i];
    if (arg == name) {
        // The option was recognised even though its value is missing, so this returns true with
        // `error` set. Callers must look at `error` before using `value`, which still holds the
        // text of an earlier option.
        if (i + 1 >= argc) {
            error = std::string(name) + " needs a value";
            return true;
        }
        // Advancing the caller's index keeps the value from being read again as an argument: with
        // "--file" at 2 and its value at 3, the loop goes on at 4. The value is taken as it is,
        // even when it starts with a dash.
        value = argv[++i];
        return true;
    }
    // The '=' test keeps a longer name such as "--filex" from passing as "--file". "--file=" is
    // accepted here with an empty value; refusing that is up to the caller.
    if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
        value = std::string(arg.substr(name.size() + 1));
        return true;
    }
    return false;
}

bool positiveNumber(const std::string& text, int maximum, int& value) {
    // Nine digits at most, so std::stoi stays within a 32-bit int and cannot throw. Signs and
    // spaces fail the digit test.
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    value = std::stoi(text);
    // `value` has already been overwritten when the range check fails: "33" with a maximum of 32
    // stores 33 and returns false. The parser sets `error` in that case, so the number is not
    // used.
    return value >= 1 && value <= maximum;
}

std::string upper(std::string_view name) {
    std::string text;
    for (const char c : name) {
        text += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// A word checked as the argument takes it, except effect names, which only the device's
// list resolves.
bool checkWord(const ops::Arg& arg, const std::string& word, std::string& error) {
    if (arg.kind == ops::ArgKind::Effect &&
        word.find_first_not_of("0123456789") != std::string::npos) {
        if (word.empty()) {
            error = std::string(arg.name) + " needs a name or number";
            return false;
        }
        return true;
    }
    return ops::parseWord(arg, word, error).has_value();
}

// The operation's arguments from the words after its command and the --name options.
bool takeArguments(CtlOptions& options, const std::vector<std::string>& positional,
                   std::vector<std::pair<std::string, std::string>>& named, std::string& error) {
    const ops::Operation& op = *options.operation;
    const std::string command(op.command);
    options.words.assign(op.args.size(), std::nullopt);
    size_t next = 0;
    for (size_t i = 0; i < op.args.size(); ++i) {
        const ops::Arg& arg = op.args[i];
        if (!arg.positional) {
            continue;
        }
        if (next < positional.size()) {
            options.words[i] = positional[next++];
        } else if (!arg.optional) {
            error = command + " needs " + upper(arg.name);
            return false;
        }
    }
    if (next < positional.size()) {
        error = command + ": \"" + positional[next] + "\" is one word too many";
        return false;
    }
    for (auto& [name, value] : named) {
        bool found = false;
        for (size_t i = 0; i < op.args.size() && !found; ++i) {
            if (!op.args[i].positional && "--" + std::string(op.args[i].name) == name) {
                options.words[i] = value;
                found = true;
            }
        }
        if (!found) {
            error = "unknown option \"" + name + "\" for " + command;
            return false;
        }
    }
    for (size_t i = 0; i < op.args.size(); ++i) {
        // Halvex runs elsewhere: a file is named by its absolute path.
        if (options.words[i] && op.args[i].kind == ops::ArgKind::File &&
            !options.words[i]->empty()) {
            std::error_code ignored;
            options.words[i] = std::filesystem::absolute(*options.words[i], ignored).string();
        }
        if (options.words[i] && !checkWord(op.args[i], *options.words[i], error)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool throughHalvex(Command command) {
    return command == Command::Operation;
}

bool parseCtlOptions(int argc, const char* const* argv, CtlOptions& options, std::string& error) {
    options = {};
    error.clear();
    emulator::EmulationChoice emulation;
    if (!emulator::emulationFromEnvironment(emulation, error)) {
        return false;
    }
    bool spectrumOption = false;
    bool emulateOption = false;
    bool deviceOption = false;
    std::vector<std::string> words;
    std::vector<std::pair<std::string, std::string>> named;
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
        } else if (takeValue("--device", argc, argv, i, value, error)) {
            if (error.empty() && value.empty()) {
                error = "--device needs a device name";
            }
            options.device = value;
            deviceOption = true;
        } else if (takeValue("--path", argc, argv, i, value, error)) {
            if (error.empty() && value.empty()) {
                error = "--path needs a device path";
            }
            options.path = value;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version" || arg == "-V" || arg == "-v") {
            options.version = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (emulator::takeEmulateOption(arg, emulation, error)) {
            emulateOption = true;
        } else if (arg.size() > 2 && arg.substr(0, 2) == "--") {
            // An option of an operation, known once its command is: all take a value.
            const size_t equals = arg.find('=');
            if (equals != std::string_view::npos) {
                named.emplace_back(std::string(arg.substr(0, equals)),
                                   std::string(arg.substr(equals + 1)));
            } else if (i + 1 < argc) {
                named.emplace_back(std::string(arg), argv[++i]);
            } else {
                error = std::string(arg) + " needs a value";
            }
        } else if (!arg.empty() && arg[0] == '-' && arg.size() > 1) {
            error = "unknown option \"" + std::string(arg) + "\"";
        } else {
            words.emplace_back(arg);
        }
        if (!error.empty()) {
            return false;
        }
    }
    if (words.empty()) {
        if (!options.help && !options.version) {
            error = "no command given";
            return false;
        }
    } else if ((options.command = directCommand(words[0])) != Command::None) {
        if (words.size() > 1) {
            error = "one command at a time (got \"" + words[1] + "\" as well)";
            return false;
        }
        if (!named.empty()) {
            error = "unknown option \"" + named.front().first + "\"";
            return false;
        }
    } else {
        size_t used = 0;
        options.operation = app::ops::findCommand(words, used);
        if (!options.operation) {
            error =
                "unknown command \"" + words[0] + (words.size() > 1 ? " " + words[1] : "") + "\"";
            return false;
        }
        options.command = Command::Operation;
        if (!takeArguments(options, {words.begin() + static_cast<long>(used), words.end()}, named,
                           error)) {
            return false;
        }
    }
    if (deviceOption && (options.command == Command::List || options.command == Command::Updates ||
                         options.command == Command::Spectrum)) {
        error = "--device belongs to the commands that act on a device";
        return false;
    }
    if (!options.device.empty() && !options.path.empty()) {
        error = "--device and --path name a device twice";
        return false;
    }
    // These act on the devices Halvex sees; only a direct run (no Halvex running) takes
    // the emulation of the environment, as Halvex itself would.
    if (throughHalvex(options.command) && (!options.path.empty() || emulateOption)) {
        error = "the operations go through Halvex: no --path or --emulate";
        return false;
    }
    if (spectrumOption && options.command != Command::Spectrum) {
        error = "--file, --packets and --channels belong to spectrum";
        return false;
    }
    if ((options.command == Command::Spectrum || options.command == Command::List ||
         options.command == Command::Updates) &&
        !options.path.empty()) {
        error = std::string(options.command == Command::Spectrum ? "spectrum"
                            : options.command == Command::List   ? "list"
                                                                 : "updates") +
                " takes no --path";
        return false;
    }
    if (options.operation && options.operation->oneDevice && options.device.empty()) {
        error = std::string(options.operation->command) + " needs --device NAME";
        return false;
    }
    if (options.json && options.operation &&
        (options.operation->reply == ops::Reply::None ||
         options.operation->reply == ops::Reply::Note)) {
        error = "--json belongs to the commands that read";
        return false;
    }
    if (options.json && options.command == Command::Spectrum) {
        error = "spectrum prints numbers only: no --json";
        return false;
    }
    options.emulate = emulation.emulate;
    options.peripherals = std::move(emulation.peripherals);
    return true;
}

namespace {

std::string operationLine(const ops::Operation& op) {
    std::string line = "  " + std::string(op.command);
    for (const ops::Arg& arg : op.args) {
        std::string shown = upper(arg.name);
        if (!arg.positional) {
            shown = "--" + std::string(arg.name) + " " + shown;
        }
        line += arg.optional || !arg.positional ? " [" + shown + "]" : " " + shown;
    }
    return line;
}

std::string argumentHelp(const ops::Arg& arg) {
    std::string text = "      " + upper(arg.name) + ": " + std::string(arg.help);
    if (!arg.names.empty()) {
        text += " (";
        for (size_t i = 0; i < arg.names.size(); ++i) {
            text += (i ? "|" : "") + std::string(arg.names[i]);
        }
        text += ")";
    } else if (arg.kind == ops::ArgKind::Int) {
        text += " (" + std::to_string(arg.low) + "-" + std::to_string(arg.high) + ")";
    } else if (arg.kind == ops::ArgKind::Switch) {
        text += " (on|off)";
    }
    return text + "\n";
}

}  // namespace

std::string ctlUsageText() {
    std::string text =
        "Usage: halvexctl [--device NAME] [--json] COMMAND [ARGUMENTS] [OPTIONS]\n"
        "       halvexctl [--emulate[=LIST]] [--device NAME | --path PATH] [--json]\n"
        "                 list|info|settings|keytable|pages|updates\n"
        "       halvexctl spectrum [--file FILE] [--packets N] [--channels C]\n"
        "Read devices directly:\n"
        "  list      catalogued interfaces present, with path, type, role and device name\n"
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
        "Through Halvex, as its window makes the change (every connected device the command\n"
        "serves, or the one --device names; without a running Halvex its window runs hidden\n"
        "in halvexctl for the one command, emulating what HALVEX_EMULATE names):\n";
    for (const ops::Operation& op : ops::operations()) {
        if (op.command.empty()) {
            continue;
        }
        text += operationLine(op) + "\n      " + std::string(op.help) + "\n";
        for (const ops::Arg& arg : op.args) {
            text += argumentHelp(arg);
        }
    }
    text +=
        "Options:\n"
        "  --device NAME     keyboard, mouse, mousepad or headset (NAME:N, as list shows it,\n"
        "                    when two of a kind are present)\n"
        "  --path PATH       talk to the command interface at PATH (as list shows it), for\n"
        "                    debugging\n"
        "  --json            print what a read command finds as one JSON document\n"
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
        "  -V, --version     print the version and exit\n"
        "  -h, --help        print this help and exit\n"
        "Environment: HALVEX_EMULATE=LIST acts as --emulate=LIST; HALVEX_TRACE=protocol\n"
        "prints every report on stderr, HALVEX_TRACE=cloud every request to the service;\n"
        "HALVEX_CLOUD_URL is the service's base URL (else BaseUrl in the [Cloud] section of\n"
        "~/.config/Ulvaro Control X/settings.ini); HALVEX_CLOUD_CA_FILE names certificates to\n"
        "trust instead of the system's; PULSE_SERVER names the sound server spectrum\n"
        "listens to.\n"
        "Exit status: 0 done; 1 the device did not answer, refused or did not take a change;\n"
        "2 bad usage or a bad argument; 3 no such device connected (or no catalogued device\n"
        "present, or a wrong path); 4 an item got no valid answer from the cloud service\n"
        "(updates), or no sound server or output, or an unreadable file (spectrum).\n";
    return text;
}

}  // namespace halvex::ctl
