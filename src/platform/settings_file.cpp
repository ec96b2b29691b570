#include "platform/settings_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/file_system.h"
#include "platform/trace.h"

namespace halvex::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFolderName = "Ulvaro Control X";
constexpr std::string_view kFileName = "settings.ini";
constexpr size_t npos = std::string::npos;

// The result points into `text`, which has to outlive it.
std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The casts matter: std::tolower is undefined for negative values, which bytes above 127 are where
// char is signed.
bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// Expects a trimmed line; blank lines count as comments.
bool isComment(std::string_view line) {
    return line.empty() || line.front() == ';' || line.front() == '#';
}

// "[name]" gives name; anything else nothing.
std::optional<std::string_view> sectionName(std::string_view line) {
    line = trimmed(line);
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') {
        return std::nullopt;
    }
    return trimmed(line.substr(1, line.size() - 2));
}

// A line break kept in a value would split it at the next load, and the second half could read as
// a key or a section. "a\nb" is stored as "ab".
std::string singleLine(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c != '\n' && c != '\r') {
            out += c;
        }
    }
    return out;
}

}  // namespace

fs::path configDirectory() {
    fs::path base;
    // The XDG rules ignore a relative value.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        base = homeDirectory() / ".config";
    }
    return base / kFolderName;
}

fs::path settingsFilePath() {
    return configDirectory() / kFileName;
}

SettingsFile::SettingsFile(fs::path path) : path_(std::move(path)) {}

bool SettingsFile::load() {
    lines_.clear();
    const FileContent content = readWholeFile(path_, kMaxBytes);
    if (content.status == FileReadStatus::Missing) {
        return true;
    }
    if (content.status == FileReadStatus::Unreadable && content.error == EFBIG) {
        fs::path keptAs;
        if (!keepAside(path_, keptAs)) {
            trace::line(trace::Category::Ui,
                        "settings file too large, left as it is: " + path_.string());
            return false;
        }
        trace::line(trace::Category::Ui, "settings file too large, kept as " + keptAs.string());
        return true;
    }
    if (content.status != FileReadStatus::Ok) {
        trace::line(trace::Category::Ui, "cannot read " + path_.string());
        return false;
    }
    std::string_view rest = content.bytes;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines_.emplace_back(line);
        rest = end == npos ? std::string_view() : rest.substr(end + 1);
    }
    return true;
}

std::string SettingsFile::text() const {
    std::string out;
    for (const auto& line : lines_) {
        out += line;
        out += '\n';
    }
    return out;
}

bool SettingsFile::save() const {
    std::error_code error;
    // The error is not looked at here: without the folder, replaceFile() fails and its reason is
    // traced.
    fs::create_directories(path_.parent_path(), error);
    if (const int failed = replaceFile(path_, text()); failed != 0) {
        trace::line(trace::Category::Ui,
                    "cannot write " + path_.string() + ": " +
                        std::error_code(failed, std::generic_category()).message());
        return false;
    }
    return true;
}

// The first of several sections with the same name wins; keys in the later ones are not found.
size_t SettingsFile::findSection(std::string_view section) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (const auto name = sectionName(lines_[i]); name && sameName(*name, section)) {
            return i;
        }
    }
    return npos;
}

// Stops at the next header, so a key of the same name in another section does not match. Lines
// without '=' are passed over.
size_t SettingsFile::findKey(size_t sectionLine, std::string_view key) const {
    for (size_t i = sectionLine + 1; i < lines_.size(); ++i) {
        const std::string_view line = trimmed(lines_[i]);
        if (sectionName(line)) {
            break;
        }
        if (isComment(line)) {
            continue;
        }
        if (const size_t eq = line.find('=');
            eq != npos && sameName(trimmed(line.substr(0, eq)), key)) {
            return i;
        }
    }
    return npos;
}

std::optional<std::string> SettingsFile::value(std::string_view section,
                                               std::string_view key) const {
    const size_t header = findSection(section);
    if (header == npos) {
        return std::nullopt;
    }
    const size_t at = findKey(header, key);
    if (at == npos) {
        return std::nullopt;
    }
    const std::string_view line = trimmed(lines_[at]);
    // Only the first '=' separates, so "url = a=b" gives "a=b". It is there, as findKey() matched
    // the line by it.
    return std::string(trimmed(line.substr(line.find('=') + 1)));
}

// Replaces the key's line, adds a line to an existing section, or appends a new section, set off
// by a blank line unless the file is empty or ends with one.
void SettingsFile::setValue(std::string_view section, std::string_view key,
                            std::string_view value) {
    std::string line = singleLine(key) + "=" + singleLine(value);
    size_t header = findSection(section);
    if (header == npos) {
        if (!lines_.empty() && !trimmed(lines_.back()).empty()) {
            lines_.emplace_back();
        }
        lines_.push_back("[" + singleLine(section) + "]");
        lines_.push_back(std::move(line));
        return;
    }
    if (const size_t at = findKey(header, key); at != npos) {
        lines_[at] = std::move(line);
        return;
    }
    // After the section's last entry, before the blank lines that end it.
    size_t insert = header + 1;
    // With the header at 0, an entry at 1, a blank at 2 and the next header at 3, the new line
    // goes in at 2. Comments count as entries here.
    for (size_t i = header + 1; i < lines_.size() && !sectionName(lines_[i]); ++i) {
        if (!trimmed(lines_[i]).empty()) {
            insert = i + 1;
        }
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert), std::move(line));
}

std::optional<std::string> readSetting(std::string_view section, std::string_view key) {
    SettingsFile file;
    if (!file.load()) {
        return std::nullopt;
    }
    return file.value(section, key);
}

bool writeSetting(std::string_view section, std::string_view key, std::string_view value) {
    SettingsFile file;
    // A file that cannot be read is not replaced: it may hold what the user wrote.
    if (!file.load()) {
        return false;
    }
    file.setValue(section, key, value);
    return file.save();
}

}  // namespace halvex::platform
