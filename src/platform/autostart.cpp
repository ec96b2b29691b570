/*
 * Writes and removes a desktop entry in the user's autostart folder, and reads it back to tell
 * whether login start is on. The functions take the location from autostartEntryPath(), so they
 * agree on one file. Nothing is cached: a change another program makes to the file shows at the
 * next call. The text is built before the disk is touched, so a path that cannot be written leaves
 * an existing entry as it was.
 */
#include "platform/autostart.h"

#include <cstdlib>
#include <system_error>

#include "platform/file_system.h"
#include "platform/trace.h"

namespace halvex::platform {

namespace fs = std::filesystem;

namespace {

constexpr char kEntryName[] = "org.halvex.UlvaroControlX.desktop";

// One argument of an Exec line: quoted, with the characters the quoting reserves
// escaped, then escaped again as a desktop-file string; '%' would start a field code.
std::string execArgument(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (const char c : quoted) {
        // One backslash in the path leaves as four: the first pass makes it two, this one doubles
        // both. 100% becomes 100%%.
        if (c == '\\') {
            value += "\\\\";
        } else if (c == '%') {
            value += "%%";
        } else {
            value += c;
        }
    }
    return value;
}

// Compares whole lines, ignoring only trailing spaces and carriage returns: Hidden=true followed
// by a space matches, an indented Hidden=true does not.
bool lineSays(const std::string& bytes, std::string_view line) {
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos) {
            end = bytes.size();
        }
        std::string_view current(bytes.data() + at, end - at);
        while (!current.empty() && (current.back() == '\r' || current.back() == ' ')) {
            current.remove_suffix(1);
        }
        if (current == line) {
            return true;
        }
        at = end + 1;
    }
    return false;
}

}  // namespace

fs::path autostartEntryPath() {
    fs::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        base = homeDirectory() / ".config";
    }
    return base / "autostart" / kEntryName;
}

std::string autostartEntry(const fs::path& program) {
    const std::string path = program.string();
    // A line break would end the Exec line early and turn the rest of the path into a line of its
    // own.
    if (path.empty() || path.find_first_of("\n\r") != std::string::npos) {
        return {};
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.4\n"
           "Name=Halvex\n"
           "Comment=Start Halvex in the tray at login\n"
           "Exec=" +
           execArgument(path) +
           " --hidden\n"
           "Icon=org.halvex.UlvaroControlX\n"
           "Terminal=false\n"
           "NoDisplay=true\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool autostartEnabled() {
    const FileContent content = readWholeFile(autostartEntryPath(), 64 * 1024);
    return content.status == FileReadStatus::Ok && !lineSays(content.bytes, "Hidden=true") &&
           !lineSays(content.bytes, "X-GNOME-Autostart-enabled=false");
}

bool setAutostart(bool on, const fs::path& program) {
    const fs::path path = autostartEntryPath();
    std::error_code error;
    if (!on) {
        // Removing a file that is not there sets no error, so switching off twice succeeds.
        fs::remove(path, error);
        if (error) {
            trace::line(trace::Category::Ui, "cannot remove " + path.string());
        }
        return !error;
    }
    const std::string entry = autostartEntry(program);
    if (entry.empty()) {
        return false;
    }
    fs::create_directories(path.parent_path(), error);
    if (error || replaceFile(path, entry) != 0) {
        trace::line(trace::Category::Ui, "cannot write " + path.string());
        return false;
    }
    return true;
}

}  // namespace halvex::platform
