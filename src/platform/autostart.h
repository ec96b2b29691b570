// The program's entry in the user's XDG autostart folder: the desktop starts the program
// hidden in the tray at login while the entry is there.
#pragma once

#include <filesystem>
#include <string>

namespace halvex::platform {

// $XDG_CONFIG_HOME (when absolute) or ~/.config, then
// "autostart/org.halvex.UlvaroControlX.desktop".
std::filesystem::path autostartEntryPath();

// The entry that starts `program` with --hidden; empty when the path cannot be written in
// an Exec line (a line break in it).
std::string autostartEntry(const std::filesystem::path& program);

// True while the entry is there and not switched off (Hidden=true, or
// X-GNOME-Autostart-enabled=false, as desktops' own startup settings write it).
bool autostartEnabled();

// Writes the entry for `program`, or removes it. False when that failed.
bool setAutostart(bool on, const std::filesystem::path& program);

}  // namespace halvex::platform
