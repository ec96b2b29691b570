#include "devices/key_names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <vector>

#include "profile/key_codes.h"

namespace halvex::devices {

namespace {

using profile::KeyAssignment;
namespace type = profile::key_type;

bool same(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

std::optional<int> number(std::string_view text) {
    int value = 0;
    if (text.empty() || text.size() > 6) {
        return std::nullopt;
    }
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// "keyboard_key_Volume Up" -> "VolumeUp".
std::string keyRowName(std::string_view languageKey) {
    constexpr std::string_view kPrefix = "keyboard_key_";
    if (languageKey.substr(0, kPrefix.size()) == kPrefix) {
        languageKey.remove_prefix(kPrefix.size());
    }
    std::string name;
    for (const char c : languageKey) {
        if (c != ' ') {
            name += c;
        }
    }
    return name;
}

// Words for the entries of the panel's tables, in table order.
constexpr std::array<std::string_view, 5> kMouseWords = {"left", "middle", "right", "forward",
                                                         "back"};
constexpr std::array<std::string_view, 3> kDpiWords = {"up", "down", "cycle"};
constexpr std::array<std::string_view, 3> kSystemWords = {"power", "sleep", "wake"};
constexpr std::array<std::string_view, 18> kMediaWords = {
    "player",    "play",      "stop",   "prev",     "next",       "volume-down",
    "volume-up", "mute",      "home",   "refresh",  "web-stop",   "back",
    "forward",   "favorites", "search", "computer", "calculator", "mail"};
constexpr std::array<std::string_view, 11> kShortcutWords = {
    "open",  "new",  "undo",       "save",     "copy",   "cut",
    "paste", "find", "select-all", "zoom-out", "zoom-in"};
constexpr std::array<std::string_view, 4> kMacroModes = {"once", "hold", "toggle", "release"};
constexpr int kGuns = 4;
constexpr int kMaxCount = 127;

template <size_t N>
std::optional<KeyAssignment> codeOfWord(std::span<const profile::NamedCode> table,
                                        const std::array<std::string_view, N>& words,
                                        std::string_view word) {
    for (size_t i = 0; i < words.size() && i < table.size(); ++i) {
        if (same(words[i], word)) {
            return table[i].code;
        }
    }
    return std::nullopt;
}

template <size_t N>
std::optional<std::string_view> wordOfCode(std::span<const profile::NamedCode> table,
                                           const std::array<std::string_view, N>& words,
                                           const KeyAssignment& code) {
    for (size_t i = 0; i < words.size() && i < table.size(); ++i) {
        if (table[i].code == code) {
            return words[i];
        }
    }
    return std::nullopt;
}

template <size_t N>
std::string choices(const std::array<std::string_view, N>& words) {
    std::string text;
    for (const auto word : words) {
        text += text.empty() ? "" : ", ";
        text += word;
    }
    return text;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t at = 0;
    while (true) {
        const size_t end = text.find(separator, at);
        parts.push_back(text.substr(at, end == std::string_view::npos ? end : end - at));
        if (end == std::string_view::npos) {
            return parts;
        }
        at = end + 1;
    }
}

// "LCtrl+Shift+C": modifier bits from the modifier rows, the key's usage from its row.
std::optional<KeyAssignment> keyboardCode(std::string_view text, std::string& error) {
    const auto table = profile::KeyCodeTable();
    KeyAssignment code{type::kKeyboard, 0, 0};
    for (const std::string_view part : split(text, '+')) {
        bool found = false;
        for (const auto& row : table) {
            if (row.code.type != type::kKeyboard || row.virtualKey == 0 ||
                !same(keyRowName(row.name), part)) {
                continue;
            }
            found = true;
            if (row.code.param2 == 0) {
                code.param1 |= row.code.param1;  // a modifier
            } else if (code.param2 != 0) {
                error = "only one key besides the modifiers: \"" + std::string(text) + "\"";
                return std::nullopt;
            } else {
                code.param1 |= row.code.param1;
                code.param2 = row.code.param2;
            }
            break;
        }
        if (!found) {
            error = "no keyboard key is called \"" + std::string(part) + "\"";
            return std::nullopt;
        }
    }
    return code;
}

std::string keyboardText(const KeyAssignment& code) {
    const auto table = profile::KeyCodeTable();
    if (const int row = profile::FindKeyByCode(code); row >= 0) {
        return keyRowName(table[static_cast<size_t>(row)].name);
    }
    std::string text;
    for (const auto& row : table) {
        if (row.code.type == type::kKeyboard && row.code.param2 == 0 && row.code.param1 != 0 &&
            (code.param1 & row.code.param1) == row.code.param1) {
            text += keyRowName(row.name) + "+";
        }
    }
    if (code.param2 != 0) {
        for (const auto& row : table) {
            if (row.code.type == type::kKeyboard && row.code.param1 == 0 &&
                row.code.param2 == code.param2) {
                return text + keyRowName(row.name);
            }
        }
        return {};
    }
    if (!text.empty()) {
        text.pop_back();
    }
    return text;
}

std::string hexCode(const KeyAssignment& code) {
    char text[16];
    std::snprintf(text, sizeof text, "code:%02x%02x%02x", code.type, code.param1, code.param2);
    return text;
}

}  // namespace

namespace {

// The name of the key's default code alone; empty when it has none.
std::string codeName(const KeyAssignment& code) {
    std::string name;
    if (code.type == type::kMouseButton) {
        name = wordOfCode(profile::MouseButtonTable(), kMouseWords, code).value_or("");
    } else if (code.type == type::kDpiStep) {
        if (const auto word = wordOfCode(profile::ResolutionTable(), kDpiWords, code)) {
            name = "dpi-" + std::string(*word);
        }
    } else if (const int row = profile::FindKeyByCode(code); row >= 0) {
        name = keyRowName(profile::KeyCodeTable()[static_cast<size_t>(row)].name);
    }
    return name;
}

}  // namespace

std::string KeyNameOf(const KeySet& keys, int id) {
    if (id < 0 || static_cast<size_t>(id) >= keys.defaults.size()) {
        return {};
    }
    std::string name = codeName(keys.defaults[static_cast<size_t>(id)]);
    // A name an earlier key already has would find that key.
    for (int other = 0; !name.empty() && other < id; ++other) {
        if (same(codeName(keys.defaults[static_cast<size_t>(other)]), name)) {
            name.clear();
        }
    }
    return name.empty() ? "key" + std::to_string(id) : name;
}

int FindKeyId(const KeySet& keys, std::string_view name) {
    const int written = static_cast<int>(std::min(keys.writtenIds, keys.defaults.size()));
    for (int id = 0; id < written; ++id) {
        if (same(KeyNameOf(keys, id), name)) {
            return id;
        }
    }
    if (name.size() > 3 && same(name.substr(0, 3), "key")) {
        if (const auto id = number(name.substr(3)); id && *id >= 0 && *id < written) {
            return *id;
        }
    }
    return -1;
}

std::optional<KeyAssignment> ParseAssignment(std::string_view text, const KeyAssignment& defaults,
                                             int macroCount, std::string& error) {
    if (same(text, "default")) {
        return defaults;
    }
    if (same(text, "none")) {
        return KeyAssignment{type::kNothing, 0, 0};
    }
    const size_t colon = text.find(':');
    const std::string_view kind = text.substr(0, colon);
    const std::string_view rest = colon == std::string_view::npos ? "" : text.substr(colon + 1);
    const std::vector<std::string_view> parts = split(rest, ':');
    const auto fail = [&](std::string message) -> std::optional<KeyAssignment> {
        error = std::move(message);
        return std::nullopt;
    };
    if (colon == std::string_view::npos || rest.empty()) {
        return fail("\"" + std::string(text) +
                    "\" is no assignment: default, none or KIND:VALUE (see --help)");
    }
    if (same(kind, "key")) {
        return keyboardCode(rest, error);
    }
    if (same(kind, "mouse")) {
        if (auto code = codeOfWord(profile::MouseButtonTable(), kMouseWords, rest)) {
            return code;
        }
        return fail("mouse: takes " + choices(kMouseWords));
    }
    if (same(kind, "dpi")) {
        if (auto code = codeOfWord(profile::ResolutionTable(), kDpiWords, rest)) {
            return code;
        }
        return fail("dpi: takes " + choices(kDpiWords));
    }
    if (same(kind, "media")) {
        if (auto code = codeOfWord(profile::MediaTable(), kMediaWords, rest)) {
            return code;
        }
        return fail("media: takes " + choices(kMediaWords));
    }
    if (same(kind, "system")) {
        if (auto code = codeOfWord(profile::SystemTable(), kSystemWords, rest)) {
            return code;
        }
        return fail("system: takes " + choices(kSystemWords));
    }
    if (same(kind, "shortcut")) {
        if (auto code = codeOfWord(profile::ShortcutTable(), kShortcutWords, rest)) {
            return code;
        }
        return fail("shortcut: takes " + choices(kShortcutWords));
    }
    if (same(kind, "macro")) {
        const auto index = number(parts[0]);
        if (!index || *index < 1 || *index > macroCount) {
            return fail(macroCount == 0 ? std::string("the device has no macros")
                                        : "macro: takes a macro number from 1 to " +
                                              std::to_string(macroCount));
        }
        const auto macro = static_cast<uint8_t>(*index - 1);
        if (parts.size() == 1) {
            return KeyAssignment{type::kMacro, macro, 0};
        }
        for (size_t m = 0; m < kMacroModes.size() && parts.size() == 2; ++m) {
            if (same(parts[1], kMacroModes[m])) {
                return KeyAssignment{type::kMacro, macro, static_cast<uint8_t>(m)};
            }
        }
        const std::string_view repeat = "repeat=";
        if (parts.size() == 2 && parts[1].substr(0, repeat.size()) == repeat) {
            const auto count = number(parts[1].substr(repeat.size()));
            if (count && *count >= 1 && *count <= 255) {
                return KeyAssignment{type::kMacroRepeat, macro, static_cast<uint8_t>(*count)};
            }
        }
        return fail("macro:N takes :" + choices(kMacroModes) + " or :repeat=COUNT (1-255)");
    }
    if (same(kind, "recoil")) {
        const auto gun = number(rest);
        if (!gun || *gun < 1 || *gun > kGuns) {
            return fail("recoil: takes a gun from 1 to 4");
        }
        return KeyAssignment{type::kRecoil, static_cast<uint8_t>(*gun - 1), 0};
    }
    if (same(kind, "fire")) {
        const auto interval = number(parts[0]);
        const auto count = parts.size() > 1 ? number(parts[1]) : std::optional<int>(0);
        if (!interval || *interval < profile::kMinFireInterval || *interval > 255 || !count ||
            *count < 0 || *count > 255 || parts.size() > 2) {
            return fail("fire: takes INTERVAL (10-255 ms) and :COUNT (0-255)");
        }
        return profile::RapidFireCode(*interval, *count);
    }
    if (same(kind, "wheel")) {
        const bool down = same(parts[0], "down");
        const auto count = parts.size() > 1 ? number(parts[1]) : std::optional<int>(1);
        if ((!down && !same(parts[0], "up")) || !count || *count < 1 || *count > kMaxCount ||
            parts.size() > 2) {
            return fail("wheel: takes up or down and :COUNT (1-127)");
        }
        return KeyAssignment{type::kWheel, 0, profile::PackWheelCount(*count, down)};
    }
    return fail("\"" + std::string(kind) +
                "\" is no kind of assignment: key, mouse, dpi, media, system, shortcut, macro, "
                "recoil, fire, wheel");
}

std::string AssignmentText(const KeyAssignment& code) {
    std::optional<std::string_view> word;
    switch (code.type) {
        case type::kNothing:
            return "none";
        case type::kKeyboard:
            if (const auto shortcut = profile::FindShortcut(code)) {
                return "shortcut:" + std::string(kShortcutWords[static_cast<size_t>(*shortcut)]);
            }
            if (std::string text = keyboardText(code); !text.empty()) {
                return "key:" + text;
            }
            break;
        case type::kMouseButton:
            word = wordOfCode(profile::MouseButtonTable(), kMouseWords, code);
            return word ? "mouse:" + std::string(*word) : hexCode(code);
        case type::kDpiStep:
            word = wordOfCode(profile::ResolutionTable(), kDpiWords, code);
            return word ? "dpi:" + std::string(*word) : hexCode(code);
        case type::kConsumer:
            word = wordOfCode(profile::MediaTable(), kMediaWords, code);
            return word ? "media:" + std::string(*word) : hexCode(code);
        case type::kSystem:
            word = wordOfCode(profile::SystemTable(), kSystemWords, code);
            return word ? "system:" + std::string(*word) : hexCode(code);
        case type::kMacro:
            if (code.param2 < kMacroModes.size()) {
                return "macro:" + std::to_string(code.param1 + 1) +
                       (code.param2 == 0 ? std::string()
                                         : ":" + std::string(kMacroModes[code.param2]));
            }
            break;
        case type::kMacroRepeat:
            return "macro:" + std::to_string(code.param1 + 1) +
                   ":repeat=" + std::to_string(code.param2);
        case type::kRecoil:
            return "recoil:" + std::to_string(code.param1 + 1);
        case type::kRapidFire:
            return "fire:" + std::to_string(code.param1) + ":" + std::to_string(code.param2);
        case type::kWheel:
            if (code.param1 == 0) {
                return std::string("wheel:") +
                       (profile::IsSecondDirection(code.param2) ? "down:" : "up:") +
                       std::to_string(profile::WheelCountOf(code.param2));
            }
            break;
        default:
            break;
    }
    return hexCode(code);
}

}  // namespace halvex::devices
