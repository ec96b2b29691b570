// The user's settings file: an INI file in the XDG configuration folder, where the
// program keeps the values other systems keep in the registry (the chosen language, the
// address of the cloud service). Lines the program does not know, comments included,
// survive a write.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvex::platform {

// $XDG_CONFIG_HOME (when absolute) or ~/.config, then "Ulvaro Control X/".
std::filesystem::path configDirectory();
// configDirectory() + "settings.ini".
std::filesystem::path settingsFilePath();

// Sections and keys are matched without regard to case; values are kept as written,
// without the blanks around them.
class SettingsFile {
public:
    // An empty file at `path` until load() reads it.
    explicit SettingsFile(std::filesystem::path path = settingsFilePath());

    // False when the file exists but cannot be read; a missing file is an empty one. A
    // file larger than kMaxBytes is not read: it is kept aside as "<name>.unreadable" and
    // the file counts as empty (false when it cannot be moved).
    bool load();
    // Far beyond the few lines a settings file holds.
    static constexpr size_t kMaxBytes = 256 * 1024;
    // Writes the whole file atomically, creating its folder; false on failure.
    bool save() const;

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // Values are single lines: line breaks are dropped.
    void setValue(std::string_view section, std::string_view key, std::string_view value);

    const std::filesystem::path& path() const { return path_; }
    std::string text() const;

private:
    // Index of the line holding the key, or of the section header; npos when absent.
    size_t findSection(std::string_view section) const;
    size_t findKey(size_t sectionLine, std::string_view key) const;

    std::filesystem::path path_;
    std::vector<std::string> lines_;
};

// One value of the settings file at its usual place; empty when unset or unreadable.
std::optional<std::string> readSetting(std::string_view section, std::string_view key);
// Reads, changes and writes back the settings file; false when it could not be written.
bool writeSetting(std::string_view section, std::string_view key, std::string_view value);

}  // namespace halvex::platform
