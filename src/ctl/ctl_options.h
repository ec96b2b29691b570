// Command line of halvexctl.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/operation_table.h"

namespace halvex::ctl {

enum class Command {
    None,
    List,
    Info,
    Settings,
    KeyTable,
    Pages,
    Updates,
    Spectrum,
    // A row of the operation table, through the running Halvex (its device interface on
    // the session bus), or Halvex's window run hidden in halvexctl when none runs.
    Operation,
};

struct CtlOptions {
    bool help = false;
    bool version = false;
    bool emulate = false;
    bool json = false;                     // the read commands print one JSON document
    std::vector<std::string> peripherals;  // what to emulate, when emulate is set
    Command command = Command::None;
    std::string path;  // one command interface; empty: every one present
    // spectrum: raw 16-bit PCM to analyse instead of the live output (empty: live), the
    // packets to print (0: no limit), the file's channel count.
    std::string file;
    int packets = 0;
    int channels = 2;
    // The device by name ("keyboard", "mouse", "mousepad", "headset"; for the commands
    // that read a device directly also "keyboard:2" when two are present); empty: every
    // one.
    std::string device;
    // Operation: the row, and the word given for each of its arguments (none: kept).
    const app::ops::Operation* operation = nullptr;
    std::vector<std::optional<std::string>> words;
};

// Whether the command goes to the running Halvex.
bool throughHalvex(Command command);

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitDeviceError = 1;  // no answer, refused, out of reach
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoDevice = 3;   // nothing catalogued present, or a wrong path;
                                          // operations: no such device
inline constexpr int kExitNoService = 4;  // updates: an item got no valid answer
inline constexpr int kExitNoAudio = 4;    // spectrum: no server, or an unreadable file

// HALVEX_EMULATE in the environment acts as --emulate=LIST. False with a message.
bool parseCtlOptions(int argc, const char* const* argv, CtlOptions& options, std::string& error);
std::string ctlUsageText();
// The line after a usage error.
inline constexpr char kTryHelp[] = "Try 'halvexctl --help'.";

}  // namespace halvex::ctl
