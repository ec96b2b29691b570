#include "app/operation_table.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace halvex::app::ops {

namespace {

bool sameWord(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// The words of a command ("dpi set" -> "dpi", "set").
std::vector<std::string_view> wordsOf(std::string_view command) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < command.size()) {
        const size_t end = std::min(command.find(' ', at), command.size());
        if (end > at) {
            words.push_back(command.substr(at, end - at));
        }
        at = end + 1;
    }
    return words;
}

std::optional<int> number(std::string_view text) {
    int value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (text.empty() || text.size() > 9) {
        return std::nullopt;
    }
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

char busType(ArgKind kind) {
    switch (kind) {
        case ArgKind::Int:
        case ArgKind::Switch:
        case ArgKind::Effect:
            return 'i';
        case ArgKind::IntList:
            return 'a';
        case ArgKind::Colour:
        case ArgKind::Text:
        case ArgKind::File:
            break;
    }
    return 's';
}

bool isHexColour(std::string_view text) {
    if (!text.empty() && text.front() == '#') {
        text.remove_prefix(1);
    }
    return text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c)) != 0;
           });
}

constexpr std::array<std::string_view, 4> kUserNames = {"mouse", "keyboard", "mousepad", "headset"};
// The catalogue's kind names, which the bus has always taken.
constexpr std::array<std::string_view, 4> kKindNames = {"mouse", "keyboard", "MousePad", "HD"};

}  // namespace

const std::vector<Operation>& operations() {
    static const std::vector<Operation> all = [] {
        std::vector<Operation> rows;
        for (const auto area :
             {profileOperations(), lightingOperations(), keyOperations(), deviceOperations()}) {
            rows.insert(rows.end(), area.begin(), area.end());
        }
        return rows;
    }();
    return all;
}

const Operation* findMember(std::string_view member) {
    for (const Operation& op : operations()) {
        if (op.member == member) {
            return &op;
        }
    }
    return nullptr;
}

const Operation* findCommand(std::span<const std::string> words, size_t& used) {
    const Operation* best = nullptr;
    used = 0;
    for (const Operation& op : operations()) {
        const auto mine = wordsOf(op.command);
        if (mine.empty() || mine.size() > words.size() || mine.size() <= used) {
            continue;
        }
        bool match = true;
        for (size_t i = 0; i < mine.size() && match; ++i) {
            match = mine[i] == words[i];
        }
        if (match) {
            best = &op;
            used = mine.size();
        }
    }
    return best;
}

std::string inSignature(const Operation& op) {
    std::string signature = op.takesDevice ? "s" : "";
    for (const Arg& arg : op.args) {
        signature += busType(arg.kind);
        if (arg.kind == ArgKind::IntList) {
            signature += 'i';
        }
    }
    return signature;
}

std::string outSignature(const Operation& op) {
    switch (op.reply) {
        case Reply::Rows:
            return "aa{sv}";
        case Reply::Devices:
            return "a(ssis)";
        case Reply::Profiles:
            return "asi";
        case Reply::Note:
            return "s";
        case Reply::None:
            break;
    }
    return {};
}

Value keepValue(const Arg& arg) {
    switch (busType(arg.kind)) {
        case 'i':
            return -1;
        case 'a':
            return std::vector<int>{};
        default:
            return std::string();
    }
}

bool isKept(const Arg& arg, const Value& value) {
    return arg.optional && value == keepValue(arg);
}

std::string checkValue(const Arg& arg, const Value& value) {
    if (isKept(arg, value)) {
        return {};
    }
    const std::string name(arg.name);
    const auto range = [&] { return std::to_string(arg.low) + " to " + std::to_string(arg.high); };
    switch (arg.kind) {
        case ArgKind::Int:
        case ArgKind::Effect: {
            const int* v = std::get_if<int>(&value);
            if (!v || *v < arg.low || *v > arg.high) {
                return name + " must be from " + range();
            }
            return {};
        }
        case ArgKind::Switch: {
            const int* v = std::get_if<int>(&value);
            if (!v || (*v != 0 && *v != 1)) {
                return name + " must be 1 (on) or 0 (off)";
            }
            return {};
        }
        case ArgKind::Colour: {
            const std::string* v = std::get_if<std::string>(&value);
            if (!v || !isHexColour(*v)) {
                return name + " must be a colour RRGGBB (six hex digits)";
            }
            return {};
        }
        case ArgKind::Text:
        case ArgKind::File: {
            const std::string* v = std::get_if<std::string>(&value);
            if (!v || v->empty() || v->size() > static_cast<size_t>(arg.high)) {
                return name + " must be 1 to " + std::to_string(arg.high) + " characters";
            }
            if (std::any_of(v->begin(), v->end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
                return name + " must not hold control characters";
            }
            if (arg.kind == ArgKind::File && v->front() != '/') {
                return name + " must be an absolute path";
            }
            return {};
        }
        case ArgKind::IntList: {
            const std::vector<int>* v = std::get_if<std::vector<int>>(&value);
            if (!v || static_cast<int>(v->size()) < arg.countLow ||
                static_cast<int>(v->size()) > arg.countHigh) {
                return name + " must be " +
                       (arg.countLow == arg.countHigh ? std::to_string(arg.countLow)
                                                      : std::to_string(arg.countLow) + " to " +
                                                            std::to_string(arg.countHigh)) +
                       " numbers";
            }
            for (const int n : *v) {
                if (n < arg.low || n > arg.high) {
                    return "each of " + name + " must be from " + range();
                }
            }
            return {};
        }
    }
    return name + " is not understood";
}

std::optional<Value> parseWord(const Arg& arg, const std::string& word, std::string& error) {
    const std::string name(arg.name);
    std::optional<Value> value;
    switch (arg.kind) {
        case ArgKind::Int:
            for (size_t i = 0; i < arg.names.size(); ++i) {
                if (sameWord(arg.names[i], word)) {
                    value = arg.low + static_cast<int>(i);
                }
            }
            if (!value) {
                if (const auto n = number(word)) {
                    value = *n;
                }
            }
            break;
        case ArgKind::Effect:
            if (const auto n = number(word)) {
                value = *n;
            }
            break;
        case ArgKind::Switch:
            if (sameWord(word, "on") || word == "1") {
                value = 1;
            } else if (sameWord(word, "off") || word == "0") {
                value = 0;
            }
            break;
        case ArgKind::Colour:
        case ArgKind::Text:
        case ArgKind::File:
            value = word;
            break;
        case ArgKind::IntList: {
            std::vector<int> list;
            size_t at = 0;
            bool good = !word.empty();
            while (good && at <= word.size()) {
                const size_t end = std::min(word.find(',', at), word.size());
                const auto n = number(std::string_view(word).substr(at, end - at));
                good = n.has_value();
                if (good) {
                    list.push_back(*n);
                }
                at = end + 1;
            }
            if (good) {
                value = std::move(list);
            }
            break;
        }
    }
    if (!value) {
        error = name + ": \"" + word.substr(0, 64) + "\" is not ";
        switch (arg.kind) {
            case ArgKind::Switch:
                error += "on or off";
                break;
            case ArgKind::IntList:
                error += "a list of numbers separated by commas";
                break;
            default:
                if (arg.names.empty()) {
                    error += "a number";
                } else {
                    error += "one of ";
                    for (size_t i = 0; i < arg.names.size(); ++i) {
                        error += (i ? "|" : "") + std::string(arg.names[i]);
                    }
                    error += " (or its number)";
                }
                break;
        }
        return std::nullopt;
    }
    if (std::string problem = checkValue(arg, *value); !problem.empty()) {
        error = std::move(problem);
        return std::nullopt;
    }
    return value;
}

int kindOfName(std::string_view name) {
    for (size_t i = 0; i < kUserNames.size(); ++i) {
        if (sameWord(name, kUserNames[i]) || sameWord(name, kKindNames[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string_view userNameOfKind(int kind) {
    return kind >= 0 && kind < static_cast<int>(kUserNames.size())
               ? kUserNames[static_cast<size_t>(kind)]
               : std::string_view();
}

}  // namespace halvex::app::ops
