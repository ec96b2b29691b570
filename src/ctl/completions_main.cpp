// Writes halvexctl's shell completions for bash, zsh and fish from the operation table,
// so that a new operation completes without a second edit.
//   halvexctl-completions bash|zsh|fish FILE
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/operation_table.h"

namespace {

namespace ops = halvex::app::ops;

const std::vector<std::string> kDirect = {"list",  "info",    "settings", "keytable",
                                          "pages", "updates", "spectrum"};
const std::vector<std::string> kGlobal = {"--device",  "--json", "--path",
                                          "--emulate", "--help", "--version"};
const std::vector<std::string> kDevices = {"keyboard", "mouse", "mousepad", "headset"};

std::vector<std::string> split(std::string_view command) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < command.size()) {
        const size_t end = std::min(command.find(' ', at), command.size());
        words.emplace_back(command.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& w : words) {
        text += (text.empty() ? "" : " ") + w;
    }
    return text;
}

// The words a value may be: named values, on/off; empty for free text.
std::vector<std::string> valuesOf(const ops::Arg& arg) {
    std::vector<std::string> values;
    for (const auto name : arg.names) {
        values.emplace_back(name);
    }
    if (arg.kind == ops::ArgKind::Switch) {
        values = {"on", "off"};
    }
    return values;
}

struct Command {
    std::vector<std::string> words;
    const ops::Operation* op;
};

std::vector<Command> commands() {
    std::vector<Command> list;
    for (const ops::Operation& op : ops::operations()) {
        if (!op.command.empty()) {
            list.push_back({split(op.command), &op});
        }
    }
    return list;
}

// The words that may follow `prefix` (command words only).
std::set<std::string> following(const std::vector<std::string>& prefix) {
    std::set<std::string> next;
    for (const auto& c : commands()) {
        if (c.words.size() > prefix.size() &&
            std::equal(prefix.begin(), prefix.end(), c.words.begin())) {
            next.insert(c.words[prefix.size()]);
        }
    }
    if (prefix.empty()) {
        next.insert(kDirect.begin(), kDirect.end());
    }
    return next;
}

// Each first part of a command (the empty one too) with the words that may follow it,
// the options of every command after the empty one.
std::vector<std::pair<std::string, std::string>> partialCommands() {
    std::set<std::vector<std::string>> prefixes = {{}};
    for (const auto& c : commands()) {
        for (size_t n = 1; n < c.words.size(); ++n) {
            prefixes.insert({c.words.begin(), c.words.begin() + static_cast<long>(n)});
        }
    }
    std::vector<std::pair<std::string, std::string>> list;
    for (const auto& prefix : prefixes) {
        const auto next = following(prefix);
        list.emplace_back(joined(prefix), joined({next.begin(), next.end()}) +
                                              (prefix.empty() ? " " + joined(kGlobal) : ""));
    }
    return list;
}

// The effect words of the devices, from the running program (or a hidden window).
const char kEffectWords[] =
    "halvexctl ${dev:+--device \"$dev\"} lighting list 2>/dev/null | cut -f3";

void bash(std::ostream& out) {
    out << "# bash completion for halvexctl, generated from its operation table\n"
           "_halvexctl() {\n"
           "    local cur prev dev= i words=()\n"
           "    cur=\"${COMP_WORDS[COMP_CWORD]}\"\n"
           "    prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        case \"${COMP_WORDS[i]}\" in\n"
           "            --device) dev=\"${COMP_WORDS[i+1]}\"; ((i++)) ;;\n"
           "            --path|--file|--packets|--channels) ((i++)) ;;\n"
           "            --*=*) ;;\n"
           "            --*) [[ \" ${_halvexctl_valued[*]} \" == *\" ${COMP_WORDS[i]} \"* ]] && "
           "((i++)) ;;\n"
           "            *) words+=(\"${COMP_WORDS[i]}\") ;;\n"
           "        esac\n"
           "    done\n"
           "    case \"$prev\" in\n"
           "        --device) COMPREPLY=($(compgen -W \""
        << joined(kDevices)
        << "\" -- \"$cur\")); return ;;\n"
           "        --path|--file) COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n";
    // Option values: named ones per option name.
    std::map<std::string, std::set<std::string>> optionValues;
    std::set<std::string> valued;
    for (const auto& c : commands()) {
        for (const ops::Arg& arg : c.op->args) {
            if (!arg.positional) {
                valued.insert("--" + std::string(arg.name));
                for (const auto& v : valuesOf(arg)) {
                    optionValues["--" + std::string(arg.name)].insert(v);
                }
            }
        }
    }
    for (const auto& [option, values] : optionValues) {
        out << "        " << option << ") COMPREPLY=($(compgen -W \""
            << joined({values.begin(), values.end()}) << "\" -- \"$cur\")); return ;;\n";
    }
    out << "    esac\n"
           "    local command=\"${words[*]}\"\n"
           "    case \"$command\" in\n";
    // Full commands: options and the first positional argument's values.
    for (const auto& c : commands()) {
        std::string options;
        std::string positional;
        for (const ops::Arg& arg : c.op->args) {
            if (!arg.positional) {
                options += " --" + std::string(arg.name);
            } else if (positional.empty()) {
                if (arg.kind == ops::ArgKind::Effect) {
                    positional = std::string("$(") + kEffectWords + ")";
                } else if (arg.kind == ops::ArgKind::File) {
                    positional = "FILE";
                } else {
                    positional = joined(valuesOf(arg));
                }
            }
        }
        // The command alone or with its arguments so far.
        out << "        \"" << joined(c.words) << "\"|\"" << joined(c.words) << " \"*)\n";
        if (positional == "FILE") {
            out << "            COMPREPLY=($(compgen -f -- \"$cur\"))\n";
            positional.clear();
        }
        out << "            COMPREPLY+=($(compgen -W \"" << positional << options
            << "\" -- \"$cur\")); return ;;\n";
    }
    // Partial commands.
    for (const auto& [prefix, next] : partialCommands()) {
        out << "        \"" << prefix << "\") COMPREPLY=($(compgen -W \"" << next
            << "\" -- \"$cur\")); return ;;\n";
    }
    out << "    esac\n"
           "    COMPREPLY=($(compgen -W \"--json --device --path --emulate\" -- \"$cur\"))\n"
           "}\n"
           "_halvexctl_valued=("
        << joined({valued.begin(), valued.end()})
        << ")\n"
           "complete -F _halvexctl halvexctl\n";
}

void zsh(std::ostream& out) {
    out << "#compdef halvexctl\n"
           "# zsh completion for halvexctl, generated from its operation table\n"
           "_halvexctl() {\n"
           "    local -a words_ args\n"
           "    local dev= i\n"
           "    for ((i = 2; i < CURRENT; i++)); do\n"
           "        case ${words[i]} in\n"
           "            --device) dev=${words[i+1]}; ((i++)) ;;\n"
           "            --*) ((i++)) ;;\n"
           "            *) words_+=(${words[i]}) ;;\n"
           "        esac\n"
           "    done\n"
           "    if [[ ${words[CURRENT-1]} == --device ]]; then\n"
           "        compadd "
        << joined(kDevices)
        << "; return\n"
           "    fi\n"
           "    case \"${words_[*]}\" in\n";
    for (const auto& c : commands()) {
        std::string values;
        for (const ops::Arg& arg : c.op->args) {
            if (!arg.positional) {
                values += " --" + std::string(arg.name);
            } else if (arg.kind == ops::ArgKind::Effect) {
                values += std::string(" ${(f)\"$(") + kEffectWords + ")\"}";
            }
        }
        out << "        \"" << joined(c.words) << "\"|\"" << joined(c.words) << " \"*) compadd -- "
            << values << "; return ;;\n";
    }
    for (const auto& [prefix, next] : partialCommands()) {
        out << "        \"" << prefix << "\") compadd -- " << next << "; return ;;\n";
    }
    out << "    esac\n"
           "}\n"
           "_halvexctl \"$@\"\n";
}

void fish(std::ostream& out) {
    out << "# fish completion for halvexctl, generated from its operation table\n"
           "complete -c halvexctl -f\n"
           "complete -c halvexctl -l device -x -a '"
        << joined(kDevices)
        << "'\n"
           "complete -c halvexctl -l json -d 'one JSON document'\n"
           "complete -c halvexctl -l path -r\n"
           "complete -c halvexctl -l emulate\n"
           "complete -c halvexctl -s h -l help\n"
           "complete -c halvexctl -s V -l version\n";
    for (const auto& name : kDirect) {
        out << "complete -c halvexctl -n __fish_use_subcommand -a " << name << "\n";
    }
    std::set<std::string> firsts;
    for (const auto& c : commands()) {
        if (firsts.insert(c.words[0]).second) {
            out << "complete -c halvexctl -n __fish_use_subcommand -a " << c.words[0] << "\n";
        }
        if (c.words.size() > 1) {
            out << "complete -c halvexctl -n '__fish_seen_subcommand_from " << c.words[0]
                << "; and not __fish_seen_subcommand_from " << c.words[1] << "' -a " << c.words[1]
                << " -d '" << std::string(c.op->help).substr(0, 60) << "'\n";
        }
        const std::string when =
            "'__fish_seen_subcommand_from " + c.words[0] +
            (c.words.size() > 1 ? "; and __fish_seen_subcommand_from " + c.words[1]
                                : std::string()) +
            "'";
        for (const ops::Arg& arg : c.op->args) {
            if (!arg.positional) {
                const auto values = valuesOf(arg);
                out << "complete -c halvexctl -n " << when << " -l " << arg.name << " -x"
                    << (values.empty() ? "" : " -a '" + joined(values) + "'") << "\n";
            } else if (arg.kind == ops::ArgKind::Effect) {
                out << "complete -c halvexctl -n " << when
                    << " -a '(halvexctl lighting list 2>/dev/null | cut -f3)'\n";
            } else if (arg.kind == ops::ArgKind::File) {
                out << "complete -c halvexctl -n " << when << " -F\n";
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: halvexctl-completions bash|zsh|fish FILE\n";
        return 2;
    }
    std::ofstream out(argv[2]);
    const std::string shell = argv[1];
    if (shell == "bash") {
        bash(out);
    } else if (shell == "zsh") {
        zsh(out);
    } else if (shell == "fish") {
        fish(out);
    } else {
        std::cerr << "halvexctl-completions: no shell called " << shell << "\n";
        return 2;
    }
    return out.good() ? 0 : 1;
}
